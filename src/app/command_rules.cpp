#include "app/command_rules.h"

namespace tagwright::app {

CommandState commandRules(const ActiveWindowState& active) {
  CommandState state;
  // File > Close closes whatever child is active, a browser window too.
  state.close = active.kind != ActiveWindowState::Kind::None;
  if (active.kind != ActiveWindowState::Kind::Editor) return state;
  state.save = state.saveAs = state.print = state.preview = true;
  state.undo = active.canUndo;
  state.redo = active.canRedo;
  state.cut = active.canCut;
  state.copy = active.canCopy;
  state.paste = active.canPaste;
  state.selectAll = state.find = state.findNext = state.replace = state.gotoLine = true;
  return state;
}

}  // namespace tagwright::app
