#include "app/commands.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

#include "app/child_windows.h"
#include "app/main_window.h"
#include "browser/browser_window.h"
#include "browser/preview.h"
#include "documents/editor_component.h"
#include "documents/editor_window.h"

namespace tagwright::app {

using documents::EditorComponent;
using documents::frmHTML;

namespace {

// Toolbar1 button indices.
constexpr int kButtonSave = 3;
constexpr int kButtonPrint = 5;
constexpr int kButtonPreview = 6;
constexpr int kButtonFind = 7;
constexpr int kButtonUndo = 9;
constexpr int kButtonRedo = 10;
constexpr int kButtonCut = 12;
constexpr int kButtonCopy = 13;
constexpr int kButtonPaste = 14;

void SetEnabledIfChanged(QAction* action, bool enabled, bool& changed) {
  if (action == nullptr || action->isEnabled() == enabled) return;
  action->setEnabled(enabled);
  changed = true;
}

}  // namespace

Commands::Commands(frmMain& main)
    : QObject(&main),
      main_(main),
      files_(documents::FileCommandServices{
          main.Children(), main.cdlHTML(), main.Dialogs(),
          [this](const QString& path) { OpenBrowser(path); },
          [this](frmHTML& window) { AdoptEditor(window); }}) {
  connect(&main_.Children(), &MdiChildWindows::changed, this, &Commands::ArmToolbarPoll);
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
          &Commands::ArmToolbarPoll);
  connect(&main_.timForm(), &QTimer::timeout, this, &Commands::timForm_Timer);
  // The toolbar starts as the empty main window has it.
  ArmToolbarPoll();
}

frmHTML* Commands::ActiveEditor() const {
  return documents::AsEditor(main_.Children().ActiveChild());
}

ActiveWindowState Commands::ReadActiveWindowState() const {
  ActiveWindowState state;
  platform::ChildWindow* active = main_.Children().ActiveChild();
  if (active == nullptr) return state;
  if (active->Kind() == platform::WindowKind::Browser) {
    state.kind = ActiveWindowState::Kind::Browser;
    return state;
  }
  frmHTML* editor = documents::AsEditor(active);
  if (editor == nullptr) return state;
  state.kind = ActiveWindowState::Kind::Editor;
  const EditorComponent& cmx = editor->cmxHTML();
  state.canUndo = cmx.CanUndo();
  state.canRedo = cmx.CanRedo();
  state.canCut = cmx.CanCut();
  state.canCopy = cmx.CanCopy();
  state.canPaste = cmx.CanPaste();
  return state;
}

void Commands::AdoptEditor(frmHTML& window) {
  window.SetClosePrompt([this](frmHTML& closing) { return files_.ClosePrompt(closing); });
  files_.Watch(window);
  EditorComponent& cmx = window.cmxHTML();
  connect(&cmx, &EditorComponent::CommandStateChanged, this, &Commands::ArmToolbarPoll);
  // A load or a save has settled.
  connect(&window.timNeedSaved(), &QTimer::timeout, this, &Commands::ArmToolbarPoll);
  ArmToolbarPoll();
}

void Commands::ArmToolbarPoll() {
  if (!main_.timForm().isActive()) main_.timForm().start();
}

void Commands::ApplyToolbarState(const CommandState& state, bool& changed) {
  SetEnabledIfChanged(main_.ToolbarButton(kButtonSave), state.save, changed);
  SetEnabledIfChanged(main_.ToolbarButton(kButtonPrint), state.print, changed);
  SetEnabledIfChanged(main_.ToolbarButton(kButtonPreview), state.preview, changed);
  SetEnabledIfChanged(main_.ToolbarButton(kButtonFind), state.find, changed);
  SetEnabledIfChanged(main_.ToolbarButton(kButtonUndo), state.undo, changed);
  SetEnabledIfChanged(main_.ToolbarButton(kButtonRedo), state.redo, changed);
  SetEnabledIfChanged(main_.ToolbarButton(kButtonCut), state.cut, changed);
  SetEnabledIfChanged(main_.ToolbarButton(kButtonCopy), state.copy, changed);
  SetEnabledIfChanged(main_.ToolbarButton(kButtonPaste), state.paste, changed);
}

void Commands::timForm_Timer() {
  bool changed = false;
  ApplyToolbarState(CommandRules(ReadActiveWindowState()), changed);
  if (!changed) main_.timForm().stop();
}

void Commands::mnuFile_Click() {
  const CommandState state = CommandRules(ReadActiveWindowState());
  main_.MenuItem(QStringLiteral("mnuFile_cmdClose"))->setEnabled(state.close);
  main_.MenuItem(QStringLiteral("mnuFile_cmdSave"))->setEnabled(state.save);
  main_.MenuItem(QStringLiteral("mnuFile_cmdSaveAs"))->setEnabled(state.saveAs);
  main_.MenuItem(QStringLiteral("mnuFile_cmdPrint"))->setEnabled(state.print);
}

