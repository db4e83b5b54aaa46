#include "app/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>

#include "app/child_windows.h"
#include "app/commands.h"
#include "app/settings.h"
#include "app/status_bar.h"
#include "platform/app_info.h"
#include "platform/menus.h"
#include "platform/registry.h"
#include "platform/twips.h"
#include "system/about_dialog.h"
#include "system/registry_reader.h"

namespace tagwright::app {

using platform::PixelsToTwipsX;
using platform::PixelsToTwipsY;
using platform::TwipsToPixelsX;
using platform::TwipsToPixelsY;

namespace {

// ImageList1, in order: the theme icon for each of the eleven pictures.
constexpr const char* kImageThemeNames[] = {
    "document-new", "document-open", "document-save", "document-print", "document-print-preview",
    "edit-find",    "edit-undo",     "edit-redo",     "edit-cut",       "edit-copy",
    "edit-paste"};

struct ToolbarEntry {
  const char* key;  // empty for a separator
  int image;
};

// Toolbar1: index = position + 1.
constexpr ToolbarEntry kToolbarEntries[] = {
    {"New", 1},  {"Open", 2}, {"Save", 3}, {"", 0},     {"Print", 4}, {"Preview", 5}, {"Find", 6},
    {"", 0},     {"Undo", 7}, {"Redo", 8}, {"", 0},     {"Cut", 9},   {"Copy", 10},   {"Paste", 11}};

struct MenuImage {
  int menu;
  int item;
  int image;
};

// The menu item pictures, attached in this order.
constexpr MenuImage kMenuImages[] = {{0, 0, 1}, {0, 1, 2}, {0, 4, 3}, {0, 7, 4},
                                     {1, 0, 7}, {1, 1, 8}, {1, 3, 9}, {1, 4, 10},
                                     {1, 5, 11}, {1, 8, 6}, {2, 3, 5}};

// A window is reachable when this much of its top edge, where the title bar is, lies on a screen.
constexpr int kReachableWidth = 60;
constexpr int kReachableHeight = 20;

bool Reachable(const QRect& frame) {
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
QRect OntoNearestScreen(const QRect& frame) {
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

QString EscapeAmpersands(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

}  // namespace

frmMain::frmMain(platform::SettingsStore& settings, platform::Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent),
      settings_(settings),
      dialogs_(dialogs),
      cdlHTML_(dialogs),
      mdiArea_(new QMdiArea(this)),
      children_(new MdiChildWindows(mdiArea_, this)),
      statusBar1_(new StatusBar1(this)) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowIcon(QIcon(QStringLiteral(":/icons/tagwright.svg")));
  // Toolbar and status bar are shown only through the View menu, so that its checkmarks and
  // the bars' visibility change together.
  setContextMenuPolicy(Qt::NoContextMenu);

  mdiArea_->setObjectName(QStringLiteral("MDIClient"));
  // The application workspace colour of the host.
  mdiArea_->setBackground(palette().brush(QPalette::Dark));
  mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(mdiArea_);
  resize(platform::TwipsToPixels(7560, 5355));

  BuildImageList();
  BuildMenus();
  BuildToolbar();
  setStatusBar(statusBar1_);

  timForm_.setInterval(kToolbarPollIntervalMs);
  commands_ = new app::Commands(*this);
  ConnectCommands();

  Form_Load();
}

frmMain::~frmMain() {
  // The commands follow the child windows; they go first, before the windows are torn down.
  delete commands_;
  commands_ = nullptr;
}

QAction* frmMain::AddItem(QMenu* menu, const char* name, const QString& caption) {
  QAction* action = caption == QLatin1String("-") ? menu->addSeparator() : menu->addAction(caption);
  action->setObjectName(QString::fromLatin1(name));
  return action;
}

void frmMain::BuildMenus() {
  QMenuBar* bar = menuBar();

  QMenu* file = bar->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("mnuFile"));
  connect(AddItem(file, "mnuFile_cmdNew", QStringLiteral("&New")), &QAction::triggered, this,
          &frmMain::mnuFile_cmdNew_Click);
  AddItem(file, "mnuFile_cmdOpen", QStringLiteral("&Open"));
  AddItem(file, "mnuFile_cmdClose", QStringLiteral("&Close"));
  AddItem(file, "mnuFile_Sep1", QStringLiteral("-"));
  AddItem(file, "mnuFile_cmdSave", QStringLiteral("&Save"));
  AddItem(file, "mnuFile_cmdSaveAs", QStringLiteral("Save &As..."));
  AddItem(file, "mnuFile_Sep2", QStringLiteral("-"));
  AddItem(file, "mnuFile_cmdPrint", QStringLiteral("&Print"));
  AddItem(file, "mnuFile_cmdSep3", QStringLiteral("-"));
  QAction* exit = AddItem(file, "mnuFile_cmdExit", QStringLiteral("E&xit"));
  connect(exit, &QAction::triggered, this, &frmMain::mnuFile_cmdExit_Click);

  QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
  edit->setObjectName(QStringLiteral("mnuEdit"));
  AddItem(edit, "mnuEdit_cmdUndo", QStringLiteral("&Undo"));
  AddItem(edit, "mnuEdit_cmdRedo", QStringLiteral("&Redo"));
  AddItem(edit, "mnuEdit_Sep1", QStringLiteral("-"));
  AddItem(edit, "mnuEdit_cmdCut", QStringLiteral("Cu&t"));
  AddItem(edit, "mnuEdit_cmdCopy", QStringLiteral("&Copy"));
  AddItem(edit, "mnuEdit_cmdPaste", QStringLiteral("&Paste"));
  AddItem(edit, "mnuEdit_cmdSelectAll", QStringLiteral("Select &All"));
  AddItem(edit, "mnuEdit_Sep2", QStringLiteral("-"));
  AddItem(edit, "mnuEdit_cmdFind", QStringLiteral("&Find"));
  AddItem(edit, "mnuEdit_cmdFindNext", QStringLiteral("Find &Next"));
  AddItem(edit, "mnuEdit_cmdReplace", QStringLiteral("&Replace"));
  AddItem(edit, "mnuEdit_cmdGoto", QStringLiteral("&Goto"));

  QMenu* view = bar->addMenu(QStringLiteral("&View"));
  view->setObjectName(QStringLiteral("mnuView"));
  QAction* tb = AddItem(view, "mnuView_cmdTB", QStringLiteral("&Toolbar"));
  tb->setCheckable(true);
  tb->setChecked(true);
  connect(tb, &QAction::triggered, this, &frmMain::mnuView_cmdTB_Click);
  QAction* sb = AddItem(view, "mnuView_cmdSB", QStringLiteral("&Statusbar"));
  sb->setCheckable(true);
  sb->setChecked(true);
  connect(sb, &QAction::triggered, this, &frmMain::mnuView_cmdSB_Click);
  AddItem(view, "mnuView_Sep1", QStringLiteral("-"));
  AddItem(view, "mnuView_cmdIB", QStringLiteral("&In Browser"));

  windowMenu_ = bar->addMenu(QStringLiteral("&Window"));
  windowMenu_->setObjectName(QStringLiteral("mnuWindow"));
  connect(AddItem(windowMenu_, "mnuWindow_cmdCascade", QStringLiteral("&Cascade")),
          &QAction::triggered, this, &frmMain::mnuWindow_cmdCascade_Click);
  connect(AddItem(windowMenu_, "mnuWindow_cmdTV", QStringLiteral("Tile &Vertical")),
          &QAction::triggered, this, &frmMain::mnuWindow_cmdTV_Click);
  connect(AddItem(windowMenu_, "mnuWindow_cmdTH", QStringLiteral("Tile &Horizontal")),
          &QAction::triggered, this, &frmMain::mnuWindow_cmdTH_Click);
  connect(AddItem(windowMenu_, "mnuWindow_cmdAI", QStringLiteral("&Arrange Icons")),
          &QAction::triggered, this, &frmMain::mnuWindow_cmdAI_Click);
  connect(windowMenu_, &QMenu::aboutToShow, this, &frmMain::UpdateWindowList);

  QMenu* help = bar->addMenu(QStringLiteral("&Help"));
  help->setObjectName(QStringLiteral("mnuHelp"));
  connect(AddItem(help, "mnuHelp_cmdAbout", QStringLiteral("&About")), &QAction::triggered, this,
          &frmMain::mnuHelp_cmdAbout_Click);
}

void frmMain::BuildImageList() {
  for (const char* name : kImageThemeNames)
    imageList1_.Add(platform::ThemeIcon(QString::fromLatin1(name)));
}

void frmMain::BuildToolbar() {
  // The title is what a screen reader says of it; it shows nowhere else.
  toolbar1_ = new QToolBar(QStringLiteral("Main toolbar"), this);
  toolbar1_->setObjectName(QStringLiteral("Toolbar1"));
  toolbar1_->setAccessibleName(QStringLiteral("Main toolbar"));
  toolbar1_->setMovable(false);
  toolbar1_->setFloatable(false);
  toolbar1_->toggleViewAction()->setVisible(false);
  addToolBar(Qt::TopToolBarArea, toolbar1_);
  for (const ToolbarEntry& entry : kToolbarEntries) {
    const QString key = QString::fromLatin1(entry.key);
    if (key.isEmpty()) {
      toolbarButtons_.append(toolbar1_->addSeparator());
      continue;
    }
    QAction* button = toolbar1_->addAction(imageList1_.Image(entry.image), key);
    button->setObjectName(QStringLiteral("Toolbar1_") + key);
    button->setToolTip(key);
    button->setData(key);
    toolbarButtons_.append(button);
  }
  connect(toolbar1_, &QToolBar::actionTriggered, this, &frmMain::Toolbar1_ButtonClick);
}

QMenu* frmMain::Menu(const QString& name) const { return findChild<QMenu*>(name); }

QAction* frmMain::MenuItem(const QString& name) const {
  for (QAction* action : menuBar()->findChildren<QAction*>(name)) return action;
  return nullptr;
}

QAction* frmMain::ToolbarButton(int index) const {
  return index >= 1 && index <= toolbarButtons_.size() ? toolbarButtons_[index - 1] : nullptr;
}

void frmMain::Form_Load() {
  namespace s = settings;
  setWindowTitle(platform::AppTitleWithVersion());

  QAction* tb = MenuItem(QStringLiteral("mnuView_cmdTB"));
  tb->setChecked(s::ReadBool(settings_, s::kView, s::kToolbar, true));
  toolbar1_->setVisible(tb->isChecked());

  QAction* sb = MenuItem(QStringLiteral("mnuView_cmdSB"));
  sb->setChecked(s::ReadBool(settings_, s::kView, s::kStatusbar, true));
  statusBar1_->setVisible(sb->isChecked());

  windowStateAtLoad_ =
      static_cast<int>(s::ReadNumber(settings_, s::kMain, s::kWindowState, s::kStateNormal));
  if (windowStateAtLoad_ != s::kStateMaximised) {
    const float top = s::ReadNumber(settings_, s::kMain, s::kTop, s::kDefaultTop);
    const float left = s::ReadNumber(settings_, s::kMain, s::kLeft, s::kDefaultLeft);
    const float height = s::ReadNumber(settings_, s::kMain, s::kHeight, s::kDefaultHeight);
    const float width = s::ReadNumber(settings_, s::kMain, s::kWidth, s::kDefaultWidth);
    RestorePlacement(top, left, height, width);
  } else {
    setWindowState(windowState() | Qt::WindowMaximized);
  }

  for (const MenuImage& m : kMenuImages)
    platform::SetMenuBitmap(this, m.menu, m.item, imageList1_, m.image);

  cdlHTML_.CancelError = true;
}

void frmMain::RestorePlacement(float top, float left, float height, float width) {
  // Sizes are outer sizes (frame included); the frame is known only once the window is shown.
  const QSize outer(qMax(1, TwipsToPixelsX(width)), qMax(1, TwipsToPixelsY(height)));
  QRect frame(QPoint(TwipsToPixelsX(left), TwipsToPixelsY(top)), outer);
  if (!Reachable(frame)) frame = OntoNearestScreen(frame);
  move(frame.topLeft());
  resize(frame.size());
  pendingOuterSize_ = frame.size();
}

void frmMain::ApplyPendingOuterSize() {
  if (!pendingOuterSize_ || !isVisible()) return;
  const QSize frameExtra = frameGeometry().size() - geometry().size();
  if (frameExtra.width() <= 0 && frameExtra.height() <= 0) return;  // no frame yet
  const QSize outer = *pendingOuterSize_;
  pendingOuterSize_.reset();
  if (isMaximized() || isMinimized()) return;
  resize(outer - frameExtra);
}

void frmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  ApplyPendingOuterSize();
  Form_Resize();
}

void frmMain::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  ApplyPendingOuterSize();
}

void frmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  ApplyPendingOuterSize();
  Form_Resize();
}

void frmMain::Form_Resize() {
  const double outerWidth = PixelsToTwipsX(frameGeometry().width());
  statusBar1_->SetPanelWidthTwips(1, outerWidth - kStatusPanelReserveTwips);
}

void frmMain::mnuView_cmdTB_Click() {
  // The checkable item has already inverted its checkmark; the visibility flips on its own.
  toolbar1_->setVisible(!toolbar1_->isVisible());
}

void frmMain::mnuView_cmdSB_Click() { statusBar1_->setVisible(!statusBar1_->isVisible()); }

void frmMain::mnuWindow_cmdCascade_Click() { children_->Arrange(platform::ArrangeMode::Cascade); }

void frmMain::mnuWindow_cmdTV_Click() { children_->Arrange(platform::ArrangeMode::TileVertical); }

void frmMain::mnuWindow_cmdTH_Click() {
  children_->Arrange(platform::ArrangeMode::TileHorizontal);
}

void frmMain::mnuWindow_cmdAI_Click() { children_->Arrange(platform::ArrangeMode::ArrangeIcons); }

void frmMain::mnuFile_cmdExit_Click() { close(); }

void frmMain::ConnectCommands() {
  app::Commands* c = commands_;
  const std::pair<const char*, void (app::Commands::*)()> items[] = {
      {"mnuFile_cmdOpen", &app::Commands::mnuFile_cmdOpen_Click},
      {"mnuFile_cmdClose", &app::Commands::mnuFile_cmdClose_Click},
      {"mnuFile_cmdPrint", &app::Commands::mnuFile_cmdPrint_Click},
      {"mnuEdit_cmdUndo", &app::Commands::mnuEdit_cmdUndo_Click},
      {"mnuEdit_cmdRedo", &app::Commands::mnuEdit_cmdRedo_Click},
      {"mnuEdit_cmdCut", &app::Commands::mnuEdit_cmdCut_Click},
      {"mnuEdit_cmdCopy", &app::Commands::mnuEdit_cmdCopy_Click},
      {"mnuEdit_cmdPaste", &app::Commands::mnuEdit_cmdPaste_Click},
      {"mnuEdit_cmdSelectAll", &app::Commands::mnuEdit_cmdSelectAll_Click},
      {"mnuEdit_cmdFind", &app::Commands::mnuEdit_cmdFind_Click},
      {"mnuEdit_cmdFindNext", &app::Commands::mnuEdit_cmdFindNext_Click},
      {"mnuEdit_cmdReplace", &app::Commands::mnuEdit_cmdReplace_Click},
      {"mnuEdit_cmdGoto", &app::Commands::mnuEdit_cmdGoto_Click},
      {"mnuView_cmdIB", &app::Commands::mnuView_cmdIB_Click}};
  for (const auto& [name, handler] : items)
    connect(MenuItem(QString::fromLatin1(name)), &QAction::triggered, c, handler);
  connect(MenuItem(QStringLiteral("mnuFile_cmdSave")), &QAction::triggered, this,
          [this] { mnuFile_cmdSave_Click(); });
  connect(MenuItem(QStringLiteral("mnuFile_cmdSaveAs")), &QAction::triggered, this,
          [this] { mnuFile_cmdSaveAs_Click(); });
  connect(Menu(QStringLiteral("mnuFile")), &QMenu::aboutToShow, c, &app::Commands::mnuFile_Click);
  connect(Menu(QStringLiteral("mnuEdit")), &QMenu::aboutToShow, c, &app::Commands::mnuEdit_Click);
}

