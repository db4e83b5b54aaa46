/*
 * Keeps two Scintilla indicators in step with the caret, one for tags that match and one for a tag
 * that does not. The editor's change notices only advance a counter; its later update notice
 * compares caret, anchor and counter with those of the last run and calls update() when one
 * differs. That call clears the old marks, asks html_structure for the match at the caret and
 * fills the new ranges through mark().
 */
#include "documents/tag_highlight.h"

#include <Qsci/qsciscintilla.h>

#include "documents/html_structure.h"

namespace tagwright::documents {
namespace {

// Alpha runs from 0 to 255, so the fill is about 27% opaque and the outline below, at 160, about
// 63%.
constexpr int kFillAlpha = 70;
// Red, as 0xBBGGRR.
constexpr long kUnmatchedColour = 0x0000E0;
constexpr int kOutlineAlpha = 160;

}  // namespace

TagHighlight::TagHighlight(QsciScintilla& editor) : QObject(&editor), editor_(editor) {
  for (int indicator : {kMatchedIndicator, kUnmatchedIndicator}) {
    editor_.SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, indicator,
                          long(QsciScintillaBase::INDIC_STRAIGHTBOX));
    editor_.SendScintilla(QsciScintillaBase::SCI_INDICSETALPHA, indicator, long(kFillAlpha));
    editor_.SendScintilla(QsciScintillaBase::SCI_INDICSETOUTLINEALPHA, indicator,
                          long(kOutlineAlpha));
    // Drawn under the text, so that the fill does not tint the letters.
    editor_.SendScintilla(QsciScintillaBase::SCI_INDICSETUNDER, indicator, 1L);
  }
  connect(&editor_, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int, int type, const char*, int, int, int, int, int, int, int) {
            // Filling or clearing an indicator also raises this notice, but without these two
            // flags, so the marks do not count as edits.
            if (type &
                (QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE))
              ++changes_;
          });
  connect(&editor_, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
    // Scrolling alone cannot change the match.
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
  // Recorded before the search and the early return, so that a caret outside tags is not searched
  // for again at each notice.
  caretMarked_ = caret;
  anchorMarked_ = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETANCHOR));
  changesMarked_ = changes_;
  // Several carets count as a selection even when each is empty.
  const bool selection = editor_.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEMPTY) == 0 ||
                         editor_.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONS) > 1;
  const html_structure::TagMatch match =
      selection ? html_structure::TagMatch{} : html_structure::match(editor_, caret);
  if (marked_) {
    // The text may have changed since they were marked: cleared over the whole text, which
    // costs no more than the indicator's runs.
    const long length = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
    for (int indicator : {kMatchedIndicator, kUnmatchedIndicator}) {
      // Clearing works on the current indicator, so this has to come first.
      editor_.SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, indicator);
      editor_.SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0L, length);
    }
    marked_ = false;
  }
  // The start tag up to its name; an end tag whole.
  auto extent = [](const HtmlTag& tag) { return tag.closing ? tag.end : tag.nameEnd; };
  switch (match.kind) {
    case html_structure::TagMatch::None:
      return;
    case html_structure::TagMatch::Matched:
      mark(kMatchedIndicator, match.tag.start, extent(match.tag));
      mark(kMatchedIndicator, match.partner.start, extent(match.partner));
      return;
    // There is no partner to mark, yet it is no error: the tag gets the matching colour.
    case html_structure::TagMatch::Implicit:
      mark(kMatchedIndicator, match.tag.start, extent(match.tag));
      return;
    case html_structure::TagMatch::Unmatched:
      mark(kUnmatchedIndicator, match.tag.start, extent(match.tag));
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
  // Takes a length, not an end: from 10 to 14 fills 4 bytes.
  editor_.SendScintilla(QsciScintillaBase::SCI_INDICATORFILLRANGE, from, to - from);
  marked_ = true;
}

}  // namespace tagwright::documents
