#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QMainWindow>
#include <QTimer>

#include "platform/dialogs.h"
#include "platform/image_list.h"

class QAction;
class QMdiArea;
class QMenu;
class QToolBar;

namespace tagwright::platform {
class ChildWindow;
class Registry;
class SettingsStore;
}  // namespace tagwright::platform

namespace tagwright::system {
class AboutDialog;
}

namespace tagwright::app {

class Commands;
class MdiChildWindows;
class MainStatusBar;

// The multiple-document main window: menus, toolbar, status bar, the shared common dialog,
// and the child windows it holds. It restores its placement and view options when it loads
// and writes them back at an orderly shutdown.
class MainWindow final : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int kToolbarPollIntervalMs = 1;
  static constexpr double kStatusPanelReserveTwips = 5200;

  MainWindow(platform::SettingsStore& settings, platform::Dialogs& dialogs,
          QWidget* parent = nullptr);
  ~MainWindow() override;

  MdiChildWindows& windows() { return *children_; }
  QMdiArea* mdiArea() const { return mdiArea_; }
  platform::Dialogs& dialogs() { return dialogs_; }
  platform::CommonDialog& commonDialog() { return commonDialog_; }
  platform::SettingsStore& settingsStore() { return settings_; }

  // A menu or menu item by its name ("mnuFile", "mnuFile_cmdSave").
  QMenu* menu(const QString& name) const;
  QAction* menuItem(const QString& name) const;
  QToolBar* toolbar() const { return toolbar_; }
  // Toolbar entries by one-based index, separators included.
  QAction* toolbarButton(int index) const;
  const platform::ImageList& imageList() const { return imageList_; }
  MainStatusBar* mainStatusBar() const { return statusBar_; }
  QTimer& toolbarPoll() { return toolbarPoll_; }
  // The "Main"/"WindowState" setting as read at load.
  int windowStateAtLoad() const { return windowStateAtLoad_; }

  // Menu handlers of the shell.
  void toggleToolbar();
  void toggleStatusBar();
  void cascadeWindows();
  void tileVertically();
  void tileHorizontally();
  void arrangeIcons();
  void exitProgram();
  // File > New and the toolbar's New button: a new untitled page.
  void newPage();
  // Save and Save As on a target editor window (the active child when none is given); true
  // when the page was written.
  bool save(platform::ChildWindow* target = nullptr);
  bool saveAs(platform::ChildWindow* target = nullptr);

  // Every command of the menus and the toolbar, and the toolbar poll.
  app::Commands& commandHandlers() { return *commands_; }

  // Rebuilds the Window menu's list of open child windows ("&1 Web Page 1", ...).
  void updateWindowList();

  // Help > About: the one About dialog, filled afresh from the registry and shown modeless.
  void showAbout();
  // The About dialog once it exists.
  system::AboutDialog* aboutDialog() const { return about_.get(); }
  // The registry the About command reads; by default the store of the standard files.
  void useRegistry(platform::Registry& registry) { registry_ = &registry; }

 signals:
  // The shutdown sequence ran to its end: the children are closed and the settings written.
  void shutDown();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void buildMenus();
  void buildToolbar();
  void buildImageList();
  void connectCommands();
  void load();
  void restorePlacement(float top, float left, float height, float width);
  void applyPendingOuterSize();
  void placeControls();
  void writeSettings();

  platform::SettingsStore& settings_;
  platform::Dialogs& dialogs_;
  platform::CommonDialog commonDialog_;

  QMdiArea* mdiArea_;
  MdiChildWindows* children_;
  QToolBar* toolbar_ = nullptr;
  QList<QAction*> toolbarButtons_;
  platform::ImageList imageList_;
  MainStatusBar* statusBar_;
  QMenu* windowMenu_ = nullptr;
  QList<QAction*> windowListActions_;
  QTimer toolbarPoll_;
  app::Commands* commands_ = nullptr;
  int windowStateAtLoad_ = 0;
  // The outer size from the settings, applied once the window manager's frame is known.
  std::optional<QSize> pendingOuterSize_;
  std::unique_ptr<platform::Registry> ownRegistry_;
  platform::Registry* registry_ = nullptr;
  std::unique_ptr<system::AboutDialog> about_;
};

}  // namespace tagwright::app