bool frmMain::mnuFile_cmdSave_Click(platform::ChildWindow* target) {
  const bool saved = commands_->Files().Save(target ? target : children_->ActiveChild());
  commands_->ArmToolbarPoll();
  return saved;
}

bool frmMain::mnuFile_cmdSaveAs_Click(platform::ChildWindow* target) {
  const bool saved = commands_->Files().SaveAs(target ? target : children_->ActiveChild());
  commands_->ArmToolbarPoll();
  return saved;
}

void frmMain::mnuFile_cmdNew_Click() { commands_->mnuFile_cmdNew_Click(); }

void frmMain::Toolbar1_ButtonClick(QAction* button) {
  commands_->Toolbar1_ButtonClick(button->data().toString());
}

void frmMain::UpdateWindowList() {
  for (QAction* action : windowListActions_) {
    windowMenu_->removeAction(action);
    delete action;
  }
  windowListActions_.clear();
  const QList<platform::ChildWindow*> windows = children_->ChildWindows();
  if (windows.isEmpty()) return;
  windowListActions_.append(windowMenu_->addSeparator());
  const platform::ChildWindow* active = children_->ActiveChild();
  int number = 0;
  for (platform::ChildWindow* window : windows) {
    ++number;
    const QString caption = EscapeAmpersands(window->Widget()->windowTitle());
    const QString text = number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(caption)
                                     : QStringLiteral("%1 %2").arg(number).arg(caption);
    QAction* action = windowMenu_->addAction(text);
    action->setCheckable(true);
    action->setChecked(window == active);
    connect(action, &QAction::triggered, this, [this, window] {
      // The window may have closed while the menu was open.
      if (children_->ChildWindows().contains(window)) children_->Activate(window);
    });
    windowListActions_.append(action);
  }
}

