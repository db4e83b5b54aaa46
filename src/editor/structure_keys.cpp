/*
 * Decodes key presses into folding and structure-selection actions and runs them. One decoder
 * serves both the question whether a key is claimed and the running of it, so the two cannot
 * disagree. SourceEdit asks the first during ShortcutOverride, to keep the key from the window's
 * shortcuts, and runs the action when the key press itself arrives.
 */
#include "editor/structure_keys.h"

#include <QApplication>
#include <QKeyEvent>

#include <Qsci/qsciscintilla.h>

#include "editor/folding.h"
#include "editor/structure_select.h"

namespace tagwright::documents {
namespace {

enum class StructureAction { None, Fold, Unfold, FoldAll, UnfoldAll, SelectAround, SelectBack, Partner };

StructureAction actionOf(const QKeyEvent* event) {
  // Only these four modifiers count, so a keypad flag does not spoil a match. The comparisons
  // below are exact: Ctrl+Shift+Alt+[ equals neither ctrlShift nor ctrlAlt and gives None.
  const Qt::KeyboardModifiers mods =
      event->modifiers() &
      (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
  constexpr Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
  constexpr Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
  constexpr Qt::KeyboardModifiers shiftAlt = Qt::ShiftModifier | Qt::AltModifier;
  switch (event->key()) {
    // With Shift held, X11 layouts report the shifted symbol of the bracket keys.
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
      if (mods == ctrlShift) return StructureAction::Fold;
      return mods == ctrlAlt ? StructureAction::FoldAll : StructureAction::None;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
      if (mods == ctrlShift) return StructureAction::Unfold;
      return mods == ctrlAlt ? StructureAction::UnfoldAll : StructureAction::None;
    case Qt::Key_Right:
      return mods == shiftAlt ? StructureAction::SelectAround : StructureAction::None;
    case Qt::Key_Left:
      return mods == shiftAlt ? StructureAction::SelectBack : StructureAction::None;
    case Qt::Key_J:
      return mods == ctrlAlt ? StructureAction::Partner : StructureAction::None;
    default:
      return StructureAction::None;
  }
}

}  // namespace

bool isStructureKey(const QKeyEvent* event) { return actionOf(event) != StructureAction::None; }

bool runStructureKey(QsciScintilla& editor, QKeyEvent* event) {
  const StructureAction action = actionOf(event);
  if (action == StructureAction::None) return false;
  Folding* folding = Folding::of(editor);
  StructureSelect* select = StructureSelect::of(editor);
  // Leaves before the list is closed or the event accepted, so the caller can still handle the key
  // as ordinary input.
  if (folding == nullptr || select == nullptr) return false;
  editor.cancelList();
  // Stays true for folding or unfolding everything, whose calls report no result here.
  bool done = true;
  switch (action) {
    case StructureAction::None: break;
    case StructureAction::Fold: done = folding->foldAtCaret(); break;
    case StructureAction::Unfold: done = folding->unfoldAtCaret(); break;
    case StructureAction::FoldAll: folding->foldAll(); break;
    case StructureAction::UnfoldAll: folding->unfoldAll(); break;
    case StructureAction::SelectAround: done = select->selectAround(); break;
    case StructureAction::SelectBack: done = select->selectBack(); break;
    case StructureAction::Partner: done = select->goToPartner(); break;
  }
  // An action that found nothing to do beeps, but its key is still consumed and never reaches
  // QScintilla.
  if (!done) QApplication::beep();
  event->accept();
  return true;
}

}  // namespace tagwright::documents
