/*
 * Finds markup mistakes in a page's UTF-8 text by joining two sources: Tidy's diagnostics and a
 * scan for '<' that starts no tag. While Tidy parses, a callback keeps the reports whose keys are
 * in a table and copies their text, so they can be read after Tidy's document is released. Each
 * kept report is then taken from line and column back to a byte position, checked against the text
 * found there, and either dropped or given a range and a message. Stray '<' go the other way, from
 * byte to line and column, and the joined list is sorted by start.
 */
#include "documents/html_check.h"

#include <algorithm>
#include <climits>
#include <tuple>

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include "documents/html_structure.h"
#include "markup/html_tags.h"

namespace tagwright::documents {
namespace {

// Tidy is given this same width and Positions counts with it; if the two differed, columns after a
// tab would lead to the wrong byte.
constexpr int kTabWidth = 8;

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '-' || c == ':' || c == '.' || c == '_';
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Tidy's reports that are problems, and what kind each is.
enum class Kind { Unclosed, Misnested, Stray, UnknownElement, DuplicateId, DuplicateAttribute,
                  Ampersand };

struct Report {
  const char* key;
  Kind kind;
};

// A key that is not listed here is dropped in onMessage, so a new kind of problem needs a row here
// and a case in check().
constexpr Report kReports[] = {
    {"MISSING_ENDTAG_FOR", Kind::Unclosed},
    {"MISSING_ENDTAG_BEFORE", Kind::Unclosed},
    {"NON_MATCHING_ENDTAG", Kind::Misnested},
    {"COERCE_TO_ENDTAG", Kind::Misnested},
    {"DISCARDING_UNEXPECTED", Kind::Stray},
    {"UNEXPECTED_ENDTAG", Kind::Stray},
    {"UNEXPECTED_ENDTAG_IN", Kind::Stray},
    {"UNKNOWN_ELEMENT", Kind::UnknownElement},
    {"UNKNOWN_ELEMENT_LOOKS_CUSTOM", Kind::UnknownElement},
    {"PROPRIETARY_ELEMENT", Kind::UnknownElement},
    {"ANCHOR_NOT_UNIQUE", Kind::DuplicateId},
    {"REPEATED_ATTRIBUTE", Kind::DuplicateAttribute},
    {"UNKNOWN_ENTITY", Kind::Ampersand},
    {"UNESCAPED_AMPERSAND", Kind::Ampersand},
    {"MISSING_SEMICOLON", Kind::Ampersand},
    {"MISSING_SEMICOLON_NCR", Kind::Ampersand},
};

// The place is as Tidy gives it, not yet checked against the text. The message is a copy of its
// own, since Tidy's document is gone by the time it is read.
struct Raw {
  Kind kind;
  int line;
  int column;
  QByteArray message;
};

// Tidy's callback is a plain function without a context argument, so it reaches this through the
// document's application data.
struct Collected {
  std::vector<Raw> reports;
};

Bool TIDY_CALL onMessage(TidyMessage message) {
  auto* collected = static_cast<Collected*>(tidyGetAppData(tidyGetMessageDoc(message)));
  const QByteArrayView key(tidyGetMessageKey(message));
  for (const Report& report : kReports) {
    if (key != report.key) continue;
    collected->reports.push_back({report.kind, tidyGetMessageLine(message),
                                  tidyGetMessageColumn(message),
                                  QByteArray(tidyGetMessageDefault(message))});
    break;
  }
  return no;  // nothing printed
}

// Byte positions of lines and columns as Tidy counts them.
class Positions {
 public:
  // Keeps a reference, so the text must outlive this object. A "\r\n" pair counts as one line end,
  // at its '\n', and a lone '\r' counts too: "a\r\nb" gives the starts 0 and 3.
  explicit Positions(const QByteArray& text) : text_(text) {
    starts_.push_back(0);
    for (long i = 0; i < long(text.size()); ++i) {
      const char c = text.at(i);
      if (c == '\n' || (c == '\r' && (i + 1 >= long(text.size()) || text.at(i + 1) != '\n')))
        starts_.push_back(i + 1);
    }
  }

