#include "app/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>

#include "app/actions.h"
#include "app/child_windows.h"
#include "app/commands.h"
#include "app/settings.h"
#include "app/main_status_bar.h"
#include "app/preview_links.h"
#include "documents/pages/journal_folder.h"
#include "platform/app_info.h"
#include "platform/menus.h"
#include "platform/settings_store.h"
#include "platform/twips.h"

namespace tagwright::app {

using platform::pixelsToTwipsX;
using platform::pixelsToTwipsY;
using platform::twipsToPixelsX;
using platform::twipsToPixelsY;

namespace {

// imageList, in order: the theme icon for each of the eleven pictures.
constexpr const char* kImageThemeNames[] = {
    "document-new", "document-open", "document-save", "document-print", "document-print-preview",
    "edit-find",    "edit-undo",     "edit-redo",     "edit-cut",       "edit-copy",
    "edit-paste"};

// A window is reachable when this much of its top edge, where the title bar is, lies on a screen.
constexpr int kReachableWidth = 60;
constexpr int kReachableHeight = 20;

bool reachable(const QRect& frame) {
  const QRect titleStrip(frame.left(), frame.top(), frame.width(), kReachableHeight);
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect overlap = titleStrip.intersected(screen->availableGeometry());
    if (overlap.width() >= qMin(kReachableWidth, frame.width()) &&
        overlap.height() >= qMin(kReachableHeight, frame.height()))
      return true;
  }
  return QGuiApplication::screens().isEmpty();
}

// Moves (and if need be shrinks) a rectangle onto the screen nearest to it.
QRect ontoNearestScreen(const QRect& frame) {
  const QScreen* nearest = nullptr;
  qint64 best = 0;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect area = screen->availableGeometry();
    const QPoint c = frame.center();
    const qint64 dx = c.x() < area.left() ? area.left() - c.x() : qMax(0, c.x() - area.right());
    const qint64 dy = c.y() < area.top() ? area.top() - c.y() : qMax(0, c.y() - area.bottom());
    const qint64 distance = dx * dx + dy * dy;
    if (nearest == nullptr || distance < best) {
      nearest = screen;
      best = distance;
    }
  }
  if (nearest == nullptr) return frame;
  const QRect area = nearest->availableGeometry();
  QRect result(frame.topLeft(), frame.size().boundedTo(area.size()));
  result.moveLeft(qBound(area.left(), result.left(), area.right() + 1 - result.width()));
  result.moveTop(qBound(area.top(), result.top(), area.bottom() + 1 - result.height()));
  return result;
}

QString escapeAmpersands(QString text) {
  return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

MainWindow::MainWindow(platform::SettingsStore& settings, platform::Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent),
      settings_(settings),
      dialogs_(dialogs),
      commonDialog_(dialogs),
      journals_(std::make_shared<documents::JournalFolder>()),
      mdiArea_(new QMdiArea(this)),
      children_(new MdiChildWindows(mdiArea_, this)),
      // The title is what a screen reader says of it; it shows nowhere else.
      toolbar_(new QToolBar(QStringLiteral("Main toolbar"), this)),
      statusBar_(new MainStatusBar(this)) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowIcon(QIcon(QStringLiteral(":/icons/tagwright.svg")));
  // Toolbar and status bar are shown only through the View menu, so that its checkmarks and
  // the bars' visibility change together.
  setContextMenuPolicy(Qt::NoContextMenu);
  setAcceptDrops(true);

  mdiArea_->setObjectName(QStringLiteral("MDIClient"));
  // The application workspace colour of the host.
  mdiArea_->setBackground(palette().brush(QPalette::Dark));
  mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(mdiArea_);
  resize(platform::twipsToPixels(7560, 5355));

  buildImageList();
  commands_ = new Commands(CommandServices{*children_, dialogs_, commonDialog_, settings_,
                                           imageList_, *this, *toolbar_, *statusBar_, journals_},
                           this);
  new PreviewLinks(*children_, this);
  buildMenus();
  buildToolbar();
  setStatusBar(statusBar_);

  load();
}

