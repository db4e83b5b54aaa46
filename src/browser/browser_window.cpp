#include "browser/browser_window.h"

#include <QAction>
#include <QComboBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QToolBar>
#include <QWebEngineNewWindowRequest>

#include <array>

#include "browser/browser_component.h"
#include "platform/twips.h"

namespace tagwright::browser {
namespace {

struct ButtonDesign {
  const char* key;
  const char* themeIcon;
  const char* bundledIcon;
};

// Button order is image order: button n shows image n.
constexpr std::array<ButtonDesign, 6> kButtons = {{
    {"Back", "go-previous", ":/icons/browser-back.svg"},
    {"Forward", "go-next", ":/icons/browser-forward.svg"},
    {"Stop", "process-stop", ":/icons/browser-stop.svg"},
    {"Refresh", "view-refresh", ":/icons/browser-refresh.svg"},
    {"Home", "go-home", ":/icons/browser-home.svg"},
    {"Search", "system-search", ":/icons/browser-search.svg"},
}};

// Steps 1 to 3 of opening a window: shown, its one list entry and its address text set.
frmBrowser* NewBrowserWindow(const BrowserServices& services, const QString& address) {
  auto* window = new frmBrowser(services);
  window->Form_Load();
  window->cboAddress()->addItem(address);
  window->cboAddress()->setEditText(address);
  return window;
}

}  // namespace

frmBrowser::frmBrowser(const BrowserServices& services, QWidget* parent)
    : QWidget(parent), services_(services) {
  setWindowIcon(QIcon(QStringLiteral(":/icons/browser.svg")));
  setWindowTitle(QString());
  resize(platform::TwipsToPixels(kDesignWidth, kDesignHeight));

  BuildImageList();
  BuildToolBar();

  picAddress_ = new QWidget(this);
  picAddress_->setObjectName(QStringLiteral("picAddress"));
  Place(picAddress_, 0, kAddressPanelTop, kDesignWidth, kAddressPanelHeight);

  lblAddress_ = new QLabel(QStringLiteral("&Address:"), picAddress_);
  lblAddress_->setObjectName(QStringLiteral("lblAddress"));
  Place(lblAddress_, kLabelLeft, kLabelTop, kLabelWidth, kLabelHeight);

  cboAddress_ = new QComboBox(picAddress_);
  cboAddress_->setObjectName(QStringLiteral("cboAddress"));
  // Read as "Address" through its label (below); on Linux the name of an editable box is its text.
  cboAddress_->setAccessibleName(QStringLiteral("Address"));
  cboAddress_->setEditable(true);
  // Typed addresses never join the list, and nothing completes what the user types.
  cboAddress_->setInsertPolicy(QComboBox::NoInsert);
  cboAddress_->setCompleter(nullptr);
  cboAddress_->installEventFilter(this);
  lblAddress_->setBuddy(cboAddress_);
  PlaceAddressBox();
  connect(cboAddress_, &QComboBox::activated, this, [this] { cboAddress_Click(); });

  brwWebBrowser_ = new BrowserComponent(services_.settings, this);
  brwWebBrowser_->setObjectName(QStringLiteral("brwWebBrowser"));
  brwWebBrowser_->setAccessibleName(QStringLiteral("Page"));
  Place(brwWebBrowser_, kBrowserLeft, kBrowserTop, kBrowserWidth, kBrowserHeight);
  connect(brwWebBrowser_, &BrowserComponent::DownloadComplete, this,
          &frmBrowser::brwWebBrowser_DownloadComplete);
  connect(brwWebBrowser_, &BrowserComponent::NewWindowRequested, this,
          &frmBrowser::brwWebBrowser_NewWindow);

  timTimer_.setInterval(kPollIntervalMs);
  connect(&timTimer_, &QTimer::timeout, this, &frmBrowser::timTimer_Timer);
  BuildKeys();

  setFocusProxy(cboAddress_);
}

frmBrowser::~frmBrowser() { timTimer_.stop(); }

QSize frmBrowser::sizeHint() const {
  // The main window sizes a new child window from this: the designed client area.
  return platform::TwipsToPixels(kDesignWidth, kDesignHeight);
}

QString frmBrowser::Identity() const { return cboAddress_->currentText(); }

QAction* frmBrowser::ToolbarButton(int index) const {
  return index >= 1 && index <= buttons_.size() ? buttons_[index - 1] : nullptr;
}

void frmBrowser::BuildImageList() {
  for (const ButtonDesign& design : kButtons) {
    imlIcons_.Add(platform::ThemeIcon(QString::fromLatin1(design.themeIcon),
                                      QString::fromLatin1(design.bundledIcon)));
  }
}

void frmBrowser::BuildToolBar() {
  tbToolBar_ = new QToolBar(QStringLiteral("Browser toolbar"), this);
  tbToolBar_->setObjectName(QStringLiteral("tbToolBar"));
  tbToolBar_->setAccessibleName(QStringLiteral("Browser toolbar"));
  tbToolBar_->setMovable(false);
  tbToolBar_->setFloatable(false);
  tbToolBar_->setIconSize(QSize(kImageSize, kImageSize));
  tbToolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  for (int i = 0; i < static_cast<int>(kButtons.size()); ++i) {
    const QString key = QString::fromLatin1(kButtons[i].key);
    QAction* button = tbToolBar_->addAction(imlIcons_.Image(i + 1), key);
    button->setObjectName(key);
    button->setData(key);
    button->setToolTip(key);
    buttons_.append(button);
  }
  Place(tbToolBar_, 0, 0, kDesignWidth, kToolBarHeight);
  connect(tbToolBar_, &QToolBar::actionTriggered, this,
          [this](QAction* button) { tbToolBar_ButtonClick(button->data().toString()); });
  // Tab reaches the buttons, as it reaches the address box and the page.
  for (QAction* button : buttons_)
    if (QWidget* widget = tbToolBar_->widgetForAction(button)) widget->setFocusPolicy(Qt::TabFocus);
}

void frmBrowser::BuildKeys() {
  // The keys of every browser, for this window and what is in it; each does what its button
  // does. The main window's menus keep having none.
  const struct {
    QKeySequence keys;
    const char* button;
  } keys[] = {
      {QKeySequence(Qt::ALT | Qt::Key_Left), "Back"},
      {QKeySequence(Qt::ALT | Qt::Key_Right), "Forward"},
      {QKeySequence(Qt::Key_F5), "Refresh"},
      {QKeySequence(Qt::CTRL | Qt::Key_R), "Refresh"},
      {QKeySequence(Qt::ALT | Qt::Key_Home), "Home"},
      {QKeySequence(Qt::Key_Escape), "Stop"},
  };
  for (const auto& key : keys) {
    auto* shortcut = new QShortcut(key.keys, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    const QString button = QString::fromLatin1(key.button);
    connect(shortcut, &QShortcut::activated, this, [this, button] { tbToolBar_ButtonClick(button); });
    // Escape stops a load; otherwise it is the page's, or the address box's.
    if (button == QLatin1String("Stop")) {
      shortcut->setEnabled(false);
      connect(brwWebBrowser_, &QWebEngineView::loadStarted, shortcut,
              [shortcut] { shortcut->setEnabled(true); });
      connect(brwWebBrowser_, &BrowserComponent::DownloadComplete, shortcut,
              [shortcut] { shortcut->setEnabled(false); });
    }
  }
}

void frmBrowser::Place(QWidget* control, double left, double top, double width, double height) {
  control->setGeometry(platform::TwipsToPixelsRect(left, top, width, height));
}

void frmBrowser::PlaceAddressBox() {
  Place(cboAddress_, addressLeft_, addressTop_, addressWidth_, kAddressHeight);
}

void frmBrowser::Form_Load() {
  if (loaded_) return;
  loaded_ = true;
  services_.children.Add(this);  // shows the window; it becomes the active child
  tbToolBar_->update();
  Form_Resize();
  addressLeft_ = kAddressLoadedLeft;
  addressTop_ = kLabelTop + kLabelHeight + kAddressGapBelowLabel;
  PlaceAddressBox();
}

void frmBrowser::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The toolbar and the address panel are docked at the top: they span the whole width.
  const int width = this->width();
  tbToolBar_->setGeometry(0, 0, width, platform::TwipsToPixelsY(kToolBarHeight));
  picAddress_->setGeometry(0, platform::TwipsToPixelsY(kAddressPanelTop), width,
                           platform::TwipsToPixelsY(kAddressPanelHeight));
  Form_Resize();
}

void frmBrowser::Form_Resize() {
  const double innerWidth = platform::PixelsToTwipsX(width());
  const double innerHeight = platform::PixelsToTwipsY(height());
  // A minimised or very small window would give negative sizes: those keep their value.
  const double addressWidth = innerWidth - kSideMargins;
  if (addressWidth >= 0) {
    addressWidth_ = addressWidth;
    PlaceAddressBox();
  }
  const double browserWidth = innerWidth - kSideMargins;
  if (browserWidth >= 0) brwWebBrowser_->SetWidth(browserWidth);
  const double browserHeight =
      innerHeight - (kAddressPanelTop + kAddressPanelHeight) - kBottomMargin;
  if (browserHeight >= 0) brwWebBrowser_->SetHeight(browserHeight);
}

void frmBrowser::tbToolBar_ButtonClick(const QString& key) {
  timTimer_.start();
  // Each operation may fail (no history, no page); that is not shown.
  if (key == QLatin1String("Back")) {
    brwWebBrowser_->GoBack();
  } else if (key == QLatin1String("Forward")) {
    brwWebBrowser_->GoForward();
  } else if (key == QLatin1String("Refresh")) {
    brwWebBrowser_->Refresh();
  } else if (key == QLatin1String("Home")) {
    brwWebBrowser_->GoHome();
  } else if (key == QLatin1String("Search")) {
    brwWebBrowser_->GoSearch();
  } else if (key == QLatin1String("Stop")) {
    timTimer_.stop();
    brwWebBrowser_->Stop();
    setWindowTitle(brwWebBrowser_->LocationName());
  }
}

void frmBrowser::cboAddress_Click() {
  timTimer_.start();
  brwWebBrowser_->Navigate(cboAddress_->currentText());
}

bool frmBrowser::eventFilter(QObject* watched, QEvent* event) {
  // Enter in the address box goes to the address; every other key only edits the box.
  if (watched == cboAddress_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) cboAddress_Click();
  }
  // The box itself still handles every key.
  return QWidget::eventFilter(watched, event);
}

void frmBrowser::timTimer_Timer() {
  if (brwWebBrowser_->Busy()) {
    setWindowTitle(QString::fromLatin1(kWorkingCaption));
    return;
  }
  timTimer_.stop();
  setWindowTitle(brwWebBrowser_->LocationName());
}

void frmBrowser::brwWebBrowser_DownloadComplete() {
  setWindowTitle(brwWebBrowser_->LocationName());
}

void frmBrowser::brwWebBrowser_NewWindow(QWebEngineNewWindowRequest& request) {
  // A window that a page opens is like one the program opens on that page's address, except
  // that the page it shows is the one the engine made for the request (it keeps its opener).
  frmBrowser* window = NewBrowserWindow(services_, AddressFromUrl(request.requestedUrl()));
  request.openIn(window->brwWebBrowser().page());
}

frmBrowser* OpenBrowser(const BrowserServices& services, const QString& address) {
  frmBrowser* window = NewBrowserWindow(services, address);
  window->brwWebBrowser().Navigate(address);
  return window;
}

}  // namespace tagwright::browser
