/*
 * Holds the menu bar and the toolbar as constant tables: the menu headings, one row per menu
 * entry, and the left-to-right order of the toolbar. A row joins a caption, an image and enabling
 * rules to a Commands member function, and the toolbar names its buttons by the key strings that
 * the rows carry. A compile-time check compares the two tables, so a key renamed in the rows alone
 * stops the build. The functions at the end hand the tables out as read-only views; nothing here
 * creates a widget or runs a command.
 */
#include "app/actions.h"

#include <string_view>

#include "app/commands.h"

namespace tagwright::app {

namespace {

// Rows name their menu by its id, not by a position in this table. The letter after & is the
// access letter, and no two headings may share one: F, E, V, W and H are taken.
constexpr MenuHeading kMenus[] = {{MenuId::File, "mnuFile", "&File"},
                                  {MenuId::Edit, "mnuEdit", "&Edit"},
                                  {MenuId::View, "mnuView", "&View"},
                                  {MenuId::Window, "mnuWindow", "&Window"},
                                  {MenuId::Help, "mnuHelp", "&Help"}};

using enum MenuId;

// One row a line or two, as a table reads best.
// clang-format off
constexpr CommandRow kCommands[] = {
    {.menu = File, .objectName = "mnuFile_cmdNew", .caption = "&New", .image = 1,
     .button = {.key = "New"}, .run = &Commands::newPage},
    {.menu = File, .objectName = "mnuFile_cmdOpen", .caption = "&Open", .image = 2,
     .button = {.key = "Open"}, .run = &Commands::open},
    {.menu = File, .objectName = "mnuFile_cmdClose", .caption = "&Close",
     .enabledWhen = Rule::AnyWindow, .run = &Commands::closeWindow},
    {.menu = File, .objectName = "mnuFile_Sep1"},
    {.menu = File, .objectName = "mnuFile_cmdSave", .caption = "&Save", .image = 3,
     .enabledWhen = Rule::Editor, .button = {.key = "Save", .enabledWhen = Rule::Editor},
     .run = &Commands::saveActive},
    {.menu = File, .objectName = "mnuFile_cmdSaveAs", .caption = "Save &As...",
     .enabledWhen = Rule::Editor, .run = &Commands::saveActiveAs},
    {.menu = File, .objectName = "mnuFile_Sep2"},
    // The toolbar's Print prints as File > Print does: a Print button that did nothing would
    // surprise.
    {.menu = File, .objectName = "mnuFile_cmdPrint", .caption = "&Print", .image = 4,
     .enabledWhen = Rule::Editor, .button = {.key = "Print", .enabledWhen = Rule::Editor},
     .run = &Commands::print},
    {.menu = File, .objectName = "mnuFile_cmdSep3"},
    {.menu = File, .objectName = "mnuFile_cmdExit", .caption = "E&xit",
     .run = &Commands::exitProgram},

    {.menu = Edit, .objectName = "mnuEdit_cmdUndo", .caption = "&Undo", .image = 7,
     .enabledWhen = Rule::EditorCanUndo,
     .button = {.key = "Undo", .enabledWhen = Rule::EditorCanUndo},
     .run = &Commands::undo},
    {.menu = Edit, .objectName = "mnuEdit_cmdRedo", .caption = "&Redo", .image = 8,
     .enabledWhen = Rule::EditorCanRedo,
     .button = {.key = "Redo", .enabledWhen = Rule::EditorCanRedo},
     .run = &Commands::redo},
    {.menu = Edit, .objectName = "mnuEdit_Sep1"},
    {.menu = Edit, .objectName = "mnuEdit_cmdCut", .caption = "Cu&t", .image = 9,
     .enabledWhen = Rule::EditorCanCut,
     .button = {.key = "Cut", .enabledWhen = Rule::EditorCanCut},
     .run = &Commands::cut},
    {.menu = Edit, .objectName = "mnuEdit_cmdCopy", .caption = "&Copy", .image = 10,
     .enabledWhen = Rule::EditorCanCopy,
     .button = {.key = "Copy", .enabledWhen = Rule::EditorCanCopy},
     .run = &Commands::copy},
    {.menu = Edit, .objectName = "mnuEdit_cmdPaste", .caption = "&Paste", .image = 11,
     .enabledWhen = Rule::EditorCanPaste,
     .button = {.key = "Paste", .enabledWhen = Rule::EditorCanPaste},
     .run = &Commands::paste},
    {.menu = Edit, .objectName = "mnuEdit_cmdSelectAll", .caption = "Select &All",
     .enabledWhen = Rule::Editor, .run = &Commands::selectAll},
    {.menu = Edit, .objectName = "mnuEdit_Sep2"},
    {.menu = Edit, .objectName = "mnuEdit_cmdFind", .caption = "&Find", .image = 6,
     .enabledWhen = Rule::Editor, .button = {.key = "Find", .enabledWhen = Rule::Editor},
     .run = &Commands::find},
    {.menu = Edit, .objectName = "mnuEdit_cmdFindNext", .caption = "Find &Next",
     .enabledWhen = Rule::Editor, .run = &Commands::findNext},
    {.menu = Edit, .objectName = "mnuEdit_cmdReplace", .caption = "&Replace",
     .enabledWhen = Rule::Editor, .run = &Commands::replace},
    {.menu = Edit, .objectName = "mnuEdit_cmdGoto", .caption = "&Goto",
     .enabledWhen = Rule::Editor, .run = &Commands::goToLine},

    {.menu = View, .objectName = "mnuView_cmdTB", .caption = "&Toolbar", .checkable = true,
     .run = &Commands::toggleToolbar},
    {.menu = View, .objectName = "mnuView_cmdSB", .caption = "&Statusbar", .checkable = true,
     .run = &Commands::toggleStatusBar},
    {.menu = View, .objectName = "mnuView_Sep1"},
    // The menu item is always there to use; the button only with a window to preview.
    {.menu = View, .objectName = "mnuView_cmdIB", .caption = "&In Browser", .image = 5,
     .button = {.key = "Preview", .enabledWhen = Rule::Editor},
     .run = &Commands::previewInBrowser},

    {.menu = Window, .objectName = "mnuWindow_cmdCascade", .caption = "&Cascade",
     .run = &Commands::cascadeWindows},
    {.menu = Window, .objectName = "mnuWindow_cmdTV", .caption = "Tile &Vertical",
     .run = &Commands::tileVertically},
    {.menu = Window, .objectName = "mnuWindow_cmdTH", .caption = "Tile &Horizontal",
     .run = &Commands::tileHorizontally},
    {.menu = Window, .objectName = "mnuWindow_cmdAI", .caption = "&Arrange Icons",
     .run = &Commands::arrangeIcons},

    {.menu = Help, .objectName = "mnuHelp_cmdAbout", .caption = "&About",
     .run = &Commands::showAbout},
};

// A key is matched to a row's button key by its text, case included. Separators take up indexes
// too: New, Open and Save are 0 to 2, the first separator is 3 and Print is 4.
constexpr ToolbarPlace kToolbar[] = {
    {"New"},  {"Open"}, {"Save"}, kToolbarSeparator, {"Print"}, {"Preview"}, {"Find"},
    kToolbarSeparator, {"Undo"}, {"Redo"}, kToolbarSeparator, {"Cut"}, {"Copy"}, {"Paste"}};
// clang-format on

// Every button on the toolbar belongs to exactly one command, and every command's button is
// on the toolbar once.
consteval bool toolbarMatchesTheRows() {
  // Separators and commands found only in a menu, such as Save As, have a null button key and add
  // nothing; the rows above give 11.
  int buttons = 0;
  for (const CommandRow& row : kCommands) buttons += row.hasButton() ? 1 : 0;
  int places = 0;
  for (const ToolbarPlace& place : kToolbar) {
    // A separator's key is null and must not reach the string comparison below.
    if (place.isSeparator()) continue;
    ++places;
    int owners = 0;
    // hasButton() has to come first, because a string_view cannot be made from a null key. The
    // string_view makes this a comparison of characters; two plain char pointers would be compared
    // by address.
    for (const CommandRow& row : kCommands)
      owners += row.hasButton() && std::string_view(row.button.key) == place.key ? 1 : 0;
    // No owner means a key that no row has; two owners would leave it open which command the
    // button runs.
    if (owners != 1) return false;
  }
  // The loop above sees only keys that are on the toolbar. A new row with a button but no place
  // passes it and is caught here, as 12 buttons against 11 places.
  return places == buttons;
}
// A row with a button and its place on the toolbar must therefore be added or removed together.
static_assert(toolbarMatchesTheRows());

// No two rows share a handler (Commands::menuItem finds a command by it): tst_commands checks
// that at run time, as the sanitizer build cannot compare handlers in a constant expression.

}  // namespace

// The span points into a table that lives as long as the program, so callers may keep it.
std::span<const MenuHeading> menuHeadings() { return kMenus; }

// Separator rows are included and have a null handler, so test isSeparator() before calling
// through run.
std::span<const CommandRow> commandRows() { return kCommands; }

std::span<const ToolbarPlace> toolbarLayout() { return kToolbar; }

}  // namespace tagwright::app
