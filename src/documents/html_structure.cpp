/*
 * Finds tags in HTML text, keeps track of which elements are open, and answers questions about a
 * position in an editor from the two. The scanner hands out tags in text order, and the caller
 * feeds each to the stack of open elements as a start or an end tag. The editor functions pick a
 * place to start by the lexer's colours, then replay the tags from there up to the position or
 * past it. Scanner and stack hold views into the scanned text, so that text must stay unchanged
 * while they are in use.
 */
#include "documents/html_structure.h"

#include <algorithm>
#include <cstring>

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

namespace tagwright::documents {
namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool isNameChar(char c) {
  return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == ':' || c == '.' ||
         c == '_';
}

bool sameName(QByteArrayView a, QByteArrayView b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

// --- HtmlScanner ---------------------------------------------------------------------------

HtmlScanner::HtmlScanner(const char* text, long length, long base)
    : text_(text), length_(length), base_(base) {}

// Searches from an offset into the text, without the base, and returns such an offset or -1.
// Callers add to offsets without checking, as in lt + 4, so a start at or past the end has to be
// caught before the view gets a negative length.
long HtmlScanner::find(QByteArrayView what, long from) const {
  if (from >= length_) return -1;
  const QByteArrayView rest(text_ + from, length_ - from);
  const qsizetype found = rest.indexOf(what);
  return found < 0 ? -1 : from + long(found);
}

std::optional<HtmlTag> HtmlScanner::next() {
  while (at_ < length_) {
    if (!rawText_.isEmpty()) {
      // Raw text runs to its own end tag; nothing in it is a tag.
      long from = at_;
      while (true) {
        const long lt = find("</", from);
        if (lt < 0) {
          at_ = length_;
          endState_ = State::RawText;
          return std::nullopt;
        }
        // The end tag counts only if the name stops there. For "script" with the "</" at 10,
        // nameEnd is 18, and "</scripts>" is passed over because an 's' stands at 18. A name that
        // ends with the text is taken as the end tag too.
        const long nameEnd = lt + 2 + long(rawText_.size());
        if (nameEnd <= length_ &&
            sameName(QByteArrayView(text_ + lt + 2, rawText_.size()), rawText_) &&
            (nameEnd == length_ || isSpace(text_[nameEnd]) || text_[nameEnd] == '/' ||
             text_[nameEnd] == '>')) {
          at_ = lt;
          break;
        }
        from = lt + 2;
      }
      // Cleared only now that the end tag is found. If the text runs out first it stays set, and
      // rawTextElement() can still name the element.
      rawText_ = {};
    }
    const void* found = std::memchr(text_ + at_, '<', std::size_t(length_ - at_));
    if (found == nullptr) {
      at_ = length_;
      endState_ = State::Text;
      return std::nullopt;
    }
    const long lt = long(static_cast<const char*>(found) - text_);
    // With nothing after the '<', it may yet become a tag, so the state is Tag and the '<' is not
    // counted as a stray one.
    if (lt + 1 >= length_) {
      at_ = length_;
      endState_ = State::Tag;
      return std::nullopt;
    }
    const char after = text_[lt + 1];
    // Moves past the end mark, or to the end of the text with the given state when the mark is
    // missing. On false, next() has to return, as nothing is left to scan.
    auto skipTo = [&](QByteArrayView end, long from, State unfinished) {
      const long close = find(end, from);
      if (close < 0) {
        at_ = length_;
        endState_ = unfinished;
        return false;
      }
      at_ = close + long(end.size());
      return true;
    };
    if (after == '!') {
      // Only "<!--" looks for "-->". Other declarations, such as "<!DOCTYPE html>", end at the
      // first '>', and one cut short is reported as Comment as well.
      const bool comment = lt + 3 < length_ && text_[lt + 2] == '-' && text_[lt + 3] == '-';
      if (comment ? !skipTo("-->", lt + 4, State::Comment) : !skipTo(">", lt + 2, State::Comment))
        return std::nullopt;
      continue;
    }
    // Server-side code, as the lexer knows it.
    if (after == '?' || after == '%') {
      if (!skipTo(after == '?' ? "?>" : "%>", lt + 2, State::Comment)) return std::nullopt;
      continue;
    }
    const bool closing = after == '/';
    const long nameStart = lt + 1 + (closing ? 1 : 0);
    if (nameStart >= length_) {
      at_ = length_;
      endState_ = State::Tag;
      return std::nullopt;
    }
    if (!isAsciiLetter(text_[nameStart])) {
      if (closing) {
        // "</" and no name: ignored up to the next '>'.
        if (!skipTo(">", nameStart, State::Comment)) return std::nullopt;
        continue;
      }
      // A '<' before a space, a digit or the like is text. In "a < b" with base 100 the position
      // kept is 102, and the scan goes on one byte later, so that a tag right behind it is still
      // found.
      strayLessThans_.push_back(base_ + lt);
      at_ = lt + 1;
      continue;
    }
    long nameEnd = nameStart;
    while (nameEnd < length_ && !isSpace(text_[nameEnd]) && text_[nameEnd] != '/' &&
           text_[nameEnd] != '>')
      ++nameEnd;
    // Attributes up to the '>', quoted values whole.
    long i = nameEnd;
    // A quote opens a value only when the last character that is not a space was '='. So the '>'
    // in title = "x>y" is passed over, while the apostrophe in <p don't> opens nothing and the tag
    // ends at its own '>'.
    char quote = 0;
    char previous = 0;
    for (; i < length_; ++i) {
      const char c = text_[i];
      if (quote != 0) {
        if (c == quote) {
          quote = 0;
          previous = c;
        }
        continue;
      }
      if (c == '>') break;
      if ((c == '"' || c == '\'') && previous == '=') quote = c;
      if (!isSpace(c)) previous = c;
    }
    HtmlTag tag;
    tag.start = base_ + lt;
    tag.nameEnd = base_ + nameEnd;
    tag.closing = closing;
    tag.name = QByteArrayView(text_ + nameStart, nameEnd - nameStart);
    // A tag cut off by the end of the text is still returned, marked unfinished. The next call
    // finds nothing left and returns none, with the state still Tag.
    if (i >= length_) {
      tag.finished = false;
      tag.end = base_ + length_;
      at_ = length_;
      endState_ = State::Tag;
      return tag;
    }
    tag.end = base_ + i + 1;
    // For "<br/>" at offset 0, nameEnd is 3 and i is 4, so the character before the '>' is the
    // '/'. For "<br>", i equals nameEnd and there is nothing to look at.
    tag.selfClosing = !closing && i > nameEnd && text_[i - 1] == '/';
    at_ = i + 1;
    if (!closing) {
      const markup::HtmlElement* element = markup::html::element(tag.name);
      // From here the next call looks for this element's end tag and nothing else. The name is a
      // view into the scanned text, not a copy.
      if (element != nullptr && element->rawText) rawText_ = tag.name;
    }
    return tag;
  }
  return std::nullopt;
}

// --- OpenElements --------------------------------------------------------------------------

int OpenElements::startTag(const HtmlTag& tag) {
  // A stack this deep is a page of unclosed elements; the search for what a tag ends stops
  // this far down.
  constexpr int kDeepest = 64;
  // A start tag may end several elements, so the search begins again from the new top after each
  // cut, until a pass finds none. Each cut lies below the one before, so the last index is the
  // lowest. With ul and li open and li ending an open li, another <li> cuts at 1, the next pass
  // stops at ul, the new li goes in at 1, and 1 is returned.
  const markup::HtmlElement* element = markup::html::element(tag.name);
  int lowest = -1;
  for (bool again = element != nullptr && element->endsOthers; again;) {
    again = false;
    const int top = int(stack_.size()) - 1;
    for (int i = top; i >= 0 && i > top - kDeepest; --i) {
      const Open& open = stack_[std::size_t(i)];
      if (open.element == nullptr) continue;
      if (markup::html::closes(*element, *open.element)) {
        stack_.resize(std::size_t(i));
        lowest = i;
        again = true;
        break;
      }
      // Past a list, a table or a cell, a start tag ends nothing further out.
      if (open.element->scopeBoundary) break;
    }
  }
  // For a known element only the table decides, so <div/> stays open. For an unknown one the "/>"
  // is all there is to go by.
  const bool opens = element != nullptr ? !element->isVoid : !tag.selfClosing;
  if (opens) stack_.push_back({tag.name, element, tag});
  return lowest;
}

// Searches from the top, so of two open elements with the same name the inner one is found. Upper
// and lower case count as equal.
int OpenElements::find(QByteArrayView name) const {
  for (int i = int(stack_.size()) - 1; i >= 0; --i)
    if (sameName(stack_[std::size_t(i)].name, name)) return i;
  return -1;
}

int OpenElements::endTag(const HtmlTag& tag) {
  const int index = find(tag.name);
  // Everything opened inside the element goes with it: with div, p and b open, </div> returns 0
  // and leaves the stack empty.
  if (index >= 0) stack_.resize(std::size_t(index));
  return index;
}

// --- In an editor --------------------------------------------------------------------------

namespace html_structure {
namespace {

long send(QsciScintilla& editor, unsigned int message, unsigned long w = 0, long l = 0) {
  return long(editor.SendScintilla(message, w, l));
}

// The pointer leads into the editor's own buffer, not to a copy, so it must not be kept past a
// change to the text.
const char* range(QsciScintilla& editor, long from, long length) {
  // The pointer comes back as the message's result.
  return reinterpret_cast<const char*>(editor.SendScintilla(
      QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), length));
}

char charAt(QsciScintilla& editor, long position) {
  return char(send(editor, QsciScintillaBase::SCI_GETCHARAT, position));
}

// Colours the text up to the position, as painting would; the lexer goes on from where its
// colours stop, so this costs only what is not coloured yet.
void colourUpTo(QsciScintilla& editor, long position) {
  const long styled = send(editor, QsciScintillaBase::SCI_GETENDSTYLED);
  if (styled < position) send(editor, QsciScintillaBase::SCI_COLOURISE, styled, position);
}

bool isTagStyle(int style) {
  return style == QsciLexerHTML::Tag || style == QsciLexerHTML::UnknownTag;
}

// Where a scan for the tags before the position may start: the start of the text when it is
// near, else the first tag the lexer coloured in the bound. The position itself when there is
// none.
long scanStart(QsciScintilla& editor, long before) {
  if (before <= kSearchBytes) return 0;
  const long from = before - kSearchBytes;
  colourUpTo(editor, before);
  const char* text = range(editor, from, before - from);
  // A '<' before a letter may also stand in a script or a comment, where a scan must not start.
  // The colour tells these apart, which is why the text is coloured before the styles are read.
  for (long i = 0; i + 1 < before - from; ++i) {
    if (text[i] != '<' || !(isAsciiLetter(text[i + 1]) || text[i + 1] == '/')) continue;
    if (isTagStyle(int(send(editor, QsciScintillaBase::SCI_GETSTYLEAT, from + i) & 0xFF)))
      return from + i;
  }
  // The caller then scans nothing before the position. As the start is not 0, match() does not
  // call an end tag stray on such a scan.
  return before;
}

}  // namespace

std::optional<HtmlTag> tagAt(QsciScintilla& editor, long position) {
  // Names are short; a longer run of name characters is not a tag name.
  constexpr long kLongestName = 64;
  const long length = send(editor, QsciScintillaBase::SCI_GETLENGTH);
  long nameStart = position;
  while (nameStart > 0 && position - nameStart < kLongestName &&
         isNameChar(charAt(editor, nameStart - 1)))
    --nameStart;
  if (nameStart < 1 || nameStart >= length || !isAsciiLetter(charAt(editor, nameStart)))
    return std::nullopt;
  // In "</div>" at 20, position 23 leads back to the name at 22, then over the '/' at 21 to the
  // '<' at 20. Without a '<' in front, the word is ordinary text.
  long lt = nameStart - 1;
  if (charAt(editor, lt) == '/' && lt > 0 && charAt(editor, lt - 1) == '<')
    --lt;
  else if (charAt(editor, lt) != '<')
    return std::nullopt;
  colourUpTo(editor, lt + 1);
  if (!isTagStyle(int(send(editor, QsciScintillaBase::SCI_GETSTYLEAT, lt) & 0xFF)))
    return std::nullopt;
  // A tag's attributes may run long; past this its end is not looked for.
  constexpr long kLongestTag = 64 * 1024;
  // The scan starts right at the '<', so only this tag is read, and its positions come out as
  // editor positions because lt is the base.
  const long span = std::min(length - lt, kLongestTag);
  HtmlScanner scanner(range(editor, lt, span), span, lt);
  std::optional<HtmlTag> tag = scanner.next();
  if (!tag || tag->start != lt || position > tag->nameEnd) return std::nullopt;
  return tag;
}

TagMatch match(QsciScintilla& editor, long position) {
  TagMatch result;
  const std::optional<HtmlTag> tag = tagAt(editor, position);
  if (!tag) return result;
  result.tag = *tag;
  const markup::HtmlElement* element = markup::html::element(tag->name);
  const bool closing = tag->closing;
  if (!closing && (element != nullptr ? element->isVoid : tag->selfClosing)) return result;
  const bool optionalEnd = element != nullptr && element->optionalEnd;

  const long length = send(editor, QsciScintillaBase::SCI_GETLENGTH);
  const long from = scanStart(editor, tag->start);
  const bool fromTheStart = from == 0;
  // The partner of an end tag lies before it, so the scan can stop at the tag itself. For a start
  // tag it goes on by the bound, after the tags in front have shown which elements enclose it.
  const long to = closing ? tag->end : std::min(length, tag->end + kSearchBytes);
  HtmlScanner scanner(range(editor, from, to - from), to - from, from);
  OpenElements open;
  // The index of the tag's own element on the stack, -1 until the scan reaches it. Whatever later
  // cuts the stack at or below this index ends the element.
  int target = -1;
  auto ended = [&](TagMatch::Kind kind, const HtmlTag& partner) {
    result.kind = kind;
    result.partner = partner;
    return result;
  };
  while (std::optional<HtmlTag> next = scanner.next()) {
    if (!next->finished) break;
    if (next->start < tag->start) {
      if (next->closing)
        open.endTag(*next);
      else
        open.startTag(*next);
      continue;
    }
    if (next->start == tag->start) {
      if (closing) {
        const int index = open.find(tag->name);
        if (index >= 0) return ended(TagMatch::Matched, open.stack()[std::size_t(index)].tag);
        // With the start of the text scanned, no open element of its name: a stray end tag.
        if (fromTheStart) result.kind = TagMatch::Unmatched;
        return result;
      }
      open.startTag(*next);
      // Read after the push, because the start tag may first have closed elements and so moved the
      // top down.
      target = int(open.stack().size()) - 1;
      continue;
    }
    // The scan went past the tag without meeting it as one, so nothing can be said about its
    // partner.
    if (target < 0) break;
    // On the li of <ul><li>a</ul>, target is 1 and </ul> closes 0, so the li ends as Implicit with
    // </ul> as partner. On the b of <div><b>x</div> the same cut gives Unmatched, since b needs
    // its end tag.
    const int closed = next->closing ? open.endTag(*next) : open.startTag(*next);
    if (closed == target && next->closing) return ended(TagMatch::Matched, *next);
    if (closed >= 0 && closed <= target)
      return ended(optionalEnd ? TagMatch::Implicit : TagMatch::Unmatched, *next);
  }
  // Still open at the end of the text: there its element ends, if it may.
  if (target >= 0 && to == length && scanner.endState() == HtmlScanner::State::Text)
    result.kind = optionalEnd ? TagMatch::Implicit : TagMatch::Unmatched;
  // The kind is still None when the bound cut the scan short of the end of the text, or the text
  // ends inside a tag, since a partner may follow.
  return result;
}

Context contextAt(QsciScintilla& editor, long position) {
  const long from = scanStart(editor, position);
  HtmlScanner scanner(range(editor, from, position - from), position - from, from);
  OpenElements open;
  while (std::optional<HtmlTag> tag = scanner.next()) {
    if (!tag->finished) break;
    if (tag->closing)
      open.endTag(*tag);
    else
      open.startTag(*tag);
  }
  Context context;
  context.state = scanner.endState();
  // Inside raw text only the end tag of that element can count, so the elements around it are left
  // out.
  if (context.state == HtmlScanner::State::RawText) {
    context.open << scanner.rawTextElement().toByteArray().toLower();
    return context;
  }
  // Goes from the innermost outwards and names each element once, where it is nearest: div, p, div
  // gives div, p. The names are lower-case copies, as the views end with the scanned text.
  for (auto it = open.stack().rbegin(); it != open.stack().rend(); ++it) {
    const QByteArray name = it->name.toByteArray().toLower();
    if (!context.open.contains(name)) context.open << name;
  }
  return context;
}

}  // namespace html_structure
}  // namespace tagwright::documents
