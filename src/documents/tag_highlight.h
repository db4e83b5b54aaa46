#pragma once

#include <QObject>

class QsciScintilla;

namespace tagwright::documents {

// Shows which tag closes the one the caret is in: while the caret is in a start or end tag's
// name, that tag and its partner are marked, in the colours of matching brackets; a tag with no
// partner is marked in red, as problems are.
class TagHighlight final : public QObject {
  Q_OBJECT

 public:
  // The editor's indicators that mark the tags.
  static constexpr int kMatchedIndicator = 9;
  static constexpr int kUnmatchedIndicator = 10;

  explicit TagHighlight(QsciScintilla& editor);

  // Marks the tags for where the caret is now.
  void update();

 private:
  void mark(int indicator, long from, long to);

  QsciScintilla& editor_;
  bool marked_ = false;
  // What the marks were made for: marking a tag is itself a change of the view's content, and
  // must not start the next update.
  quint64 changes_ = 0;
  quint64 changesMarked_ = ~quint64(0);
  long caretMarked_ = -1;
  long anchorMarked_ = -1;
};

}  // namespace tagwright::documents
