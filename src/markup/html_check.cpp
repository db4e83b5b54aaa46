/*
 * Turns the parse errors of a document into problems to mark in its text, each with a byte range
 * and a message, and adds two checks of its own: unknown element names and repeated ids. For each
 * error the code first widens or moves the reported place to the text involved, then quotes that
 * text in a message picked by error code. A page with more errors than the limit is cut to a
 * window around a given offset, and the added checks keep to the same window. The results are
 * merged, sorted by start and cut again. Offsets are bytes of the UTF-8 text throughout, not
 * QString positions.
 */
#include "markup/html_check.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "markup/html_tags.h"

namespace tagwright::markup {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// What ends a tag's or an attribute's name, as the tokenizer reads it.
bool endsName(char c) { return isSpace(c) || c == '/' || c == '>'; }

// Longer texts are shown cut, with an ellipsis.
constexpr std::size_t kLongestQuote = 40;

// The text a problem is about, as the message shows it: cut short, on one line.
QString excerpt(std::string_view utf8, Span span) {
  // The span may reach past the text, so its end is held to the size; a span that is empty or
  // starts past the end gives a null string, which callers test with isEmpty.
  const std::size_t end = std::min(span.end, utf8.size());
  if (span.begin >= end) return {};
  // The limit counts bytes, not characters. With a span from 0 to 100 and a two-byte character at
  // 39 and 40, the cut at 40 falls on a continuation byte (10xxxxxx) and moves back to 39, so
  // fromUtf8 is not given half a character.
  std::size_t cut = std::min(end, span.begin + kLongestQuote);
  // Not inside a character of many bytes.
  while (cut < end && cut > span.begin && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80)
    --cut;
  QString text = QString::fromUtf8(utf8.data() + span.begin, qsizetype(cut - span.begin));
  for (QChar& c : text)
    if (c == u'\n' || c == u'\r' || c == u'\t' || c == u'\f') c = u' ';
  if (cut < end) text += QChar(0x2026);
  return text;
}

// The name of the tag that starts at the position ('<' or '</' skipped), as written.
std::string_view tagName(std::string_view utf8, std::size_t at) {
  // Callers pass offsets that need not be at a tag, so anything but a '<' gives an empty name. For
  // "<DIV class" the result is "DIV", a view into the page's text in its own letter case; callers
  // that show it in lower case lower it themselves.
  if (at >= utf8.size() || utf8[at] != '<') return {};
  std::size_t from = at + 1;
  if (from < utf8.size() && utf8[from] == '/') ++from;
  std::size_t end = from;
  while (end < utf8.size() && !endsName(utf8[end])) ++end;
  return utf8.substr(from, end - from);
}

// An index below zero or past the elements gives a null string, which message() takes as no
// element known and words its text accordingly.
QString elementName(const Document& document, int element) {
  if (element < 0 || std::size_t(element) >= document.elements.size()) return {};
  return QString::fromStdString(document.elements[std::size_t(element)].name);
}

// The attribute name at the start of the span.
QString attributeName(std::string_view utf8, Span span) {
  std::size_t end = span.begin;
  while (end < std::min(span.end, utf8.size()) && !endsName(utf8[end]) && utf8[end] != '=') ++end;
  return QString::fromUtf8(utf8.data() + span.begin, qsizetype(end - span.begin));
}

// '&' and ';' are left out because the walk back in involved() treats them apart: the first ends
// it, the second may be stepped over.
bool isReferenceChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#';
}

