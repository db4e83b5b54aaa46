/*
 * Turns the command table into menu and toolbar actions and carries out what they trigger. A
 * triggered action goes through run() to its row's handler, which for editing works on the active
 * editor's component and for files hands over to the file commands. Enabling takes a separate
 * path: readActiveWindowState() takes a snapshot and the shared rules judge it, for a menu as it
 * opens and for the buttons on each poll tick. An editor window has to pass through adoptEditor()
 * before its component's own changes can arm that poll.
 */
#include "app/commands.h"

#include <string_view>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QWidget>

#include <utility>

#include "app/browser_loader.h"
#include "app/child_windows.h"
#include "browser/browser_module.h"
#include "browser/browser_window.h"
#include "browser/preview.h"
#include "documents/editor_journal.h"
#include "documents/editor_window.h"
#include "editor/editor_component.h"
#include "platform/app_info.h"
#include "platform/image_list.h"
#include "platform/registry.h"
#include "system/about_dialog.h"
#include "system/registry_reader.h"

namespace tagwright::app {

using documents::EditorComponent;
using documents::EditorWindow;

namespace {

// Raises the flag but never lowers it, so one flag set to false beforehand gathers the result of a
// whole pass over the buttons.
void setEnabledIfChanged(QAction* action, bool enabled, bool& changed) {
  if (action->isEnabled() == enabled) return;
  action->setEnabled(enabled);
  changed = true;
}

QAction* newSeparator(QObject* parent) {
  auto* separator = new QAction(parent);
  separator->setSeparator(true);
  return separator;
}

}  // namespace

// The callbacks capture this object, and references_ is handed files_, so files_ must stay
// declared before references_ in the class.
Commands::Commands(const CommandServices& services, QObject* parent)
    : QObject(parent),
      services_(services),
      files_(documents::FileCommandServices{
          services.windows, services.commonDialog, services.dialogs,
          [this](const QString& path) { openBrowser(path); },
          [this](EditorWindow& window) { adoptEditor(window); }}),
      references_(services.windows, services.dialogs, files_,
                  [this](const QString& address) { openBrowser(address); }) {
  buildActions();
  toolbarPoll_.setInterval(kToolbarPollIntervalMs);
  connect(&toolbarPoll_, &QTimer::timeout, this, &Commands::pollToolbar);
  connect(&services_.windows, &MdiChildWindows::changed, this, &Commands::armToolbarPoll);
  connect(&services_.windows, &MdiChildWindows::changed, this, &Commands::onActiveChildChanged);
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
          &Commands::armToolbarPoll);
  // The toolbar starts as the empty main window has it.
  armToolbarPoll();
}

Commands::~Commands() = default;

// Walks the table once for the actions, then the toolbar layout, which has an order of its own and
// can only place buttons that already exist.
void Commands::buildActions() {
  for (const CommandRow& row : commandRows()) {
    QAction* item = row.isSeparator() ? newSeparator(this)
                                      : new QAction(QString::fromLatin1(row.caption), this);
    item->setObjectName(QString::fromLatin1(row.objectName));
    if (row.checkable) {
      item->setCheckable(true);
      // Checkable items start checked until the main window applies its settings. setChecked()
      // does not emit triggered, so neither step runs the handler.
      item->setChecked(true);
    }
    QAction* button = nullptr;
    if (row.hasButton()) {
      const QString key = QString::fromLatin1(row.button.key);
      button = new QAction(services_.images.image(row.image), key, this);
      button->setObjectName(QStringLiteral("Toolbar1_") + key);
      button->setToolTip(key);
      button->setData(key);
    }
    // The connection and the entry below both keep the row's address, so the table's rows must
    // outlive this object. Separators are left unconnected and never reach run().
    for (QAction* action : {item, button})
      if (action != nullptr && !row.isSeparator())
        connect(action, &QAction::triggered, this, [this, &row] { run(row); });
    entries_.push_back({&row, item, button});
  }
  for (const ToolbarPlace& place : toolbarLayout()) {
    if (place.isSeparator()) {
      toolbarEntries_.append(newSeparator(this));
      continue;
    }
    // Matches by the text of the key, not by its address. A place whose key belongs to no button
    // adds nothing.
    for (const Entry& entry : entries_)
      if (entry.row->hasButton() && std::string_view(entry.row->button.key) == place.key)
        toolbarEntries_.append(entry.button);
  }
}

