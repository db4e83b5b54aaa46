#include "editor/tag_highlight.h"

#include <optional>

#include <Qsci/qsciscintilla.h>

#include "editor/editor_markup.h"
#include "markup/html_tags.h"

namespace tagwright::documents {
namespace {

constexpr int kFillAlpha = 70;
// Red, as 0xBBGGRR.
constexpr long kUnmatchedColour = 0x0000E0;
constexpr int kOutlineAlpha = 160;

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// What ends a tag's name, as the tokenizer reads it.
bool endsName(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '/' || c == '>';
}

// A tag whose name (or its '<' or '</') holds the caret, as the characters around it show; the
// parser says whether it is a tag at all.
struct TagAround {
  long start = 0;    // its '<'
  long nameEnd = 0;  // after its name
  bool closing = false;
};

std::optional<TagAround> tagAround(QsciScintilla& editor, long caret) {
  // Names are short; past this the caret is not in one.
  constexpr long kLongestName = 64;
  auto charAt = [&](long position) {
    return char(editor.SendScintilla(QsciScintillaBase::SCI_GETCHARAT, position));
  };
  const long length = long(editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
  long at = caret - 1;
  while (at >= 0 && caret - at <= kLongestName && !endsName(charAt(at)) && charAt(at) != '<')
    --at;
  if (at < 0 || caret - at > kLongestName) return std::nullopt;
  TagAround tag;
  if (charAt(at) == '/' && at > 0 && charAt(at - 1) == '<') {
    tag.closing = true;
    tag.start = at - 1;
  } else if (charAt(at) == '<') {
    tag.start = at;
  } else {
    return std::nullopt;
  }
  const long nameStart = tag.start + (tag.closing ? 2 : 1);
  if (nameStart >= length || !isAsciiLetter(charAt(nameStart))) return std::nullopt;
  tag.nameEnd = nameStart;
  while (tag.nameEnd < length && tag.nameEnd - nameStart <= kLongestName &&
         !endsName(charAt(tag.nameEnd)))
    ++tag.nameEnd;
  if (caret > tag.nameEnd) return std::nullopt;
  return tag;
}

// Whether HTML lets the element's end tag be left out.
bool mayEndUnwritten(const markup::Element& element) {
  if (element.ns != markup::Namespace::Html) return false;
  const markup::HtmlElement* known = markup::html::element(QByteArrayView(element.name));
  return known != nullptr && known->optionalEnd;
}

}  // namespace

TagHighlight::Match TagHighlight::matchAt(long caret) {
  const std::optional<TagAround> around = tagAround(editor_, caret);
  if (!around) return {};
  EditorMarkup& markup = EditorMarkup::of(editor_);
  const markup::IncrementalParse& parse = markup.parse();
  const std::string_view text = markup.text();
  auto nameEnd = [&](std::size_t from) {
    while (from < text.size() && !endsName(text[from])) ++from;
    return long(from);
  };
  Match match;
  match.tag = {around->start, around->nameEnd};
  const int index = parse.elementAtTag(std::size_t(around->start));
  if (index < 0) {
    // A tag that opened and closed nothing (a stray end tag, a second <body>), or no tag.
    const long nameStart = around->start + (around->closing ? 2 : 1);
    if (markup.placeAt(nameStart).context != markup::Context::TagName) return {};
    match.kind = Match::Unmatched;
    return match;
  }
  const std::vector<markup::Element>& elements = parse.document().elements;
  if (around->closing) {
    // An end tag that closed elements of other names with its own: of those, its element is
    // the outermost.
    int closed = index;
    while (elements[std::size_t(closed)].closed == markup::Closed::ByOtherEndTag) {
      const int parent = elements[std::size_t(closed)].parent;
      if (parent < 0 || elements[std::size_t(parent)].endTag.begin != std::size_t(around->start))
        break;
      closed = parent;
    }
    const markup::Element& element = elements[std::size_t(closed)];
    if (element.endTag.begin != std::size_t(around->start)) return {};
    match.tag = {long(element.endTag.begin), long(element.endTag.end)};
    // A copy the parser made of a formatting element copies its start tag.
    if (element.closed == markup::Closed::ByEndTag && element.opened != markup::Opened::Implied) {
      match.kind = Match::Matched;
      match.partner = {long(element.startTag.begin), nameEnd(element.startTag.begin + 1)};
    } else {
      match.kind = Match::Unmatched;
    }
    return match;
  }
  const markup::Element& element = elements[std::size_t(index)];
  if (element.startTag.begin != std::size_t(around->start)) return {};
  switch (element.closed) {
    case markup::Closed::ByEndTag:
      match.kind = Match::Matched;
      match.partner = {long(element.endTag.begin), long(element.endTag.end)};
      break;
    case markup::Closed::Void:
      return {};
    case markup::Closed::Implied:
    case markup::Closed::ByOtherEndTag:
    case markup::Closed::AtEndOfFile:
      match.kind = mayEndUnwritten(element) ? Match::Implicit : Match::Unmatched;
      break;
  }
  return match;
}

TagHighlight::TagHighlight(QsciScintilla& editor) : QObject(&editor), editor_(editor) {
  for (int indicator : {kMatchedIndicator, kUnmatchedIndicator}) {
    editor_.SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, indicator,
                          long(QsciScintillaBase::INDIC_STRAIGHTBOX));
    editor_.SendScintilla(QsciScintillaBase::SCI_INDICSETALPHA, indicator, long(kFillAlpha));
    editor_.SendScintilla(QsciScintillaBase::SCI_INDICSETOUTLINEALPHA, indicator,
                          long(kOutlineAlpha));
    editor_.SendScintilla(QsciScintillaBase::SCI_INDICSETUNDER, indicator, 1L);
  }
  connect(&editor_, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int, int type, const char*, int, int, int, int, int, int, int) {
            if (type &
                (QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE))
              ++changes_;
          });
  connect(&editor_, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
    if (!(updated &
          (QsciScintillaBase::SC_UPDATE_CONTENT | QsciScintillaBase::SC_UPDATE_SELECTION)))
      return;
    const long caret = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    const long anchor = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETANCHOR));
    if (caret != caretMarked_ || anchor != anchorMarked_ || changes_ != changesMarked_) update();
  });
}

