/*
 * Judges a command from the given snapshot alone and asks no window itself, so the menus and the
 * toolbar poll agree whenever the state is the same.
 */
#include "app/command_rules.h"

namespace tagwright::app {

bool ruleHolds(Rule rule, const ActiveWindowState& active) {
  const bool editor = active.kind == ActiveWindowState::Kind::Editor;
  switch (rule) {
    case Rule::Always: return true;
    case Rule::AnyWindow: return active.kind != ActiveWindowState::Kind::None;
    case Rule::Editor: return editor;
    // A browser's own answers never reach the editing commands.
    case Rule::EditorCanUndo: return editor && active.canUndo;
    case Rule::EditorCanRedo: return editor && active.canRedo;
    case Rule::EditorCanCut: return editor && active.canCut;
    case Rule::EditorCanCopy: return editor && active.canCopy;
    case Rule::EditorCanPaste: return editor && active.canPaste;
  }
  // Only a value outside the enumeration gets here; its command stays disabled.
  return false;
}

}  // namespace tagwright::app
