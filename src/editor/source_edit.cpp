#include "editor/source_edit.h"

#include <QKeyEvent>

#include "editor/editor_component.h"
#include "editor/end_tags.h"
#include "editor/linked_rename.h"
#include "editor/structure_keys.h"

namespace tagwright::documents {
namespace {

// What an input method is shown around the caret: its line, at most this many characters
// either side (QScintilla hands over the whole paragraph, which in a page without blank lines
// is the whole text, on every key).
constexpr int kInputMethodContext = 1000;

}  // namespace

SourceEdit::SourceEdit(EditorComponent& component)
    : QsciScintilla(&component), component_(component) {}

KeyAction actionForKey(const QKeyEvent* event) {
  const Qt::KeyboardModifiers mods =
      event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier |
                            Qt::MetaModifier);
  switch (event->key()) {
    case Qt::Key_F:
      return mods == Qt::ControlModifier ? KeyAction::Find : KeyAction::None;
    case Qt::Key_H:
      return mods == Qt::ControlModifier ? KeyAction::Replace : KeyAction::None;
    case Qt::Key_G:
      return mods == Qt::ControlModifier ? KeyAction::GoToLine : KeyAction::None;
    case Qt::Key_F3:
      if (mods == Qt::NoModifier) return KeyAction::FindNext;
      return mods == Qt::ShiftModifier ? KeyAction::FindPrevious : KeyAction::None;
    case Qt::Key_F2:
      if (mods == Qt::ControlModifier) return KeyAction::ToggleBookmark;
      if (mods == Qt::NoModifier) return KeyAction::NextBookmark;
      return mods == Qt::ShiftModifier ? KeyAction::PreviousBookmark : KeyAction::None;
    default:
      return KeyAction::None;
  }
}

QVariant SourceEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
  if (query != Qt::ImSurroundingText && query != Qt::ImCursorPosition &&
      query != Qt::ImAnchorPosition)
    return QsciScintilla::inputMethodQuery(query);
  const long caret = SendScintilla(SCI_GETCURRENTPOS);
  const long line = SendScintilla(SCI_LINEFROMPOSITION, caret);
  long from = SendScintilla(SCI_POSITIONFROMLINE, line);
  long to = SendScintilla(SCI_GETLINEENDPOSITION, line);
  // Clip a very long line to a window around the caret, on character boundaries.
  if (caret - from > kInputMethodContext * 4)
    from = SendScintilla(SCI_POSITIONRELATIVE, static_cast<unsigned long>(caret), -kInputMethodContext);
  if (to - caret > kInputMethodContext * 4) {
    const long end = SendScintilla(SCI_POSITIONRELATIVE, static_cast<unsigned long>(caret),
                                   kInputMethodContext);
    if (end > 0) to = end;
  }
  QByteArray bytes(to - from + 1, '\0');
  SendScintilla(SCI_GETTEXTRANGE, from, to, bytes.data());
  bytes.chop(1);
  if (query == Qt::ImSurroundingText) return QString::fromUtf8(bytes);
  const long target = query == Qt::ImCursorPosition ? caret : SendScintilla(SCI_GETANCHOR);
  const long within = qBound(0L, target - from, long(bytes.size()));
  return int(QString::fromUtf8(bytes.constData(), within).size());
}

bool SourceEdit::event(QEvent* event) {
  // The editor's own keys win over any shortcut elsewhere in the window.
  if (event->type() == QEvent::ShortcutOverride &&
      (actionForKey(static_cast<QKeyEvent*>(event)) != KeyAction::None ||
       isStructureKey(static_cast<QKeyEvent*>(event)))) {
    event->accept();
    return true;
  }
  return QsciScintilla::event(event);
}

void SourceEdit::keyPressEvent(QKeyEvent* event) {
  // Typing markup: an end tag put in is typed over; a tag's rename goes to its partner too.
  if (EndTags* endTags = EndTags::of(*this); endTags != nullptr && endTags->takeKey(event)) return;
  const LinkedRename::KeyScope renaming(*this, event);
  const bool newLine = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // With a list of names open, Enter accepts the name.
  const bool listOpen = SendScintilla(SCI_AUTOCACTIVE) != 0;
  if (newLine && !listOpen &&
      (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0) {
    newLineKeepingIndent(event);
    return;
  }
  if (component_.runKey(event) || runStructureKey(*this, event)) return;
  // A key with Alt, Meta or Super held is a command, never text: Alt with a letter that opens
  // no menu types nothing (AltGr characters come without Alt, and go in).
  if ((event->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) && !event->text().isEmpty()) {
    QKeyEvent command(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                      event->nativeVirtualKey(), event->nativeModifiers(), QString(),
                      event->isAutoRepeat(), event->count());
    QsciScintilla::keyPressEvent(&command);
    event->setAccepted(command.isAccepted());
    return;
  }
  QsciScintilla::keyPressEvent(event);
}

void SourceEdit::newLineKeepingIndent(QKeyEvent* event) {
  // The new line starts with the spaces and tabs that start this one, exactly as they are
  // (QScintilla's own indenting turns them into its tab width, and looks back over many lines
  // for each new one).
  const long start = SendScintilla(SCI_GETSELECTIONSTART);
  const long line = SendScintilla(SCI_LINEFROMPOSITION, start);
  const long from = SendScintilla(SCI_POSITIONFROMLINE, line);
  const long to = qMin(start, long(SendScintilla(SCI_GETLINEINDENTPOSITION, line)));
  if (isReadOnly() || to <= from) {
    QsciScintilla::keyPressEvent(event);
    return;
  }
  QByteArray indent(to - from + 1, '\0');
  SendScintilla(SCI_GETTEXTRANGE, from, to, indent.data());
  // One step to undo, the line and its indent together.
  SendScintilla(SCI_BEGINUNDOACTION);
  QsciScintilla::keyPressEvent(event);
  SendScintilla(SCI_REPLACESEL, 0UL, indent.constData());
  SendScintilla(SCI_ENDUNDOACTION);
}

}  // namespace tagwright::documents