void Commands::mnuEdit_Click() {
  const CommandState state = CommandRules(ReadActiveWindowState());
  const std::pair<const char*, bool> items[] = {
      {"mnuEdit_cmdUndo", state.undo},         {"mnuEdit_cmdRedo", state.redo},
      {"mnuEdit_cmdCut", state.cut},           {"mnuEdit_cmdCopy", state.copy},
      {"mnuEdit_cmdPaste", state.paste},       {"mnuEdit_cmdSelectAll", state.selectAll},
      {"mnuEdit_cmdFind", state.find},         {"mnuEdit_cmdFindNext", state.findNext},
      {"mnuEdit_cmdReplace", state.replace},   {"mnuEdit_cmdGoto", state.gotoLine}};
  for (const auto& [name, enabled] : items)
    main_.MenuItem(QString::fromLatin1(name))->setEnabled(enabled);
}

void Commands::mnuFile_cmdNew_Click() {
  frmHTML* window = documents::NewPage(main_.Children());
  AdoptEditor(*window);
}

void Commands::OpenBrowser(const QString& address) {
  browser::OpenBrowser(browser::BrowserServices{main_.Children(), main_.Settings()}, address);
}

void Commands::mnuView_cmdIB_Click() {
  browser::Preview(browser::PreviewServices{
      main_.Children(), main_.Dialogs(), main_.Settings(),
      [this](platform::ChildWindow& editor) { return files_.Save(&editor); },
      [this](platform::ChildWindow& editor) { return files_.SaveAs(&editor); },
      [this](const QString& address) { OpenBrowser(address); }});
  ArmToolbarPoll();
}

void Commands::mnuEdit_cmdUndo_Click() {
  if (frmHTML* editor = ActiveEditor()) editor->cmxHTML().Undo();
}
void Commands::mnuEdit_cmdRedo_Click() {
  if (frmHTML* editor = ActiveEditor()) editor->cmxHTML().Redo();
}
void Commands::mnuEdit_cmdCut_Click() {
  if (frmHTML* editor = ActiveEditor()) editor->cmxHTML().Cut();
}
void Commands::mnuEdit_cmdCopy_Click() {
  if (frmHTML* editor = ActiveEditor()) editor->cmxHTML().Copy();
}
void Commands::mnuEdit_cmdPaste_Click() {
  if (frmHTML* editor = ActiveEditor()) editor->cmxHTML().Paste();
}
void Commands::mnuEdit_cmdSelectAll_Click() {
  if (frmHTML* editor = ActiveEditor()) editor->cmxHTML().ExecuteCmd(EditorComponent::kCmdSelectAll);
}
void Commands::mnuEdit_cmdFind_Click() {
  if (frmHTML* editor = ActiveEditor()) editor->cmxHTML().ExecuteCmd(EditorComponent::kCmdFind);
}
void Commands::mnuEdit_cmdFindNext_Click() {
  if (frmHTML* editor = ActiveEditor()) editor->cmxHTML().ExecuteCmd(EditorComponent::kCmdFindNext);
}
void Commands::mnuEdit_cmdReplace_Click() {
  if (frmHTML* editor = ActiveEditor()) editor->cmxHTML().ExecuteCmd(EditorComponent::kCmdReplace);
}
void Commands::mnuEdit_cmdGoto_Click() {
  if (frmHTML* editor = ActiveEditor()) editor->cmxHTML().ExecuteCmd(EditorComponent::kCmdGoToLine);
}

void Commands::Toolbar1_ButtonClick(const QString& key) {
  // The first key that matches runs.
  if (key == QLatin1String("New")) {
    mnuFile_cmdNew_Click();
  } else if (key == QLatin1String("Open")) {
    mnuFile_cmdOpen_Click();
  } else if (key == QLatin1String("Save")) {
    files_.Save(main_.Children().ActiveChild());
  } else if (key == QLatin1String("Print")) {
    // Prints like File > Print: a Print button that did nothing would surprise.
    mnuFile_cmdPrint_Click();
  } else if (key == QLatin1String("Preview")) {
    mnuView_cmdIB_Click();
  } else if (key == QLatin1String("Find")) {
    mnuEdit_cmdFind_Click();
  } else if (key == QLatin1String("Undo")) {
    mnuEdit_cmdUndo_Click();
  } else if (key == QLatin1String("Redo")) {
    mnuEdit_cmdRedo_Click();
  } else if (key == QLatin1String("Cut")) {
    mnuEdit_cmdCut_Click();
  } else if (key == QLatin1String("Copy")) {
    mnuEdit_cmdCopy_Click();
  } else if (key == QLatin1String("Paste")) {
    mnuEdit_cmdPaste_Click();
  }
  ArmToolbarPoll();
}

}  // namespace tagwright::app
