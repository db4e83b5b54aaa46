#pragma once

#include <array>

#include <Qsci/qsciscintilla.h>

#include "editor/html_checker.h"
#include "editor/tag_highlight.h"

namespace tagwright::documents {

// Hides the marks of the help with markup (matching tags, problems) while it lives: they are
// the editor's, not the page's, and a print leaves them out.
class HelpMarksHidden {
 public:
  explicit HelpMarksHidden(QsciScintilla& editor) : editor_(editor) {
    for (std::size_t i = 0; i < kIndicators.size(); ++i) {
      styles_[i] = editor_.SendScintilla(QsciScintillaBase::SCI_INDICGETSTYLE, kIndicators[i]);
      editor_.SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, kIndicators[i],
                            long(QsciScintillaBase::INDIC_HIDDEN));
    }
  }
  ~HelpMarksHidden() {
    for (std::size_t i = 0; i < kIndicators.size(); ++i)
      editor_.SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, kIndicators[i], styles_[i]);
  }
  HelpMarksHidden(const HelpMarksHidden&) = delete;
  HelpMarksHidden& operator=(const HelpMarksHidden&) = delete;

 private:
  static constexpr std::array<int, 3> kIndicators{
      TagHighlight::kMatchedIndicator, TagHighlight::kUnmatchedIndicator, HtmlChecker::kIndicator};
  QsciScintilla& editor_;
  std::array<long, 3> styles_{};
};

}  // namespace tagwright::documents