  // The line and column of a byte, as Tidy counts them.
  std::pair<int, int> lineColumn(long at) const {
    const auto next = std::upper_bound(starts_.begin(), starts_.end(), at);
    const long start = *(next - 1);
    int column = 1;
    for (long i = start; i < at; ++i) {
      const char c = text_.at(i);
      if ((c & 0xC0) == 0x80) continue;
      // A tab moves on to the next stop: from column 1 or column 3 alike it leads to column 9.
      column = c == '\t' ? column + kTabWidth - (column - 1) % kTabWidth : column + 1;
    }
    return {int(next - starts_.begin()), column};
  }

  // -1 for a place that is not in the text.
  long at(int line, int column) const {
    if (line < 1 || std::size_t(line) > starts_.size() || column < 1) return -1;
    const long end = std::size_t(line) < starts_.size() ? starts_[std::size_t(line)]
                                                        : long(text_.size());
    // Walks the line until the column is reached or passed. In a line of a tab and "x", column 5
    // falls inside the tab and gives the byte of "x". A column past the line's end gives the start
    // of the next line, or -1 on the last line.
    long at = starts_[std::size_t(line - 1)];
    for (int col = 1; at < end; ++at) {
      const char c = text_.at(at);
      if ((c & 0xC0) == 0x80) continue;  // within a character
      if (col >= column) return at;
      col = c == '\t' ? col + kTabWidth - (col - 1) % kTabWidth : col + 1;
    }
    return at < long(text_.size()) ? at : -1;
  }

