#pragma once

#include <memory>
#include <vector>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "app/actions.h"
#include "app/command_rules.h"
#include "app/reference_opening.h"
#include "documents/file_commands.h"

class QAction;
class QWidget;

namespace tagwright::browser {
struct BrowserModule;
}

namespace tagwright::documents {
class EditorComponent;
class EditorWindow;
class JournalFolder;
}  // namespace tagwright::documents

namespace tagwright::platform {
class ImageList;
class Registry;
class SettingsStore;
}  // namespace tagwright::platform

namespace tagwright::system {
class AboutDialog;
}

namespace tagwright::app {

class MdiChildWindows;

// What the commands act on. The main window hands it over and shows the commands' actions; the
// commands never reach back into the window.
struct CommandServices {
  MdiChildWindows& windows;
  platform::Dialogs& dialogs;
  platform::CommonDialog& commonDialog;
  platform::SettingsStore& settings;
  // The pictures of the toolbar buttons.
  const platform::ImageList& images;
  // What File > Exit closes, and what View > Toolbar and View > Statusbar show and hide.
  QWidget& mainWindow;
  QWidget& toolbar;
  QWidget& statusBar;
  // Where the editor windows keep their recovery journals.
  std::shared_ptr<documents::JournalFolder> journals;
};

// Every command of the menus and the toolbar: its actions, what it does, and when it is
// enabled. Each row of the command table gets a menu item and, with a button key, a toolbar
// button; both run the row's handler through run(). The window puts the actions in its menus
// and on its toolbar, tells the commands when a menu opens, and keeps the View checkmarks in
// its settings; nothing else passes between them.
//
// The toolbar poll (1 ms) runs only while something that feeds the toolbar may have changed:
// every such event arms it, and a tick that changes no button stops it. An idle program does
// not wake a thousand times a second.
class Commands final : public QObject {
  Q_OBJECT

 public:
  static constexpr int kToolbarPollIntervalMs = 1;

  Commands(const CommandServices& services, QObject* parent = nullptr);
  ~Commands() override;

  // A menu's items, separators included, in menu order.
  QList<QAction*> menuItems(MenuId menu) const;
  // The toolbar's entries, separators included, left to right.
  QList<QAction*> toolbarEntries() const { return toolbarEntries_; }
  // The menu item of the command with this handler (View > Toolbar: &Commands::toggleToolbar).
  QAction* menuItem(void (Commands::*run)()) const;

  // A menu's items as it opens: enabled or not by the rules.
  void updateMenu(MenuId menu);

  QTimer& toolbarPoll() { return toolbarPoll_; }
  void pollToolbar();
  // Something the toolbar follows may have changed: run the poll until it settles.
  void armToolbarPoll();

  documents::FileCommands& fileCommands() { return files_; }

  // The handlers of the command table's rows, one for each command.
  void newPage();
  void open() { files_.open(); }
  void closeWindow() { files_.closeWindow(); }
  void saveActive() { save(); }
  void saveActiveAs() { saveAs(); }
  void print() { files_.print(); }
  void exitProgram();
  void undo();
  void redo();
  void cut();
  void copy();
  void paste();
  void selectAll();
  void find();
  void findNext();
  void replace();
  void goToLine();
  void toggleToolbar();
  void toggleStatusBar();
  void previewInBrowser();
  void cascadeWindows();
  void tileVertically();
  void tileHorizontally();
  void arrangeIcons();
  // Help > About: the one About dialog, filled afresh from the registry and shown modeless.
  void showAbout();

  // Save and Save As on a target editor window (the active child when none is given); true
  // when the page was written.
  bool save(platform::ChildWindow* target = nullptr);
  bool saveAs(platform::ChildWindow* target = nullptr);

  // A file or link dropped onto the main window or an editor window. Those of one drop are
  // opened together once the drop is over (the program that the drag came from waits for its
  // end, and a question must not hold it).
  void dropped(const QUrl& url);

  // A browser window on an address, the active child afterwards.
  void openBrowser(const QString& address);
  // The browser, loaded on first use; null, after saying why, when it cannot be loaded.
  const browser::BrowserModule* browser();
  // Gives a new editor window its close prompt, a watch on its file and a recovery journal,
  // and lets its changes arm the poll.
  void adoptEditor(documents::EditorWindow& window);

  ActiveWindowState readActiveWindowState() const;

  // The About dialog once it exists.
  system::AboutDialog* aboutDialog() const { return about_.get(); }
  // The registry the About command reads; by default the store of the standard files.
  void useRegistry(platform::Registry& registry) { registry_ = &registry; }

 private:
  // A row of the command table with the actions made from it.
  struct Entry {
    const CommandRow* row;
    QAction* menuItem;
    QAction* button;  // nullptr without a toolbar button
  };

  void buildActions();
  void run(const CommandRow& row);
  documents::EditorWindow* activeEditor() const;
  // An Edit command on the active editor window's component; nothing without one.
  void onActiveEditor(void (*apply)(documents::EditorComponent& editor));
  void executeOnActiveEditor(qint32 command);
  void onActiveChildChanged();

  CommandServices services_;
  documents::FileCommands files_;
  ReferenceOpening references_;
  std::vector<Entry> entries_;
  QList<QAction*> toolbarEntries_;
  QTimer toolbarPoll_;
  // The editor window active last, whose search goes on in the next editor window the user
  // turns to.
  QPointer<documents::EditorWindow> lastEditor_;
  std::unique_ptr<platform::Registry> ownRegistry_;
  platform::Registry* registry_ = nullptr;
  std::unique_ptr<system::AboutDialog> about_;
  QList<QUrl> dropped_;
};

}  // namespace tagwright::app
