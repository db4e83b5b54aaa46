#pragma once

#include <QFrame>

class QLabel;
class QLineEdit;
class QListView;
class QModelIndex;
class QsciScintilla;

namespace tagwright::documents {

class OutlineModel;

// Ctrl+Shift+O in an editor: a list over the text of the page's outline (its headings,
// landmarks and elements with an id, indented as they nest), from the editor's kept parse.
// Typing filters it (anywhere in an entry, in any case); the arrow keys move, Enter or a click
// takes the caret to the entry's start tag and closes the list, Escape closes it. What a
// checker flags (a skipped heading level, a second main, no h1) carries a mark and its reason
// in words, which screen readers hear with the entry.
class OutlineList final : public QFrame {
  Q_OBJECT

 public:
  // Listens for its key in the editor; shown only when asked.
  explicit OutlineList(QsciScintilla& editor);

  // The outline of the text as it is now, the entry at the caret chosen.
  void open();

  static constexpr int kOffsetRole = Qt::UserRole;     // where an entry's start tag is
  static constexpr int kDepthRole = Qt::UserRole + 1;  // how many entries it is inside
  static constexpr int kFlagRole = Qt::UserRole + 2;   // why it is flagged, or empty

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void go(const QModelIndex& index);
  void dismiss();
  void place();
  void filter(const QString& typed);

  QsciScintilla& editor_;
  QLineEdit* filterEdit_;
  QLabel* pageFlag_;
  QListView* view_;
  OutlineModel* model_;
};

}  // namespace tagwright::documents