void TagHighlight::update() {
  const long caret = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
  caretMarked_ = caret;
  anchorMarked_ = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETANCHOR));
  changesMarked_ = changes_;
  const bool selection = editor_.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEMPTY) == 0 ||
                         editor_.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONS) > 1;
  const Match match = selection ? Match{} : matchAt(caret);
  if (marked_) {
    // The text may have changed since they were marked: cleared over the whole text, which
    // costs no more than the indicator's runs.
    const long length = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
    for (int indicator : {kMatchedIndicator, kUnmatchedIndicator}) {
      editor_.SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, indicator);
      editor_.SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0L, length);
    }
    marked_ = false;
  }
  switch (match.kind) {
    case Match::None:
      return;
    case Match::Matched:
      mark(kMatchedIndicator, match.tag.first, match.tag.second);
      mark(kMatchedIndicator, match.partner.first, match.partner.second);
      return;
    case Match::Implicit:
      mark(kMatchedIndicator, match.tag.first, match.tag.second);
      return;
    case Match::Unmatched:
      mark(kUnmatchedIndicator, match.tag.first, match.tag.second);
      return;
  }
}

void TagHighlight::mark(int indicator, long from, long to) {
  // Matching tags in the colour scheme's colour for matching brackets, as it is now.
  const long colour = indicator == kMatchedIndicator
                          ? long(editor_.SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE,
                                                       long(QsciScintillaBase::STYLE_BRACELIGHT)))
                          : kUnmatchedColour;
  editor_.SendScintilla(QsciScintillaBase::SCI_INDICSETFORE, indicator, colour);
  editor_.SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, indicator);
  editor_.SendScintilla(QsciScintillaBase::SCI_INDICATORFILLRANGE, from, to - from);
  marked_ = true;
}

}  // namespace tagwright::documents
