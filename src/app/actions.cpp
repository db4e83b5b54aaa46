/*
 * Holds the constant tables that describe the menus, their items and the toolbar buttons, and
 * hands them out as spans. A row joins a command's appearance and the state fields that enable it
 * with a plain function that takes the main window. That function calls the window itself, its
 * command handlers or, through OnEditor, the active editor. The tables are fixed at compile time
 * and last as long as the program, so the spans stay valid and callers can keep pointers to rows.
 */
#include "app/actions.h"

#include <algorithm>

#include "app/commands.h"
#include "app/main_window.h"
#include "documents/editor_component.h"

namespace tagwright::app {

namespace {

using documents::EditorComponent;
using S = CommandState;

constexpr MenuHeading kMenus[] = {{MenuId::File, "mnuFile", "&File"},
                                  {MenuId::Edit, "mnuEdit", "&Edit"},
                                  {MenuId::View, "mnuView", "&View"},
                                  {MenuId::Window, "mnuWindow", "&Window"},
                                  {MenuId::Help, "mnuHelp", "&Help"}};

// The rows get at the handlers through the window passed to them, so they capture nothing and can
// be stored as bare function pointers.
Commands& C(MainWindow& main) { return main.commandHandlers(); }

// An Edit command on the active editor; nothing without one.
template <void (*Apply)(EditorComponent&)>
void OnEditor(MainWindow& main) {
  // Apply is a template argument, not a parameter, so each editor command becomes a function of
  // its own with the signature that ActionRow::run needs.
  C(main).onActiveEditor(Apply);
}

// Turns a command number into a function that OnEditor accepts.
// OnEditor<Execute<EditorComponent::kCmdFind>>, for example, is a complete run function that
// executes kCmdFind on the active editor.
template <qint32 Command>
void Execute(EditorComponent& editor) {
  editor.ExecuteCmd(Command);
}

// The remaining fields keep their defaults. A null run is what isSeparator tests, not the caption,
// and toolbar position 0 keeps the row from counting in toolbarLength.
constexpr ActionRow Separator(MenuId menu, const char* objectName) {
  return {menu, objectName, "-"};
}

// The values are positional: menu, object name, caption, image, button key, button place, menu
// rule, button rule, checkable, run. Save has image 3, a button at place 3 and the same rule for
// both; Close has image 0, no key and place 0, so it exists in the menu only. Row order is menu
// order, while the toolbar goes by place: Find stands after Undo here but at 7 against 9 on the
// toolbar. No row has place 4, 8 or 11; those are the toolbar's separators. A new button needs a
// place of its own, and the later ones move up.
constexpr ActionRow kActions[] = {
    {MenuId::File, "mnuFile_cmdNew", "&New", 1, "New", 1, nullptr, nullptr, false,
     [](MainWindow& m) { m.newPage(); }},
    {MenuId::File, "mnuFile_cmdOpen", "&Open", 2, "Open", 2, nullptr, nullptr, false,
     [](MainWindow& m) { C(m).open(); }},
    {MenuId::File, "mnuFile_cmdClose", "&Close", 0, nullptr, 0, &S::close, nullptr, false,
     [](MainWindow& m) { C(m).closePage(); }},
    Separator(MenuId::File, "mnuFile_Sep1"),
    {MenuId::File, "mnuFile_cmdSave", "&Save", 3, "Save", 3, &S::save, &S::save, false,
     [](MainWindow& m) { m.save(); }},
    {MenuId::File, "mnuFile_cmdSaveAs", "Save &As...", 0, nullptr, 0, &S::saveAs, nullptr, false,
     [](MainWindow& m) { m.saveAs(); }},
    Separator(MenuId::File, "mnuFile_Sep2"),
    // The toolbar's Print prints as File > Print does: a Print button that did nothing would
    // surprise.
    {MenuId::File, "mnuFile_cmdPrint", "&Print", 4, "Print", 5, &S::print, &S::print, false,
     [](MainWindow& m) { C(m).print(); }},
    Separator(MenuId::File, "mnuFile_cmdSep3"),
    {MenuId::File, "mnuFile_cmdExit", "E&xit", 0, nullptr, 0, nullptr, nullptr, false,
     [](MainWindow& m) { m.exitProgram(); }},

    {MenuId::Edit, "mnuEdit_cmdUndo", "&Undo", 7, "Undo", 9, &S::undo, &S::undo, false,
     OnEditor<[](EditorComponent& e) { e.undo(); }>},
    {MenuId::Edit, "mnuEdit_cmdRedo", "&Redo", 8, "Redo", 10, &S::redo, &S::redo, false,
     OnEditor<[](EditorComponent& e) { e.redo(); }>},
    Separator(MenuId::Edit, "mnuEdit_Sep1"),
    {MenuId::Edit, "mnuEdit_cmdCut", "Cu&t", 9, "Cut", 12, &S::cut, &S::cut, false,
     OnEditor<[](EditorComponent& e) { e.cut(); }>},
    {MenuId::Edit, "mnuEdit_cmdCopy", "&Copy", 10, "Copy", 13, &S::copy, &S::copy, false,
     OnEditor<[](EditorComponent& e) { e.copy(); }>},
    {MenuId::Edit, "mnuEdit_cmdPaste", "&Paste", 11, "Paste", 14, &S::paste, &S::paste, false,
     OnEditor<[](EditorComponent& e) { e.paste(); }>},
    {MenuId::Edit, "mnuEdit_cmdSelectAll", "Select &All", 0, nullptr, 0, &S::selectAll, nullptr,
     false, OnEditor<Execute<EditorComponent::kCmdSelectAll>>},
    Separator(MenuId::Edit, "mnuEdit_Sep2"),
    {MenuId::Edit, "mnuEdit_cmdFind", "&Find", 6, "Find", 7, &S::find, &S::find, false,
     OnEditor<Execute<EditorComponent::kCmdFind>>},
    {MenuId::Edit, "mnuEdit_cmdFindNext", "Find &Next", 0, nullptr, 0, &S::findNext, nullptr,
     false, OnEditor<Execute<EditorComponent::kCmdFindNext>>},
    {MenuId::Edit, "mnuEdit_cmdReplace", "&Replace", 0, nullptr, 0, &S::replace, nullptr, false,
     OnEditor<Execute<EditorComponent::kCmdReplace>>},
    {MenuId::Edit, "mnuEdit_cmdGoto", "&Goto", 0, nullptr, 0, &S::gotoLine, nullptr, false,
     OnEditor<Execute<EditorComponent::kCmdGoToLine>>},

    {MenuId::View, "mnuView_cmdTB", "&Toolbar", 0, nullptr, 0, nullptr, nullptr, true,
     [](MainWindow& m) { m.toggleToolbar(); }},
    {MenuId::View, "mnuView_cmdSB", "&Statusbar", 0, nullptr, 0, nullptr, nullptr, true,
     [](MainWindow& m) { m.toggleStatusBar(); }},
    Separator(MenuId::View, "mnuView_Sep1"),
    // The menu item is always there to use; the button only with a window to preview.
    {MenuId::View, "mnuView_cmdIB", "&In Browser", 5, "Preview", 6, nullptr, &S::preview, false,
     [](MainWindow& m) { C(m).previewInBrowser(); }},

    {MenuId::Window, "mnuWindow_cmdCascade", "&Cascade", 0, nullptr, 0, nullptr, nullptr, false,
     [](MainWindow& m) { m.cascadeWindows(); }},
    {MenuId::Window, "mnuWindow_cmdTV", "Tile &Vertical", 0, nullptr, 0, nullptr, nullptr, false,
     [](MainWindow& m) { m.tileVertically(); }},
    {MenuId::Window, "mnuWindow_cmdTH", "Tile &Horizontal", 0, nullptr, 0, nullptr, nullptr,
     false, [](MainWindow& m) { m.tileHorizontally(); }},
    {MenuId::Window, "mnuWindow_cmdAI", "&Arrange Icons", 0, nullptr, 0, nullptr, nullptr, false,
     [](MainWindow& m) { m.arrangeIcons(); }},

    {MenuId::Help, "mnuHelp_cmdAbout", "&About", 0, nullptr, 0, nullptr, nullptr, false,
     [](MainWindow& m) { m.showAbout(); }},
};

}  // namespace

std::span<const MenuHeading> menuHeadings() { return kMenus; }

std::span<const ActionRow> actionRows() { return kActions; }

// Takes the highest place, not the number of buttons, so that the gaps count as well: the 11
// buttons end at place 14, and the result is 14.
int toolbarLength() {
  int length = 0;
  // Rows without a button have place 0 and cannot raise the maximum; a table with no buttons would
  // give 0.
  for (const ActionRow& row : kActions) length = std::max(length, row.toolbarPosition);
  return length;
}

}  // namespace tagwright::app
