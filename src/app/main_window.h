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
class frmAbout;
}

namespace tagwright::app {

class Commands;
class MdiChildWindows;
class StatusBar1;

// The multiple-document main window: menus, toolbar, status bar, the shared common dialog,
// and the child windows it holds. It restores its placement and view options when it loads
// and writes them back at an orderly shutdown.
class frmMain final : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int kToolbarPollIntervalMs = 1;
  static constexpr double kStatusPanelReserveTwips = 5200;

  frmMain(platform::SettingsStore& settings, platform::Dialogs& dialogs,
          QWidget* parent = nullptr);
  ~frmMain() override;

  MdiChildWindows& Children() { return *children_; }
  QMdiArea* MdiArea() const { return mdiArea_; }
  platform::Dialogs& Dialogs() { return dialogs_; }
  platform::CommonDialog& cdlHTML() { return cdlHTML_; }
  platform::SettingsStore& Settings() { return settings_; }

  // A menu or menu item by its name ("mnuFile", "mnuFile_cmdSave").
  QMenu* Menu(const QString& name) const;
  QAction* MenuItem(const QString& name) const;
  QToolBar* Toolbar1() const { return toolbar1_; }
  // Toolbar entries by one-based index, separators included.
  QAction* ToolbarButton(int index) const;
  const platform::ImageList& ImageList1() const { return imageList1_; }
  StatusBar1* StatusBar() const { return statusBar1_; }
  QTimer& timForm() { return timForm_; }
  // The "Main"/"WindowState" setting as read at load.
  int WindowStateAtLoad() const { return windowStateAtLoad_; }

  // Menu handlers of the shell.
  void mnuView_cmdTB_Click();
  void mnuView_cmdSB_Click();
  void mnuWindow_cmdCascade_Click();
  void mnuWindow_cmdTV_Click();
  void mnuWindow_cmdTH_Click();
  void mnuWindow_cmdAI_Click();
  void mnuFile_cmdExit_Click();
  // File > New and the toolbar's New button: a new untitled page.
  void mnuFile_cmdNew_Click();
  // Save and Save As on a target editor window (the active child when none is given); true
  // when the page was written.
  bool mnuFile_cmdSave_Click(platform::ChildWindow* target = nullptr);
  bool mnuFile_cmdSaveAs_Click(platform::ChildWindow* target = nullptr);

  // Every command of the menus and the toolbar, and the toolbar poll.
  app::Commands& CommandHandlers() { return *commands_; }

  // Rebuilds the Window menu's list of open child windows ("&1 Web Page 1", ...).
  void UpdateWindowList();

  // Help > About: the one About dialog, filled afresh from the registry and shown modeless.
  void mnuHelp_cmdAbout_Click();
  // The About dialog once it exists.
  system::frmAbout* About() const { return about_.get(); }
  // The registry the About command reads; by default the store of the standard files.
  void UseRegistry(platform::Registry& registry) { registry_ = &registry; }

 signals:
  // The shutdown sequence ran to its end: the children are closed and the settings written.
  void shutDown();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void BuildMenus();
  void BuildToolbar();
  void BuildImageList();
  void ConnectCommands();
  void Form_Load();
  void RestorePlacement(float top, float left, float height, float width);
  void ApplyPendingOuterSize();
  void Form_Resize();
  void WriteSettings();

  platform::SettingsStore& settings_;
  platform::Dialogs& dialogs_;
  platform::CommonDialog cdlHTML_;

  QMdiArea* mdiArea_;
  MdiChildWindows* children_;
  QToolBar* toolbar1_ = nullptr;
  QList<QAction*> toolbarButtons_;
  platform::ImageList imageList1_;
  StatusBar1* statusBar1_;
  QMenu* windowMenu_ = nullptr;
  QList<QAction*> windowListActions_;
  QTimer timForm_;
  app::Commands* commands_ = nullptr;
  int windowStateAtLoad_ = 0;
  // The outer size from the settings, applied once the window manager's frame is known.
  std::optional<QSize> pendingOuterSize_;
  std::unique_ptr<platform::Registry> ownRegistry_;
  platform::Registry* registry_ = nullptr;
  std::unique_ptr<system::frmAbout> about_;
};

}  // namespace tagwright::app