// The order is that of the table, because entries_ is filled row by row.
QList<QAction*> Commands::menuItems(MenuId menu) const {
  QList<QAction*> items;
  for (const Entry& entry : entries_)
    if (entry.row->menu == menu) items.append(entry.menuItem);
  return items;
}

// Finds the command by comparing handler pointers and gives null when no row has that handler. The
// main window uses the result for both View toggles without a check, so their rows must stay in
// the table.
QAction* Commands::menuItem(void (Commands::*run)()) const {
  for (const Entry& entry : entries_)
    if (entry.row->run == run) return entry.menuItem;
  return nullptr;
}

// Arms the poll after the handler, since the command may have changed what the buttons depend on.
void Commands::run(const CommandRow& row) {
  (this->*row.run)();
  armToolbarPoll();
}

EditorWindow* Commands::activeEditor() const {
  return documents::asEditor(services_.windows.activeChild());
}

// Without an active child the state stays at its defaults, kind None and nothing possible. For a
// browser only the kind is filled in, so the editing flags remain false.
ActiveWindowState Commands::readActiveWindowState() const {
  ActiveWindowState state;
  platform::ChildWindow* active = services_.windows.activeChild();
  if (active == nullptr) return state;
  if (active->kind() == platform::WindowKind::Browser) {
    state.kind = ActiveWindowState::Kind::Browser;
    return state;
  }
  EditorWindow* editor = documents::asEditor(active);
  // A child that is neither browser nor editor counts as None, so even the AnyWindow rule fails
  // for it.
  if (editor == nullptr) return state;
  state.kind = ActiveWindowState::Kind::Editor;
  const EditorComponent& component = editor->editor();
  state.canUndo = component.CanUndo();
  state.canRedo = component.CanRedo();
  state.canCut = component.CanCut();
  state.canCopy = component.CanCopy();
  state.canPaste = component.CanPaste();
  return state;
}

void Commands::adoptEditor(EditorWindow& window) {
  window.setClosePrompt([this](EditorWindow& closing) {
    // A refused prompt returns before the journal is touched, so the page can still be recovered.
    if (!files_.closePrompt(closing)) return false;
    // Saved, not modified, or No: nothing of the page is to be recovered.
    if (documents::EditorJournal* journal = documents::EditorJournal::of(closing)) journal->discard();
    return true;
  });
  files_.watch(window);
  // A window that already has a journal keeps it. The new one's pointer is not stored here; the
  // close prompt finds it again through of().
  if (!documents::EditorJournal::of(window))
    new documents::EditorJournal(window, services_.journals);
  EditorComponent& component = window.editor();
  connect(&component, &EditorComponent::CommandStateChanged, this, &Commands::armToolbarPoll);
  connect(&component, &EditorComponent::urlDropped, this, &Commands::dropped);
  component.SetReferenceSite(&references_);
  // A load or a save has settled.
  connect(&window.settleTimer(), &QTimer::timeout, this, &Commands::armToolbarPoll);
  armToolbarPoll();
}

// Starting a running QTimer begins its interval again, so a steady stream of events could keep
// putting the tick off. An active poll is therefore left alone.
void Commands::armToolbarPoll() {
  if (!toolbarPoll_.isActive()) toolbarPoll_.start();
}

