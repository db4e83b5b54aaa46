#pragma once

#include <span>

#include "app/command_rules.h"

namespace tagwright::app {

class MainWindow;

// The menus of the menu bar, in their order.
enum class MenuId { File, Edit, View, Window, Help };

struct MenuHeading {
  MenuId id;
  const char* objectName;
  const char* caption;
};

// One command of the menus and the toolbar. A menu item and its toolbar button are two actions
// made from the same row: the menu item's enabled state is set as its menu opens, the button's
// by the toolbar poll, and for In Browser the two rules differ.
struct ActionRow {
  MenuId menu;
  // The menu item's object name; a separator has one too.
  const char* objectName;
  // With its access letter; "-" for a separator.
  const char* caption;
  // One-based index into the main window's image list, shown on the menu item and the button;
  // 0 for none.
  int image = 0;
  // The button's key, text and tool tip; nullptr when the command has no button.
  const char* toolbarKey = nullptr;
  // One-based place on the toolbar, separators counted.
  int toolbarPosition = 0;
  // The field of the command state that enables the menu item as its menu opens, and the one
  // that enables the button at each poll; nullptr for always enabled.
  bool CommandState::*menuEnabledBy = nullptr;
  bool CommandState::*toolbarEnabledBy = nullptr;
  // A checkable item, checked at first (View > Toolbar, View > Statusbar).
  bool checkable = false;
  // What the command does; nullptr for a separator.
  void (*run)(MainWindow& main) = nullptr;

  bool isSeparator() const { return run == nullptr; }
};

std::span<const MenuHeading> menuHeadings();
// Every row, in menu order.
std::span<const ActionRow> actionRows();
// The number of places on the toolbar, separators included.
int toolbarLength();

}  // namespace tagwright::app
