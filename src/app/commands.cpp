#include "app/commands.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

#include "app/actions.h"
#include "app/child_windows.h"
#include "app/main_window.h"
#include "browser/browser_window.h"
#include "browser/preview.h"
#include "documents/editor_component.h"
#include "documents/editor_window.h"

namespace tagwright::app {

using documents::EditorComponent;
using documents::EditorWindow;

namespace {

void SetEnabledIfChanged(QAction* action, bool enabled, bool& changed) {
  if (action == nullptr || action->isEnabled() == enabled) return;
  action->setEnabled(enabled);
  changed = true;
}

}  // namespace

Commands::Commands(MainWindow& main)
    : QObject(&main),
      main_(main),
      files_(documents::FileCommandServices{
          main.windows(), main.commonDialog(), main.dialogs(),
          [this](const QString& path) { openBrowser(path); },
          [this](EditorWindow& window) { adoptEditor(window); }}) {
  connect(&main_.windows(), &MdiChildWindows::changed, this, &Commands::armToolbarPoll);
  connect(&main_.windows(), &MdiChildWindows::changed, this, &Commands::onActiveChildChanged);
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
          &Commands::armToolbarPoll);
  connect(&main_.toolbarPoll(), &QTimer::timeout, this, &Commands::pollToolbar);
  // The toolbar starts as the empty main window has it.
  armToolbarPoll();
}

EditorWindow* Commands::activeEditor() const {
  return documents::asEditor(main_.windows().activeChild());
}

ActiveWindowState Commands::readActiveWindowState() const {
  ActiveWindowState state;
  platform::ChildWindow* active = main_.windows().activeChild();
  if (active == nullptr) return state;
  if (active->kind() == platform::WindowKind::Browser) {
    state.kind = ActiveWindowState::Kind::Browser;
    return state;
  }
  EditorWindow* editor = documents::asEditor(active);
  if (editor == nullptr) return state;
  state.kind = ActiveWindowState::Kind::Editor;
  const EditorComponent& component = editor->editor();
  state.canUndo = component.isUndoAvailable();
  state.canRedo = component.isRedoAvailable();
  state.canCut = component.CanCut();
  state.canCopy = component.hasSelectedText();
  state.canPaste = component.CanPaste();
  return state;
}

void Commands::adoptEditor(EditorWindow& window) {
  window.setClosePrompt([this](EditorWindow& closing) { return files_.closePrompt(closing); });
  files_.watch(window);
  EditorComponent& component = window.editor();
  connect(&component, &EditorComponent::CommandStateChanged, this, &Commands::armToolbarPoll);
  // A load or a save has settled.
  connect(&window.settleTimer(), &QTimer::timeout, this, &Commands::armToolbarPoll);
  armToolbarPoll();
}

void Commands::armToolbarPoll() {
  if (!main_.toolbarPoll().isActive()) main_.toolbarPoll().start();
}

void Commands::applyToolbarState(const CommandState& state, bool& changed) {
  for (const ActionRow& row : actionRows())
    if (row.toolbarEnabledBy)
      SetEnabledIfChanged(main_.toolbarButton(row.toolbarPosition), state.*row.toolbarEnabledBy,
                          changed);
}

void Commands::pollToolbar() {
  bool changed = false;
  applyToolbarState(commandRules(readActiveWindowState()), changed);
  if (!changed) main_.toolbarPoll().stop();
}

void Commands::updateMenu(MenuId menu) {
  const CommandState state = commandRules(readActiveWindowState());
  for (const ActionRow& row : actionRows())
    if (row.menu == menu && row.menuEnabledBy)
      main_.menuItem(QString::fromLatin1(row.objectName))->setEnabled(state.*row.menuEnabledBy);
}

void Commands::newPage() {
  EditorWindow* window = documents::newPage(main_.windows());
  adoptEditor(*window);
}

void Commands::openBrowser(const QString& address) {
  browser::openBrowser(browser::BrowserServices{main_.windows(), main_.settingsStore()}, address);
}

void Commands::previewInBrowser() {
  browser::showPreview(browser::PreviewServices{
      main_.windows(), main_.dialogs(), main_.settingsStore(),
      [this](platform::ChildWindow& editor) { return files_.save(&editor); },
      [this](platform::ChildWindow& editor) { return files_.saveAs(&editor); },
      [this](platform::ChildWindow& editor) { return files_.upToDate(&editor); },
      [this](const QString& address) { openBrowser(address); }});
  armToolbarPoll();
}

void Commands::onActiveChildChanged() {
  // Also raised when nothing changed for the search (a window added behind, the same window
  // again): handing a page's search to itself and hiding a hidden dialog do nothing.
  EditorWindow* editor = activeEditor();
  if (editor == nullptr) {
    if (lastEditor_) lastEditor_->editor().HideSearch();
    return;
  }
  if (lastEditor_) editor->editor().ContinueSearchFrom(lastEditor_->editor());
  lastEditor_ = editor;
}

void Commands::onActiveEditor(void (*apply)(EditorComponent& editor)) {
  if (EditorWindow* editor = activeEditor()) apply(editor->editor());
}

}  // namespace tagwright::app
