#pragma once

#include <span>

#include "app/command_rules.h"

namespace tagwright::app {

class Commands;

// The menus of the menu bar, in their order.
enum class MenuId { File, Edit, View, Window, Help };

struct MenuHeading {
  MenuId id;
  const char* objectName;
  const char* caption;
};

// A command's toolbar button.
struct ToolbarButton {
  // The button's key, text and tool tip; nullptr when the command has no button.
  const char* key = nullptr;
  // When the toolbar poll enables the button.
  Rule enabledWhen = Rule::Always;
};

// One entry of a menu: a command or a separator. A command's menu item and its toolbar button
// are two actions made from the same row: the item's enabled state is set as its menu opens,
// the button's by the toolbar poll, and for In Browser the two rules differ.
struct CommandRow {
  MenuId menu;
  // The menu item's object name; a separator has one too.
  const char* objectName;
  // With its access letter; "-" for a separator.
  const char* caption = "-";
  // One-based index into the main window's image list, shown on the menu item and the button;
  // 0 for none.
  int image = 0;
  // When the menu item is enabled, as its menu opens.
  Rule enabledWhen = Rule::Always;
  // A checkable item, checked at first (View > Toolbar, View > Statusbar).
  bool checkable = false;
  ToolbarButton button = {};
  // What the command does; nullptr for a separator. Each command has a handler of its own.
  void (Commands::*run)() = nullptr;

  constexpr bool isSeparator() const { return run == nullptr; }
  constexpr bool hasButton() const { return button.key != nullptr; }
};

// One place on the toolbar: the button of the command whose row has this key, or a separator.
struct ToolbarPlace {
  const char* key = nullptr;

  constexpr bool isSeparator() const { return key == nullptr; }
};

inline constexpr ToolbarPlace kToolbarSeparator{};

std::span<const MenuHeading> menuHeadings();
// Every row, in menu order.
std::span<const CommandRow> commandRows();
// The toolbar from left to right; its indexes count the separators.
std::span<const ToolbarPlace> toolbarLayout();

}  // namespace tagwright::app