MainWindow::~MainWindow() {
  // An orderly shutdown has closed every page, each asking first. Pages still open now end
  // with the process in some other way (the session ended it, say): their journals stay.
  journals_->keepJournals();
  // The commands follow the child windows; they go first, before the windows are torn down.
  delete commands_;
  commands_ = nullptr;
}

void MainWindow::buildMenus() {
  QMenuBar* bar = menuBar();
  for (const MenuHeading& heading : menuHeadings()) {
    QMenu* menu = bar->addMenu(QString::fromLatin1(heading.caption));
    menu->setObjectName(QString::fromLatin1(heading.objectName));
    menu->addActions(commands_->menuItems(heading.id));
    // The File and Edit menus compute their items' states as they open.
    if (heading.id == MenuId::File || heading.id == MenuId::Edit)
      connect(menu, &QMenu::aboutToShow, commands_, [this, id = heading.id] {
        commands_->updateMenu(id);
      });
    if (heading.id == MenuId::Window) windowMenu_ = menu;
  }
  connect(windowMenu_, &QMenu::aboutToShow, this, &MainWindow::updateWindowList);
}

void MainWindow::buildImageList() {
  for (const char* name : kImageThemeNames)
    imageList_.add(platform::themeIcon(QString::fromLatin1(name)));
}

void MainWindow::buildToolbar() {
  toolbar_->setObjectName(QStringLiteral("Toolbar1"));
  toolbar_->setAccessibleName(QStringLiteral("Main toolbar"));
  toolbar_->setMovable(false);
  toolbar_->setFloatable(false);
  toolbar_->toggleViewAction()->setVisible(false);
  addToolBar(Qt::TopToolBarArea, toolbar_);
  toolbar_->addActions(commands_->toolbarEntries());
}

QMenu* MainWindow::menu(const QString& name) const { return findChild<QMenu*>(name); }

QAction* MainWindow::menuItem(const QString& name) const {
  for (const QAction* heading : menuBar()->actions())
    for (QAction* item : heading->menu()->actions())
      if (item->objectName() == name) return item;
  return nullptr;
}

QAction* MainWindow::toolbarButton(int index) const {
  return toolbar_->actions().value(index - 1, nullptr);
}

void MainWindow::load() {
  setWindowTitle(platform::appTitleWithVersion());

  QAction* toolbarItem = commands_->menuItem(&Commands::toggleToolbar);
  toolbarItem->setChecked(settings::readBool(settings_, settings::kView, settings::kToolbar, true));
  toolbar_->setVisible(toolbarItem->isChecked());

  QAction* statusBarItem = commands_->menuItem(&Commands::toggleStatusBar);
  statusBarItem->setChecked(
      settings::readBool(settings_, settings::kView, settings::kStatusbar, true));
  statusBar_->setVisible(statusBarItem->isChecked());

  windowStateAtLoad_ =
      static_cast<int>(settings::readNumber(settings_, settings::kMain, settings::kWindowState,
                                            settings::kStateNormal));
  if (windowStateAtLoad_ != settings::kStateMaximised) {
    const float top =
        settings::readNumber(settings_, settings::kMain, settings::kTop, settings::kDefaultTop);
    const float left =
        settings::readNumber(settings_, settings::kMain, settings::kLeft, settings::kDefaultLeft);
    const float height = settings::readNumber(settings_, settings::kMain, settings::kHeight,
                                              settings::kDefaultHeight);
    const float width =
        settings::readNumber(settings_, settings::kMain, settings::kWidth, settings::kDefaultWidth);
    restorePlacement(top, left, height, width);
  } else {
    setWindowState(windowState() | Qt::WindowMaximized);
  }

  // The pictures go by position, menu by menu, as the host's menus take them.
  for (const MenuHeading& heading : menuHeadings()) {
    int position = 0;
    for (const CommandRow& row : commandRows()) {
      if (row.menu != heading.id) continue;
      if (row.image != 0)
        platform::setMenuBitmap(this, static_cast<int>(heading.id), position, imageList_,
                                row.image);
      ++position;
    }
  }

  commonDialog_.setCancelIsError(true);
}

