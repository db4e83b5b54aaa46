#pragma once

namespace tagwright::app {

// What the File and Edit menus and the toolbar's enabled states are computed from: the kind of
// the active child window and, for an editor, what its editing component says it can do.
struct ActiveWindowState {
  enum class Kind { None, Editor, Browser };
  Kind kind = Kind::None;
  bool canUndo = false;
  bool canRedo = false;
  bool canCut = false;
  bool canCopy = false;
  bool canPaste = false;
};

// Enabled flags of the commands that depend on the active window. New, Open, Exit and
// View > In Browser are always enabled and are not listed.
struct CommandState {
  bool close = false;
  bool save = false;
  bool saveAs = false;
  bool print = false;
  bool preview = false;  // the toolbar's Preview button; the menu item is always enabled
  bool undo = false;
  bool redo = false;
  bool cut = false;
  bool copy = false;
  bool paste = false;
  bool selectAll = false;
  bool find = false;
  bool findNext = false;
  bool replace = false;
  bool gotoLine = false;

  friend bool operator==(const CommandState&, const CommandState&) = default;
};

// The one set of enabling rules, shared by the menus (when they open) and the toolbar poll.
CommandState commandRules(const ActiveWindowState& active);

}  // namespace tagwright::app
