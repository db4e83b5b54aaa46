#pragma once

#include <optional>

#include <QList>
#include <QMainWindow>

#include "platform/dialogs.h"
#include "platform/image_list.h"

class QAction;
class QMdiArea;
class QMenu;
class QToolBar;

namespace tagwright::documents {
class JournalFolder;
}

namespace tagwright::platform {
class SettingsStore;
}

namespace tagwright::app {

class Commands;
class MdiChildWindows;
class MainStatusBar;

// The multiple-document main window: menus, toolbar, status bar, the shared common dialog,
// and the child windows it holds. It restores its placement and view options when it loads
// and writes them back at an orderly shutdown. Its menus and toolbar show the actions of its
// commands, which do what the user asks of them.
class MainWindow final : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr double kStatusPanelReserveTwips = 5200;

  MainWindow(platform::SettingsStore& settings, platform::Dialogs& dialogs,
             QWidget* parent = nullptr);
  ~MainWindow() override;

  MdiChildWindows& windows() { return *children_; }
  QMdiArea* mdiArea() const { return mdiArea_; }
  platform::Dialogs& dialogs() { return dialogs_; }
  platform::CommonDialog& commonDialog() { return commonDialog_; }
  // Where the editor windows keep their recovery journals.
  const std::shared_ptr<documents::JournalFolder>& journals() const { return journals_; }

  // A menu or menu item as shown, by its name ("mnuFile", "mnuFile_cmdSave"), for whoever
  // goes by the names; the program itself holds its actions.
  QMenu* menu(const QString& name) const;
  QAction* menuItem(const QString& name) const;
  QToolBar* toolbar() const { return toolbar_; }
  // Toolbar entries as shown, by one-based index, separators included.
  QAction* toolbarButton(int index) const;
  const platform::ImageList& imageList() const { return imageList_; }
  MainStatusBar* mainStatusBar() const { return statusBar_; }
  // The "Main"/"WindowState" setting as read at load.
  int windowStateAtLoad() const { return windowStateAtLoad_; }

  // Every command of the menus and the toolbar, and the toolbar poll.
  Commands& commands() { return *commands_; }

  // Rebuilds the Window menu's list of open child windows ("&1 Web Page 1", ...).
  void updateWindowList();

 signals:
  // The shutdown sequence ran to its end: the children are closed and the settings written.
  void shutDown();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Files dropped from a file manager open as File > Open opens them.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void buildMenus();
  void buildToolbar();
  void buildImageList();
  void load();
  void restorePlacement(float top, float left, float height, float width);
  void applyPendingOuterSize();
  void placeControls();
  void writeSettings();

  platform::SettingsStore& settings_;
  platform::Dialogs& dialogs_;
  platform::CommonDialog commonDialog_;
  std::shared_ptr<documents::JournalFolder> journals_;

  QMdiArea* mdiArea_;
  MdiChildWindows* children_;
  QToolBar* toolbar_;
  platform::ImageList imageList_;
  MainStatusBar* statusBar_;
  Commands* commands_ = nullptr;
  QMenu* windowMenu_ = nullptr;
  QList<QAction*> windowListActions_;
  int windowStateAtLoad_ = 0;
  // The outer size from the settings, applied once the window manager's frame is known.
  std::optional<QSize> pendingOuterSize_;
};

}  // namespace tagwright::app
