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

// When a command can be used, by name: each row of the command table names the rule of its
// menu item and the rule of its toolbar button. The one set of enabling rules, shared by the
// menus (when they open) and the toolbar poll.
enum class Rule {
  Always,
  // A child window is active, a browser window too (File > Close).
  AnyWindow,
  // An editor window is active.
  Editor,
  // An editor window is active and its component can do this now.
  EditorCanUndo,
  EditorCanRedo,
  EditorCanCut,
  EditorCanCopy,
  EditorCanPaste,
};

bool ruleHolds(Rule rule, const ActiveWindowState& active);

}  // namespace tagwright::app