// The text a tokenizer error is about: it is reported at one character, where the standard's
// tokenizer notices it (the '=' after a repeated attribute's name, the ';' of an unknown
// reference); the message and the squiggle take the whole attribute, reference or "<x".
Span involved(const ParseError& error, std::string_view utf8) {
  // Can equal the size of the text for an error at the end of the page, so each read of utf8[at]
  // below is guarded by a bounds test.
  const std::size_t at = std::min(error.offset, utf8.size());
  switch (error.code) {
    // Walks back over spaces and then over the name, and forward over the value. In <a id=x
    // id="y"> with the error at the '=' at 10, begin goes back to 8 and end goes to 14, just past
    // the closing quote, so the span holds id="y".
    case ErrorCode::DuplicateAttribute: {
      std::size_t begin = at;
      while (begin > 0 && isSpace(utf8[begin - 1])) --begin;
      while (begin > 0 && !endsName(utf8[begin - 1]) && utf8[begin - 1] != '<') --begin;
      std::size_t end = at;
      if (end < utf8.size() && utf8[end] == '=') {
        ++end;
        if (end < utf8.size() && (utf8[end] == '"' || utf8[end] == '\'')) {
          const std::size_t close = utf8.find(utf8[end], end + 1);
          // A quote that is never closed takes the rest of the page, as the value has no other
          // end.
          end = close == std::string_view::npos ? utf8.size() : close + 1;
        } else {
          while (end < utf8.size() && !isSpace(utf8[end]) && utf8[end] != '>') ++end;
        }
      }
      // At least one byte, so that the span is never empty and callers do not fall back to the
      // bare offset.
      return {begin, std::max(end, begin + 1)};
    }
    case ErrorCode::AbsenceOfDigitsInNumericCharacterReference:
    case ErrorCode::CharacterReferenceOutsideUnicodeRange:
    case ErrorCode::ControlCharacterReference:
    case ErrorCode::MissingSemicolonAfterCharacterReference:
    case ErrorCode::NoncharacterCharacterReference:
    case ErrorCode::NullCharacterReference:
    case ErrorCode::SurrogateCharacterReference:
    case ErrorCode::UnknownNamedCharacterReference: {
      // Back to its '&', over what a reference is made of.
      constexpr std::size_t kLongestReference = 64;
      std::size_t begin = at;
      // An error may be reported just after the reference. In "&#0;x" with the offset at the x
      // (4), this steps onto the ';' at 3, the walk goes on to the '&' at 0, and the span is 0 to
      // 4.
      if (begin > 0 && begin < utf8.size() && utf8[begin] != ';' && utf8[begin - 1] == ';') --begin;
      // The bound keeps a long run of letters with no '&' from being walked back to its start for
      // each error.
      while (begin > 0 && at - begin < kLongestReference && utf8[begin - 1] != '&' &&
             (isReferenceChar(utf8[begin - 1]) || utf8[begin - 1] == ';'))
        --begin;
      // No '&' found, so this is not a reference that can be shown whole: the break leads to the
      // span the parser gave.
      if (begin == 0 || utf8[begin - 1] != '&') break;
      --begin;
      // The ';' belongs to the reference when the error is reported on it: "&foo;" with the offset
      // at 4 gives 0 to 5.
      std::size_t end = at < utf8.size() && utf8[at] == ';' ? at + 1 : at;
      return {begin, std::max(end, begin + 1)};
    }
    case ErrorCode::InvalidFirstCharacterOfTagName:
    case ErrorCode::EofBeforeTagName:
      // Marks the '<' alone, since the offset is at the character after it.
      if (at > 0 && utf8[at - 1] == '<') return {at - 1, at};
      break;
    default:
      break;
  }
  return error.span;
}