void frmMain::mnuHelp_cmdAbout_Click() {
  if (registry_ == nullptr) {
    ownRegistry_ = platform::RegistryStore::Standard();
    registry_ = ownRegistry_.get();
  }
  if (!about_) about_ = std::make_unique<system::frmAbout>();
  const QString keyPath = QString::fromLatin1(system::frmAbout::kRegisteredKeyPath);
  about_->lblName()->setText(system::modFunctions::ReadRegistryString(
      *registry_, dialogs_, keyPath, QString::fromLatin1(system::frmAbout::kOwnerValue)));
  about_->lblOrg()->setText(system::modFunctions::ReadRegistryString(
      *registry_, dialogs_, keyPath, QString::fromLatin1(system::frmAbout::kOrganizationValue)));
  // No owner: the main window and its children stay usable while it is open.
  about_->ShowModeless();
}

void frmMain::closeEvent(QCloseEvent* event) {
  // Every child first; one refused close prompt keeps the program running and writes nothing.
  if (!children_->CloseAll()) {
    event->ignore();
    return;
  }
  WriteSettings();
  event->accept();
  emit shutDown();
}

void frmMain::WriteSettings() {
  namespace s = settings;
  s::WriteBool(settings_, s::kView, s::kToolbar, MenuItem(QStringLiteral("mnuView_cmdTB"))->isChecked());
  s::WriteBool(settings_, s::kView, s::kStatusbar,
               MenuItem(QStringLiteral("mnuView_cmdSB"))->isChecked());
  const QRect frame = frameGeometry();
  s::WriteNumber(settings_, s::kMain, s::kTop, PixelsToTwipsY(frame.top()));
  s::WriteNumber(settings_, s::kMain, s::kLeft, PixelsToTwipsX(frame.left()));
  s::WriteNumber(settings_, s::kMain, s::kHeight, PixelsToTwipsY(frame.height()));
  s::WriteNumber(settings_, s::kMain, s::kWidth, PixelsToTwipsX(frame.width()));
  const int state = isMinimized()   ? s::kStateMinimised
                    : isMaximized() ? s::kStateMaximised
                                    : s::kStateNormal;
  s::WriteNumber(settings_, s::kMain, s::kWindowState, state);
}

}  // namespace tagwright::app