 private:
  const QByteArray& text_;
  std::vector<long> starts_;
};

// The name of the tag at the position ("" when there is none), and where its name ends.
QByteArray tagNameAt(const QByteArray& text, long at, long* nameEnd = nullptr) {
  // Without a '<' here nameEnd is left as the caller set it. For "</DIV>" at 0 the name is "div"
  // and nameEnd 5; a '<' followed by no name character also gives an empty name.
  if (at < 0 || at >= long(text.size()) || text.at(at) != '<') return {};
  long from = at + 1;
  if (from < long(text.size()) && text.at(from) == '/') ++from;
  long end = from;
  while (end < long(text.size()) && isNameChar(text.at(end))) ++end;
  if (nameEnd) *nameEnd = end;
  return text.mid(from, end - from).toLower();
}

// The first name between '<' or '</' and '>' in a message: "missing </span> before </div>".
QByteArray namedTag(const QByteArray& message) {
  const qsizetype lt = message.indexOf('<');
  if (lt < 0) return {};
  qsizetype from = lt + 1;
  if (from < message.size() && message.at(from) == '/') ++from;
  qsizetype end = from;
  while (end < message.size() && isNameChar(message.at(end))) ++end;
  return message.mid(from, end - from).toLower();
}

// The last quoted word of a message: the attribute in 'repeated attribute "class"'.
QByteArray lastQuoted(const QByteArray& message) {
  const qsizetype close = message.lastIndexOf('"');
  // A quote at index 0 has no partner before it, and a start of -1 would make lastIndexOf search
  // from the end again.
  const qsizetype open = close > 0 ? message.lastIndexOf('"', close - 1) : -1;
  return open < 0 ? QByteArray() : message.mid(open + 1, close - open - 1);
}

// The end of the tag that starts at the position, quoted values whole.
long tagEnd(const QByteArray& text, long at) {
  // The scanner starts at the tag itself, with its offset passed along so that positions compare
  // with those of the whole text. If no tag starts here, the range is the one byte.
  HtmlScanner scanner(text.constData() + at, long(text.size()) - at, at);
  const std::optional<HtmlTag> tag = scanner.next();
  return tag && tag->start == at ? tag->end : at + 1;
}

// The second appearance of an attribute in the tag at the position: its name to its value's end.
std::pair<long, long> repeatedAttribute(const QByteArray& text, long at, const QByteArray& name) {
  const long end = tagEnd(text, at);
  int seen = 0;
  for (long i = at + 1; i + long(name.size()) <= end; ++i) {
    if (!isSpace(text.at(i - 1)) || QByteArrayView(text.constData() + i, name.size())
                                         .compare(name, Qt::CaseInsensitive) != 0)
      continue;
    // With the space required before it, this keeps "class" from matching in "data-class" or
    // "classes".
    const long after = i + long(name.size());
    if (after < end && isNameChar(text.at(after))) continue;
    // The range runs from the first byte of the name to just past its last.
    if (++seen == 2) return {i, after};
  }
  return {-1, -1};
}

// The id attribute of the tag at the position, name to value.
std::pair<long, long> idAttribute(const QByteArray& text, long at) {
  const long end = tagEnd(text, at);
  for (long i = at + 1; i + 2 < end; ++i) {
    if (!isSpace(text.at(i - 1)) || QByteArrayView(text.constData() + i, 2).compare(
                                     QByteArrayView("id"), Qt::CaseInsensitive) != 0)
      continue;
    long j = i + 2;
    while (j < end && isSpace(text.at(j))) ++j;
    // Turns down longer names such as "idx", and an id without a value.
    if (j >= end || text.at(j) != '=') continue;
    ++j;
    while (j < end && isSpace(text.at(j))) ++j;
    if (j < end && (text.at(j) == '"' || text.at(j) == '\'')) {
      // The search runs through the whole text, so a quote found beyond the tag counts as missing
      // and the range then stops before the tag's last byte. For <p id="x"> at 0 the result is 3
      // to 9, closing quote included.
      const qsizetype close = text.indexOf(text.at(j), j + 1);
      return {i, close < 0 || close >= end ? end - 1 : long(close) + 1};
    }
    while (j < end && !isSpace(text.at(j)) && text.at(j) != '>') ++j;
    return {i, j};
  }
  return {-1, -1};
}

QString quoted(const QByteArray& name) { return QString::fromUtf8(name); }

}  // namespace

namespace html {

std::vector<HtmlProblem> check(const QByteArray& utf8) {
  Collected collected;
  TidyDoc doc = tidyCreate();
  tidySetAppData(doc, &collected);
  tidySetMessageCallback(doc, onMessage);
  tidyOptSetBool(doc, TidyQuiet, yes);
  tidyOptSetBool(doc, TidyShowWarnings, yes);
  tidyOptSetBool(doc, TidyShowInfo, no);
  // Lifts Tidy's limit on the number of errors shown, so that a page with many mistakes is
  // reported to its end.
  tidyOptSetInt(doc, TidyShowErrors, INT_MAX);
  tidyOptSetInt(doc, TidyTabSize, kTabWidth);
  tidyOptSetValue(doc, TidyInCharEncoding, "utf8");
  // Custom elements (a name with a hyphen) are HTML's own way to add elements.
  tidyOptParseValue(doc, "custom-tags", "blocklevel");
  TidyBuffer input;
  tidyBufInit(&input);
  // Tidy reads the caller's bytes in place, without a copy. They are detached afterwards, not
  // freed, because they belong to utf8.
  tidyBufAttach(&input, reinterpret_cast<byte*>(const_cast<char*>(utf8.constData())),
                uint(utf8.size()));
  tidyParseBuffer(doc, &input);
  tidyBufDetach(&input);
  tidyRelease(doc);

  const Positions positions(utf8);
  std::vector<HtmlProblem> problems;
  for (const Raw& raw : collected.reports) {
    const long at = positions.at(raw.line, raw.column);
    if (at < 0) continue;
    HtmlProblem problem;
    problem.line = raw.line;
    problem.column = raw.column;
    problem.start = at;
    problem.message = QString::fromUtf8(raw.message);
    long nameEnd = at + 1;
    const QByteArray tagName = tagNameAt(utf8, at, &nameEnd);
    // In the cases below, continue drops the report and break keeps it. A case that keeps one must
    // set its end; the message stays Tidy's unless the case replaces it.
    switch (raw.kind) {
      case Kind::Unclosed:
        // Tidy carries an unclosed inline element on into the blocks after it and reports it
        // again there; only the place where it was written is a problem.
        if (tagName.isEmpty() || tagName != namedTag(raw.message)) continue;
        problem.end = nameEnd;
        break;
      case Kind::Misnested: {
        if (tagName.isEmpty()) continue;
        problem.end = nameEnd;
        // The tail of Tidy's message from its last "</" names the closing tag; it is used only for
        // the wording tested next.
        const QByteArray closedBy = raw.message.mid(raw.message.lastIndexOf("</"));
        if (raw.message.startsWith("replacing unexpected"))
          problem.message = QStringLiteral("<%1> is not closed before %2 closes the element "
                                           "around it")
                                .arg(quoted(tagName), QString::fromUtf8(closedBy));
        break;
      }
      case Kind::Stray: {
        // An unknown element is reported as such; Tidy discards its tags as well.
        const QByteArray named = namedTag(raw.message);
        // The name comes from the message, while tagName only shows that a tag stands at the
        // place. Names with a hyphen are custom elements and are left alone.
        if (tagName.isEmpty() || named.contains('-') || markup::html::element(named) == nullptr) continue;
        problem.end = tagEnd(utf8, at);
        break;
      }
      case Kind::UnknownElement:
        if (tagName.isEmpty()) continue;
        problem.end = nameEnd;
        problem.message = QStringLiteral("<%1> is not an element of HTML").arg(quoted(tagName));
        break;
      // The range narrows to the attribute, while line and column stay those Tidy gave.
      case Kind::DuplicateId: {
        const auto [from, to] = idAttribute(utf8, at);
        if (from < 0) continue;
        problem.start = from;
        problem.end = to;
        problem.message =
            QStringLiteral("the id %1 is given to an element before this one")
                .arg(QString::fromUtf8(utf8.mid(from, to - from).mid(3)));
        break;
      }
      case Kind::DuplicateAttribute: {
        const QByteArray name = lastQuoted(raw.message);
        const auto [from, to] = repeatedAttribute(utf8, at, name);
        if (from < 0) continue;
        problem.start = from;
        problem.end = to;
        problem.message = QStringLiteral("the attribute \"%1\" is given twice; the browser "
                                         "keeps the first")
                              .arg(QString::fromUtf8(name));
        break;
      }
      case Kind::Ampersand: {
        if (utf8.at(at) != '&') continue;
        long end = at + 1;
        while (end < long(utf8.size()) && (isNameChar(utf8.at(end)) || utf8.at(end) == '#')) ++end;
        if (end < long(utf8.size()) && utf8.at(end) == ';') ++end;
        problem.end = end;
        break;
      }
    }
    problems.push_back(std::move(problem));
  }

  // '<' in text that starts no tag, which Tidy lets pass.
  HtmlScanner scanner(utf8.constData(), long(utf8.size()));
  // The tags themselves are not needed; the scan runs to its end so that the list of stray '<'
  // covers the whole text.
  while (scanner.next()) {
  }
  for (const long at : scanner.strayLessThans()) {
    HtmlProblem problem;
    problem.start = at;
    problem.end = at + 1;
    std::tie(problem.line, problem.column) = positions.lineColumn(at);
    problem.message = QStringLiteral("unescaped < in text: write &lt;");
    problems.push_back(std::move(problem));
  }
  // The stray '<' were added after all of Tidy's reports, so the two are merged by place here.
  // Problems with the same start come in no fixed order.
  std::sort(problems.begin(), problems.end(),
            [](const HtmlProblem& a, const HtmlProblem& b) { return a.start < b.start; });
  return problems;
}

}  // namespace html
}  // namespace tagwright::documents