// The messages of the errors in a DOCTYPE, a comment or a CDATA section (what starts "<!"),
// which name no text of the page; a null string for the other errors.
QString declarationMessage(ErrorCode code) {
  // The null string from the default is the signal to go on to the other messages, so a code
  // handled here must never return one.
  switch (code) {
    case ErrorCode::AbruptClosingOfEmptyComment:
      return QStringLiteral("a comment that ends where it starts: a comment is <!-- ... -->");
    case ErrorCode::AbruptDoctypePublicIdentifier:
      return QStringLiteral("the DOCTYPE ends inside its public identifier");
    case ErrorCode::AbruptDoctypeSystemIdentifier:
      return QStringLiteral("the DOCTYPE ends inside its system identifier");
    case ErrorCode::CdataInHtmlContent:
      return QStringLiteral("a CDATA section belongs in svg or math: in HTML it is a comment");
    case ErrorCode::EofInCdata:
      return QStringLiteral("the page ends inside a CDATA section");
    case ErrorCode::EofInComment:
      return QStringLiteral("the page ends inside a comment: end it with -->");
    case ErrorCode::EofInDoctype: return QStringLiteral("the page ends inside the DOCTYPE");
    case ErrorCode::IncorrectlyClosedComment:
      return QStringLiteral("a comment ends with \"--!>\": write -->");
    case ErrorCode::IncorrectlyOpenedComment:
      return QStringLiteral("\"<!\" that starts no comment, DOCTYPE or CDATA section: the browser "
                            "reads it as a comment (a comment starts <!--)");
    case ErrorCode::InvalidCharacterSequenceAfterDoctypeName:
      return QStringLiteral("the DOCTYPE has words after its name that are not PUBLIC or SYSTEM");
    case ErrorCode::MissingDoctypeName:
      return QStringLiteral("the DOCTYPE has no name: write <!DOCTYPE html>");
    case ErrorCode::MissingDoctypePublicIdentifier:
      return QStringLiteral("the DOCTYPE says PUBLIC but gives no identifier");
    case ErrorCode::MissingDoctypeSystemIdentifier:
      return QStringLiteral("the DOCTYPE says SYSTEM but gives no identifier");
    case ErrorCode::MissingQuoteBeforeDoctypePublicIdentifier:
      return QStringLiteral("the DOCTYPE's public identifier is not in quotes");
    case ErrorCode::MissingQuoteBeforeDoctypeSystemIdentifier:
      return QStringLiteral("the DOCTYPE's system identifier is not in quotes");
    case ErrorCode::MissingWhitespaceAfterDoctypePublicKeyword:
      return QStringLiteral("the DOCTYPE needs a space after PUBLIC");
    case ErrorCode::MissingWhitespaceAfterDoctypeSystemKeyword:
      return QStringLiteral("the DOCTYPE needs a space after SYSTEM");
    case ErrorCode::MissingWhitespaceBeforeDoctypeName:
      return QStringLiteral("the DOCTYPE needs a space before its name");
    case ErrorCode::MissingWhitespaceBetweenDoctypePublicAndSystemIdentifiers:
      return QStringLiteral("the DOCTYPE needs a space between its public and system "
                            "identifiers");
    case ErrorCode::NestedComment:
      return QStringLiteral("\"<!--\" inside a comment: comments do not nest");
    case ErrorCode::UnexpectedCharacterAfterDoctypeSystemIdentifier:
      return QStringLiteral("the DOCTYPE has more after its system identifier");
    default: return QString();
  }
}

