#pragma once

#include <QVariant>

#include <Qsci/qsciscintilla.h>

class QKeyEvent;

namespace tagwright::documents {

class EditorComponent;

// The keys the editor answers itself, besides QScintilla's editing keys.
enum class KeyAction {
  None,
  Find,
  FindNext,
  FindPrevious,
  Replace,
  GoToLine,
  ToggleBookmark,
  NextBookmark,
  PreviousBookmark
};

// Which of them a key press is: None for every other key.
KeyAction actionForKey(const QKeyEvent* event);

// The QScintilla editor inside the component. It takes the component's own keys before
// QScintilla sees them, and answers input methods with less than QScintilla would.
class SourceEdit final : public QsciScintilla {
  Q_OBJECT

 public:
  explicit SourceEdit(EditorComponent& component);

  // What an input method is told about the text: the caret's line (a window of it around the
  // caret when the line is very long), not the whole paragraph.
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void newLineKeepingIndent(QKeyEvent* event);

  EditorComponent& component_;
};

}  // namespace tagwright::documents