void MainWindow::restorePlacement(float top, float left, float height, float width) {
  // Sizes are outer sizes (frame included); the frame is known only once the window is shown.
  // No smaller than the window can be: a smaller size (a negative one, say) is not one it ever
  // had, and asked of the window system it moves the window off its place.
  const QSize outer =
      QSize(twipsToPixelsX(width), twipsToPixelsY(height)).expandedTo(minimumSizeHint());
  QRect frame(QPoint(twipsToPixelsX(left), twipsToPixelsY(top)), outer);
  if (!reachable(frame)) frame = ontoNearestScreen(frame);
  move(frame.topLeft());
  resize(frame.size());
  pendingOuterSize_ = frame.size();
}

void MainWindow::applyPendingOuterSize() {
  if (!pendingOuterSize_ || !isVisible()) return;
  const QSize frameExtra = frameGeometry().size() - geometry().size();
  if (frameExtra.width() <= 0 && frameExtra.height() <= 0) return;  // no frame yet
  const QSize outer = *pendingOuterSize_;
  pendingOuterSize_.reset();
  if (isMaximized() || isMinimized()) return;
  // A stored size smaller than the frame itself (a hand-edited or negative value) would ask
  // for a client of no size, which the window system answers by moving the window off its
  // place; the smallest the window can be is what it gets.
  const QSize client = (outer - frameExtra).expandedTo(minimumSizeHint()).expandedTo(QSize(1, 1));
  resize(client);
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  applyPendingOuterSize();
  placeControls();
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  applyPendingOuterSize();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  applyPendingOuterSize();
  placeControls();
}

void MainWindow::placeControls() {
  const double outerWidth = pixelsToTwipsX(frameGeometry().width());
  statusBar_->setPanelWidthTwips(1, outerWidth - kStatusPanelReserveTwips);
}

void MainWindow::updateWindowList() {
  for (QAction* action : windowListActions_) {
    windowMenu_->removeAction(action);
    delete action;
  }
  windowListActions_.clear();
  const QList<platform::ChildWindow*> windows = children_->childWindows();
  if (windows.isEmpty()) return;
  windowListActions_.append(windowMenu_->addSeparator());
  const platform::ChildWindow* active = children_->activeChild();
  int number = 0;
  for (platform::ChildWindow* window : windows) {
    ++number;
    const QString caption = escapeAmpersands(window->widget()->windowTitle());
    const QString text = number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(caption)
                                     : QStringLiteral("%1 %2").arg(number).arg(caption);
    QAction* action = windowMenu_->addAction(text);
    action->setCheckable(true);
    action->setChecked(window == active);
    connect(action, &QAction::triggered, this, [this, window] {
      // The window may have closed while the menu was open.
      if (children_->childWindows().contains(window)) children_->activate(window);
    });
    windowListActions_.append(action);
  }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  if (!event->mimeData()->hasUrls()) return;
  event->acceptProposedAction();
  for (const QUrl& url : event->mimeData()->urls()) commands_->dropped(url);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Every child first; one refused close prompt keeps the program running and writes nothing.
  if (!children_->closeAll()) {
    event->ignore();
    return;
  }
  writeSettings();
  event->accept();
  emit shutDown();
}

void MainWindow::writeSettings() {
  const QRect frame = frameGeometry();
  const int state = isMinimized()   ? settings::kStateMinimised
                    : isMaximized() ? settings::kStateMaximised
                                    : settings::kStateNormal;
  // In one go: the store writes its file once, however large it is.
  settings_.saveSettings(
      platform::appTitle(),
      {settings::boolSetting(settings::kView, settings::kToolbar,
                             commands_->menuItem(&Commands::toggleToolbar)->isChecked()),
       settings::boolSetting(settings::kView, settings::kStatusbar,
                             commands_->menuItem(&Commands::toggleStatusBar)->isChecked()),
       settings::numberSetting(settings::kMain, settings::kTop, pixelsToTwipsY(frame.top())),
       settings::numberSetting(settings::kMain, settings::kLeft, pixelsToTwipsX(frame.left())),
       settings::numberSetting(settings::kMain, settings::kHeight, pixelsToTwipsY(frame.height())),
       settings::numberSetting(settings::kMain, settings::kWidth, pixelsToTwipsX(frame.width())),
       settings::numberSetting(settings::kMain, settings::kWindowState, state)});
}

}  // namespace tagwright::app