// Gives an empty string for codes that have no wording here; message() then shows the error's
// standard name. The text is the excerpt already cut to one line.
QString tokenizerMessage(const ParseError& error, const QString& text) {
  if (QString message = declarationMessage(error.code); !message.isNull()) return message;
  switch (error.code) {
    case ErrorCode::AbsenceOfDigitsInNumericCharacterReference:
      return QStringLiteral(
                 "%1 starts a numeric character reference but has no digits: write "
                 "&amp; for an &")
          .arg(text);
    case ErrorCode::CharacterReferenceOutsideUnicodeRange:
      return QStringLiteral("%1 is past the last character of Unicode").arg(text);
    case ErrorCode::ControlCharacterInInputStream:
      return QStringLiteral("a control character is in the text");
    case ErrorCode::ControlCharacterReference:
      return QStringLiteral("%1 stands for a control character").arg(text);
    case ErrorCode::DuplicateAttribute: return QString();  // told with the attribute's name
    case ErrorCode::EndTagWithAttributes:
      return QStringLiteral("an end tag with attributes, which the browser ignores");
    case ErrorCode::EndTagWithTrailingSolidus:
      return QStringLiteral("an end tag that ends in \"/>\": write \">\"");
    case ErrorCode::EofBeforeTagName:
      return QStringLiteral("the page ends with a \"<\" that starts no tag: write &lt;");
    case ErrorCode::EofInScriptHtmlCommentLikeText:
      return QStringLiteral("the page ends inside a script, after a \"<!--\" in it");
    case ErrorCode::EofInTag: return QStringLiteral("the page ends inside a tag");
    case ErrorCode::InvalidFirstCharacterOfTagName:
      return QStringLiteral("this \"<\" starts no tag: write &lt; for a \"<\" in text");
    case ErrorCode::MissingAttributeValue:
      return QStringLiteral("an attribute has \"=\" but no value");
    case ErrorCode::MissingEndTagName:
      return QStringLiteral("\"</>\" is no tag; the browser drops it");
    case ErrorCode::MissingSemicolonAfterCharacterReference:
      return QStringLiteral("the character reference %1 has no \";\" after it").arg(text);
    case ErrorCode::MissingWhitespaceBetweenAttributes:
      return QStringLiteral("two attributes with no space between them");
    case ErrorCode::NoncharacterCharacterReference:
      return QStringLiteral("%1 stands for a noncharacter").arg(text);
    case ErrorCode::NoncharacterInInputStream:
      return QStringLiteral("a noncharacter is in the text");
    case ErrorCode::NonVoidHtmlElementStartTagWithTrailingSolidus:
      return QString();  // told with the element's name
    case ErrorCode::NullCharacterReference:
      return QStringLiteral("%1 stands for the NUL character").arg(text);
    case ErrorCode::SurrogateCharacterReference:
      return QStringLiteral("%1 stands for a surrogate, which is no character").arg(text);
    case ErrorCode::SurrogateInInputStream: return QStringLiteral("a surrogate is in the text");
    case ErrorCode::UnexpectedCharacterInAttributeName:
      return QStringLiteral("an attribute's name has %1 in it").arg(text);
    case ErrorCode::UnexpectedCharacterInUnquotedAttributeValue:
      return QStringLiteral("an unquoted attribute value has %1 in it: put the value in quotes")
          .arg(text);
    case ErrorCode::UnexpectedEqualsSignBeforeAttributeName:
      return QStringLiteral("an \"=\" where an attribute's name should start");
    case ErrorCode::UnexpectedNullCharacter:
      return QStringLiteral("a NUL character is in the text");
    case ErrorCode::UnexpectedQuestionMarkInsteadOfTagName:
      return QStringLiteral("\"<?\" starts no tag in HTML: the browser reads it as a comment");
    case ErrorCode::UnexpectedSolidusInTag:
      return QStringLiteral("a \"/\" inside a tag that does not end it");
    case ErrorCode::UnknownNamedCharacterReference:
      return QStringLiteral("%1 is no character reference of HTML: write &amp; for an &")
          .arg(text);
    case ErrorCode::InvalidUtf8:
      return QStringLiteral("bytes that are not UTF-8");
    default:
      return QString();
  }
}

// The problems that are not parse errors: elements HTML does not have, ids given twice.
class Conformance {
 public:
  // Keeps a view of the text and a reference to the document, and its sets hold views into both,
  // so neither may change or go away while this object lives. The ids seen last as long as the
  // object: one object serves one pass over the page.
  Conformance(std::string_view utf8, const Document& document)
      : utf8_(utf8), document_(document) {}

  // Those of tags that start in [from, to).
  void check(std::vector<HtmlProblem>& problems, std::size_t from, std::size_t to) {
    // Counted from what the list already holds, so parse errors do not use up the room for these
    // checks. The limit is tested before each element, and one element can add two problems, so it
    // may be passed by one; problems() cuts the list afterwards.
    const std::size_t most = problems.size() + html::kMostProblems;
    for (const Element& element : document_.elements) {
      if (problems.size() >= most) break;
      // A copy made by the parser has its tag judged where it was written.
      if (element.opened != Opened::ByStartTag) continue;
      // Ids are therefore compared only among the tags of this range.
      if (element.startTag.begin < from || element.startTag.begin >= to) continue;
      // Names of svg and math elements are not in the HTML tables, so only HTML elements are
      // looked up; an id is checked in every namespace.
      if (element.ns == Namespace::Html) unknownElement(element, problems);
      duplicateId(element, problems);
    }
  }