// Stops only after a pass that changed nothing. When a page first becomes undoable, say, one tick
// enables the Undo button and keeps the poll going; the next finds every button right and stops
// it.
void Commands::pollToolbar() {
  const ActiveWindowState active = readActiveWindowState();
  bool changed = false;
  // Buttons with the Always rule are skipped and keep the enabled state they were created with.
  for (const Entry& entry : entries_)
    if (entry.button != nullptr && entry.row->button.enabledWhen != Rule::Always)
      setEnabledIfChanged(entry.button, ruleHolds(entry.row->button.enabledWhen, active), changed);
  if (!changed) toolbarPoll_.stop();
}

// Reads the state afresh instead of relying on the poll, so the items are right at the moment the
// menu opens.
void Commands::updateMenu(MenuId menu) {
  const ActiveWindowState active = readActiveWindowState();
  for (const Entry& entry : entries_)
    if (entry.row->menu == menu && entry.row->enabledWhen != Rule::Always)
      entry.menuItem->setEnabled(ruleHolds(entry.row->enabledWhen, active));
}

// The new window is adopted here because documents::newPage() is given only the window list and no
// callback to adoptEditor().
void Commands::newPage() {
  EditorWindow* window = documents::newPage(services_.windows);
  adoptEditor(*window);
}

// The poll is armed whether or not the page was written; the result only tells the caller which it
// was.
bool Commands::save(platform::ChildWindow* target) {
  const bool saved = files_.save(target ? target : services_.windows.activeChild());
  armToolbarPoll();
  return saved;
}

bool Commands::saveAs(platform::ChildWindow* target) {
  const bool saved = files_.saveAs(target ? target : services_.windows.activeChild());
  armToolbarPoll();
  return saved;
}

// This is a request, not a forced exit: the main window's close event closes the children first
// and is ignored if one of them refuses.
void Commands::exitProgram() { services_.mainWindow.close(); }

// Takes a plain function pointer, so only lambdas without captures can be passed.
void Commands::onActiveEditor(void (*apply)(EditorComponent& editor)) {
  if (EditorWindow* editor = activeEditor()) apply(editor->editor());
}

void Commands::executeOnActiveEditor(qint32 command) {
  if (EditorWindow* editor = activeEditor()) editor->editor().ExecuteCmd(command);
}

void Commands::undo() {
  onActiveEditor([](EditorComponent& editor) { editor.Undo(); });
}

void Commands::redo() {
  onActiveEditor([](EditorComponent& editor) { editor.Redo(); });
}

void Commands::cut() {
  onActiveEditor([](EditorComponent& editor) { editor.Cut(); });
}

void Commands::copy() {
  onActiveEditor([](EditorComponent& editor) { editor.Copy(); });
}

void Commands::paste() {
  onActiveEditor([](EditorComponent& editor) { editor.Paste(); });
}

void Commands::selectAll() { executeOnActiveEditor(EditorComponent::kCmdSelectAll); }

void Commands::find() { executeOnActiveEditor(EditorComponent::kCmdFind); }

void Commands::findNext() { executeOnActiveEditor(EditorComponent::kCmdFindNext); }

void Commands::replace() { executeOnActiveEditor(EditorComponent::kCmdReplace); }

void Commands::goToLine() { executeOnActiveEditor(EditorComponent::kCmdGoToLine); }

void Commands::toggleToolbar() {
  // The checkable item has already inverted its checkmark; the visibility flips on its own.
  services_.toolbar.setVisible(!services_.toolbar.isVisible());
}

void Commands::toggleStatusBar() {
  services_.statusBar.setVisible(!services_.statusBar.isVisible());
}

void Commands::cascadeWindows() { services_.windows.arrange(platform::ArrangeMode::Cascade); }

void Commands::tileVertically() {
  services_.windows.arrange(platform::ArrangeMode::TileVertical);
}

void Commands::tileHorizontally() {
  services_.windows.arrange(platform::ArrangeMode::TileHorizontal);
}

void Commands::arrangeIcons() { services_.windows.arrange(platform::ArrangeMode::ArrangeIcons); }

