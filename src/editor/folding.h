#pragma once

#include <QObject>
#include <QTimer>

class QsciScintilla;

namespace tagwright::documents {

// Folds of the page's structure. Every element and comment that spans lines gets a fold in the
// fold margin, from the HTML parser's reading of the page (the lexer's own folding stays off).
// A fold hides the lines after its first one down to the line of its end tag, which stays
// shown when more follows the end tag on it; an element that something else ended (a start
// tag, the enclosing element's end tag) hides down to the line before that. Where several
// begin on one line, the line folds the outermost of them.
//
// The levels are brought up to date a moment after the last change (a burst of keys parses
// once), or at once when a fold is asked for, and only for the lines whose parse can have
// changed (the edit's, and as far as the parser found the tree different). Nothing that takes the caret or the selection somewhere leaves it hidden: a fold
// they go into opens; folding one with the caret inside puts the caret on its first line.
class Folding final : public QObject {
  Q_OBJECT

 public:
  // What a folded line shows after its text.
  static constexpr const char* kFoldedText = "\u2026";
  // How long after the last change the levels are brought up to date.
  static constexpr int kDelayMs = 150;

  explicit Folding(QsciScintilla& editor);
  ~Folding() override;

  // The one of that editor, or nullptr.
  static Folding* of(QsciScintilla& editor);

  // Folds the innermost element or comment around the caret's line that spans lines and is
  // not folded yet: again and again, the ones around it. False when there is none.
  bool foldAtCaret();
  // Unfolds the fold on the caret's line; on a line that is not folded, every fold inside the
  // element around it. False when nothing was folded.
  bool unfoldAtCaret();
  void foldAll();
  void unfoldAll();
  // Click in the fold margin: folds or unfolds the line's fold.
  void toggle(long line);

  // Brings the fold levels up to date with the text now.
  void update();

 private:
  void relevel(long from, long to);
  // Folds a header line, the caret and the selection moved out of what it hides first.
  void contract(long line);
  void keepSelectionShown();
  long send(unsigned int message, unsigned long wParam = 0, long lParam = 0) const;

  QsciScintilla& editor_;
  QTimer pending_;
};

}  // namespace tagwright::documents