 private:
  void unknownElement(const Element& element, std::vector<HtmlProblem>& problems) {
    // Pages use a few names many times: each is looked up once.
    auto [known, added] = known_.try_emplace(element.name, true);
    // The true put in by try_emplace is a placeholder, replaced at once for a new name. A name
    // passes if it has a '-', as custom elements do, or is in the tables of current or obsolete
    // elements, so obsolete ones are not reported here.
    if (added)
      known->second = element.name.find('-') != std::string::npos ||
                      html::element(QByteArrayView(element.name)) != nullptr ||
                      html::isObsolete(QByteArrayView(element.name));
    if (known->second) return;
    const std::string_view name = tagName(utf8_, element.startTag.begin);
    // Marks the '<' and the name without the attributes: <foo> at 20 is marked from 20 to 24.
    problems.push_back({long(element.startTag.begin),
                        long(element.startTag.begin + 1 + name.size()),
                        QStringLiteral("<%1> is not an element of current HTML")
                            .arg(QString::fromStdString(element.name))});
  }

  // The first element with an id is left unmarked and each later one is reported, so three equal
  // ids give two problems. Values are compared byte for byte as written, so "a" and "A" differ.
  void duplicateId(const Element& element, std::vector<HtmlProblem>& problems) {
    const Span id = idAttribute(element.startTag);
    if (id.empty()) return;
    const std::string_view value = valueOf(id);
    // An id with no value or an empty one is not recorded, so several of them are not called
    // duplicates.
    if (value.empty()) return;
    if (ids_.insert(value).second) return;
    problems.push_back({long(id.begin), long(id.end),
                        QStringLiteral("the id \"%1\" is given to an element before this one")
                            .arg(QString::fromUtf8(value.data(), qsizetype(value.size())))});
  }

  // The first id attribute of a start tag, name to value's end, read as the tokenizer reads
  // attributes.
  Span idAttribute(Span tag) const {
    const std::size_t end = std::min(tag.end, utf8_.size());
    // Most tags have no id: those without "id" in any case are passed at once.
    bool mayHave = false;
    // Setting bit 0x20 turns 'I' into 'i' and 'D' into 'd'. This is a filter and no more: "width"
    // passes it too, and the full read below decides.
    for (std::size_t at = tag.begin + 1; at + 1 < end && !mayHave; ++at)
      mayHave = (utf8_[at] | 0x20) == 'i' && (utf8_[at + 1] | 0x20) == 'd';
    if (!mayHave) return {};
    std::size_t at = tag.begin + 1;
    while (at < end && !endsName(utf8_[at])) ++at;
    while (at < end) {
      while (at < end && (isSpace(utf8_[at]) || utf8_[at] == '/')) ++at;
      if (at >= end || utf8_[at] == '>') break;
      const std::size_t nameStart = at;
      // Stepping over one character before looking for the name's end also makes every round
      // advance, so the loop ends on any input.
      ++at;  // a first '=' is part of the name
      while (at < end && !endsName(utf8_[at]) && utf8_[at] != '=') ++at;
      const std::string_view name = utf8_.substr(nameStart, at - nameStart);
      while (at < end && isSpace(utf8_[at])) ++at;
      if (at < end && utf8_[at] == '=') {
        ++at;
        while (at < end && isSpace(utf8_[at])) ++at;
        if (at < end && (utf8_[at] == '"' || utf8_[at] == '\'')) {
          // Up to the same quote, a '>' or a space is part of the value. An unclosed quote runs to
          // the end of the tag's span.
          const char quote = utf8_[at];
          ++at;
          while (at < end && utf8_[at] != quote) ++at;
          if (at < end) ++at;
        } else {
          while (at < end && !isSpace(utf8_[at]) && utf8_[at] != '>') ++at;
        }
      }
      // Tested after the value has been read, so that the span covers both. In <p ID = 'a'> it
      // runs from 3 to 11.
      if (name.size() == 2 && (name[0] | 0x20) == 'i' && (name[1] | 0x20) == 'd')
        return {nameStart, at};
    }
    return {};
  }