// Only the first URL of a batch schedules the opening. With three dropped together, the first
// makes the size 1 and sets the timer, the second and third return early, and the timer then opens
// all three.
void Commands::dropped(const QUrl& url) {
  dropped_.append(url);
  if (dropped_.size() > 1) return;
  QTimer::singleShot(0, this, [this] {
    // The list is emptied before openDropped() runs, so a URL dropped while that call is still
    // busy counts as a first one again and schedules its own opening.
    files_.openDropped(std::exchange(dropped_, {}));
    armToolbarPoll();
  });
}

// The message appears on each failed call, so callers only need to give up quietly on null.
const browser::BrowserModule* Commands::browser() {
  QString error;
  const browser::BrowserModule* module = browserModule(&error);
  if (module == nullptr)
    services_.dialogs.message(platform::MessageRequest{
        QStringLiteral("The browser could not be started: %1").arg(error),
        platform::MessageButtons::OK, platform::MessageIcon::None, platform::appTitle()});
  return module;
}

void Commands::openBrowser(const QString& address) {
  if (const browser::BrowserModule* module = browser())
    module->openBrowser(browser::BrowserServices{services_.windows, services_.settings}, address);
}

void Commands::previewInBrowser() {
  const browser::BrowserModule* module = browser();
  if (module == nullptr) return;
  // The preview gets its file operations as callbacks into this object, which must therefore still
  // exist when they are called.
  module->showPreview(browser::PreviewServices{
      services_.windows, services_.dialogs, services_.settings,
      [this](platform::ChildWindow& editor) { return files_.save(&editor); },
      [this](platform::ChildWindow& editor) { return files_.saveAs(&editor); },
      [this](platform::ChildWindow& editor) { return files_.upToDate(&editor); },
      [](platform::ChildWindow& editor) {
        const EditorWindow* page = documents::asEditor(&editor);
        // A window that is not an editor gives an empty path.
        return page != nullptr ? page->page().filePath() : QString();
      },
      [this](const QString& address) { openBrowser(address); }});
}

void Commands::showAbout() {
  // A registry set through useRegistry() is used as it is and stays the caller's. Otherwise the
  // standard one is made on first use, with ownRegistry_ holding it and registry_ merely pointing
  // to it.
  if (registry_ == nullptr) {
    ownRegistry_ = platform::RegistryStore::standard();
    registry_ = ownRegistry_.get();
  }
  // The dialog is created once and reused, while both texts are read again on every call, so a
  // changed registry value shows the next time.
  if (!about_) about_ = std::make_unique<system::AboutDialog>();
  const QString keyPath = QString::fromLatin1(system::AboutDialog::kRegisteredKeyPath);
  about_->ownerName()->setText(system::ReadRegistryString(
      *registry_, services_.dialogs, keyPath,
      QString::fromLatin1(system::AboutDialog::kOwnerValue)));
  about_->organisation()->setText(system::ReadRegistryString(
      *registry_, services_.dialogs, keyPath,
      QString::fromLatin1(system::AboutDialog::kOrganizationValue)));
  // No owner: the main window and its children stay usable while it is open.
  about_->showModeless();
}

void Commands::onActiveChildChanged() {
  // Also raised when nothing changed for the search (a window added behind, the same window
  // again): handing a page's search to itself and hiding a hidden dialog do nothing.
  EditorWindow* editor = activeEditor();
  if (editor == nullptr) {
    // lastEditor_ is kept on purpose: going from editor A to a browser hides A's search, and
    // turning to editor B afterwards still continues it from A. Once A is destroyed the QPointer
    // reads as null and there is nothing to hand on.
    if (lastEditor_) lastEditor_->editor().HideSearch();
    return;
  }
  // Has to come before the assignment below, which overwrites the editor the search is taken from.
  if (lastEditor_) editor->editor().ContinueSearchFrom(lastEditor_->editor());
  lastEditor_ = editor;
}

}  // namespace tagwright::app