  // The value of an attribute's span, its quotes taken off.
  std::string_view valueOf(Span attribute) const {
    // Undoes what idAttribute() gathered: from "ID = 'a'" it finds the '=' at 3, skips to the
    // quote at 5 and returns "a". An attribute without '=' has no value and gives an empty view.
    const std::string_view text = utf8_.substr(attribute.begin, attribute.end - attribute.begin);
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) return {};
    std::size_t from = equals + 1;
    while (from < text.size() && isSpace(text[from])) ++from;
    std::size_t to = text.size();
    if (from < to && (text[from] == '"' || text[from] == '\'')) {
      const char quote = text[from++];
      // The closing quote is taken off only if it is there; after a lone opening quote, from
      // equals to and the value is empty.
      if (to > from && text[to - 1] == quote) --to;
    }
    return text.substr(from, to - from);
  }

  std::string_view utf8_;
  const Document& document_;
  // Views into the page's text.
  std::unordered_set<std::string_view> ids_;
  // Keyed by views of the element names in the document; true means the name needs no problem.
  std::unordered_map<std::string_view, bool> known_;
};

}  // namespace

namespace html {

QString message(const ParseError& error, std::string_view utf8, const Document& document) {
  const Span span = involved(error, utf8);
  const QString text = excerpt(utf8, span);
  const QString element = elementName(document, error.element);
  // Keeps the sentences whole when the error covers no text, as at the end of the page.
  const QString tag = text.isEmpty() ? QStringLiteral("a tag") : text;
  switch (error.code) {
    case ErrorCode::DuplicateAttribute:
      return QStringLiteral("the attribute \"%1\" is given twice; the browser keeps the first")
          .arg(attributeName(utf8, span));
    case ErrorCode::NonVoidHtmlElementStartTagWithTrailingSolidus: {
      // The element's name is preferred; without one, it is read from the tag in the page and
      // lowered to look the same.
      const QString name = element.isEmpty()
                               ? QString::fromUtf8(tagName(utf8, error.span.begin)).toLower()
                               : element;
      return QStringLiteral("\"/>\" does not end <%1> in HTML: what follows is inside it; write "
                            "<%1></%1>")
          .arg(name);
    }
    case ErrorCode::MissingDoctype:
      return QStringLiteral("the page does not start with <!DOCTYPE html>");
    case ErrorCode::QuirksModeDoctype:
      return QStringLiteral("this DOCTYPE puts browsers in quirks mode: write <!DOCTYPE html>");
    case ErrorCode::UnexpectedDoctype:
      return QStringLiteral("a DOCTYPE belongs only at the start of the page");
    case ErrorCode::UnexpectedStartTag:
      return QStringLiteral("%1 is not allowed here").arg(tag);
    case ErrorCode::UnexpectedEndTag:
      // Both values go into one arg call, which fills the places in one pass. In chained calls, a
      // "%2" in the quoted page text would be taken for a place to fill.
      return QStringLiteral("%1 ends nothing: no <%2> is open here")
          .arg(tag, QString::fromUtf8(tagName(utf8, error.span.begin)).toLower());
    case ErrorCode::UnclosedElements:
      // No text at the error means that the end of the page, not a tag, left the element open.
      if (error.span.empty() || error.span.begin >= utf8.size())
        return QStringLiteral("<%1> is not closed before the page ends").arg(element);
      return QStringLiteral("<%1> is not closed before %2").arg(element, tag);
    case ErrorCode::MisnestedFormattingElement:
      if (!element.isEmpty())
        return QStringLiteral("<%1> and %2 are misnested: close the inner element first")
            .arg(element, tag);
      return QStringLiteral("%1 is misnested: close the inner element first").arg(tag);
    case ErrorCode::FosterParented:
      return QStringLiteral("%1 is in a table but not in a cell: the browser moves it before "
                            "the table")
          .arg(text.isEmpty() ? QStringLiteral("this") : text);
    case ErrorCode::UnexpectedCharacters:
      return QStringLiteral("the text %1 is not allowed here").arg(text);
    case ErrorCode::UnexpectedEndOfFile:
      return element.isEmpty() ? QStringLiteral("the page ends where more is expected")
                               : QStringLiteral("the page ends inside <%1>").arg(element);
    case ErrorCode::UnexpectedNullInTree:
      return QStringLiteral("a NUL character here is dropped");
    case ErrorCode::ForeignContentBreakout:
      return QStringLiteral("%1 ends the svg or math around it: HTML elements do not go inside "
                            "them")
          .arg(tag);
    default:
      break;
  }
  const QString said = tokenizerMessage(error, text);
  // Every code thus gets some text, at worst its standard name such as "eof-in-tag".
  return said.isEmpty() ? QString::fromLatin1(errorCodeName(error.code)) : said;
}

std::vector<HtmlProblem> problems(std::string_view utf8, const Document& document,
                                  std::size_t around) {
  std::vector<HtmlProblem> found;
  // The marks below need at least one byte to cover, so an empty page has no problems, not even a
  // missing DOCTYPE.
  if (utf8.empty()) return found;
  const long length = long(utf8.size());
  // With more errors than are marked, those around the place asked for, and the checks of the
  // tags among them.
  const std::vector<ParseError>& errors = document.errors;
  std::size_t first = 0;
  std::size_t last = errors.size();
  std::size_t from = 0;
  // One past the size, so that without a cut every start tag lies below it.
  std::size_t to = utf8.size() + 1;
  if (errors.size() > kMostProblems) {
    // A binary search, which needs the errors in order of offset; it finds the first at or after
    // the place asked for.
    const auto at = std::lower_bound(
        errors.begin(), errors.end(), around,
        [](const ParseError& error, std::size_t offset) { return error.offset < offset; });
    // Centres the window and holds it inside the list. If the limit were 100, with 1000 errors and
    // the place at error 400, first would be 350; at 20 it would be 0, and at 990 it would be 900.
    // The subtraction is done in long because an unsigned one would wrap below zero.
    first = std::min(std::size_t(std::max(0L, long(at - errors.begin()) - long(kMostProblems / 2))),
                     errors.size() - kMostProblems);
    last = first + kMostProblems;
    // Each bound is narrowed only on a side where errors were dropped, so tags before the first
    // error or after the last are still checked when that end of the list is kept.
    if (first > 0) from = errors[first].offset;
    if (last < errors.size()) to = errors[last].offset;
  }
  found.reserve(last - first);
  for (std::size_t i = first; i < last; ++i) {
    const ParseError& error = errors[i];
    const Span span = involved(error, utf8);
    long start = long(span.empty() ? error.offset : span.begin);
    long end = long(span.empty() ? error.offset + 1 : span.end);
    // An element left open: marked where it was opened, which is where it is mended (the
    // message names what closed it).
    if (error.code == ErrorCode::UnclosedElements && error.element >= 0) {
      const Element& open = document.elements[std::size_t(error.element)];
      // An element the parser made without a start tag has no place of its own in the text, so the
      // error's place stays.
      if (open.opened == Opened::ByStartTag) {
        start = long(open.startTag.begin);
        end = start + 1 + long(tagName(utf8, open.startTag.begin).size());
      }
    }
    // Every mark covers at least one byte of the page: on a page of 10 bytes, an error at offset
    // 10 is marked from 9 to 10.
    start = std::clamp(start, 0L, std::max(0L, length - 1));
    end = std::clamp(end, start + 1, std::max(start + 1, length));
    found.push_back({start, end, message(error, utf8, document)});
  }
  Conformance(utf8, document).check(found, from, to);
  // Stable, so at the same start parse errors stay ahead of the added checks, which were appended
  // after them. The search below depends on this order.
  std::stable_sort(found.begin(), found.end(),
                   [](const HtmlProblem& a, const HtmlProblem& b) { return a.start < b.start; });
  // The errors and the added checks together can pass the limit, so the same window is applied
  // once more, now to the problems' starts.
  if (found.size() > kMostProblems) {
    const auto at = std::lower_bound(
        found.begin(), found.end(), long(around),
        [](const HtmlProblem& problem, long offset) { return problem.start < offset; });
    const std::size_t keep = std::min(
        std::size_t(std::max(0L, long(at - found.begin()) - long(kMostProblems / 2))),
        found.size() - kMostProblems);
    // The tail goes first: erasing the front would shift the positions that keep was counted in.
    found.erase(found.begin() + long(keep + kMostProblems), found.end());
    found.erase(found.begin(), found.begin() + long(keep));
  }
  return found;
}

}  // namespace html
}  // namespace tagwright::markup
