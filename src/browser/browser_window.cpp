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
#include "browser/local_pages.h"
#include "browser/url_drops.h"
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
BrowserWindow* newBrowserWindow(const BrowserServices& services, const QString& address) {
  auto* window = new BrowserWindow(services);
  window->showAsChild();
  window->addressBox()->addItem(address);
  window->addressBox()->setEditText(address);
  return window;
}

}  // namespace

BrowserWindow::BrowserWindow(const BrowserServices& services, QWidget* parent)
    : QWidget(parent), services_(services) {
  setWindowIcon(QIcon(QStringLiteral(":/icons/browser.svg")));
  setWindowTitle(QString());
  resize(platform::twipsToPixels(kDesignWidth, kDesignHeight));

  buildImageList();
  buildToolBar();

  addressPanel_ = new QWidget(this);
  addressPanel_->setObjectName(QStringLiteral("picAddress"));
  place(addressPanel_, 0, kAddressPanelTop, kDesignWidth, kAddressPanelHeight);

  addressLabel_ = new QLabel(QStringLiteral("&Address:"), addressPanel_);
  addressLabel_->setObjectName(QStringLiteral("lblAddress"));
  place(addressLabel_, kLabelLeft, kLabelTop, kLabelWidth, kLabelHeight);

  addressBox_ = new QComboBox(addressPanel_);
  addressBox_->setObjectName(QStringLiteral("cboAddress"));
  // Read as "Address" through its label (below); on Linux the name of an editable box is its text.
  addressBox_->setAccessibleName(QStringLiteral("Address"));
  addressBox_->setEditable(true);
  // Typed addresses never join the list, and nothing completes what the user types.
  addressBox_->setInsertPolicy(QComboBox::NoInsert);
  addressBox_->setCompleter(nullptr);
  addressBox_->installEventFilter(this);
  addressLabel_->setBuddy(addressBox_);
  placeAddressBox();
  connect(addressBox_, &QComboBox::activated, this, [this] { navigateToAddress(); });

  webView_ = new BrowserComponent(services_.settings, this);
  webView_->setObjectName(QStringLiteral("brwWebBrowser"));
  place(webView_, kBrowserLeft, kBrowserTop, kBrowserWidth, kBrowserHeight);
  connect(webView_, &BrowserComponent::DownloadComplete, this,
          &BrowserWindow::onDownloadComplete);
  connect(webView_, &BrowserComponent::NewWindowRequested, this,
          &BrowserWindow::onNewWindow);

  // A file or a link dropped onto the address box is what the user goes to.
  new UrlDrops(addressBox_->lineEdit(), [this](const QUrl& url) {
    addressBox_->setEditText(addressFromUrl(url));
    navigateToAddress();
  });

  busyPoll_.setInterval(kPollIntervalMs);
  connect(&busyPoll_, &QTimer::timeout, this, &BrowserWindow::pollBusy);
  buildKeys();

  setFocusProxy(addressBox_);
}

BrowserWindow::~BrowserWindow() { busyPoll_.stop(); }

QSize BrowserWindow::sizeHint() const {
  // The main window sizes a new child window from this: the designed client area.
  return platform::twipsToPixels(kDesignWidth, kDesignHeight);
}

QString BrowserWindow::identity() const { return addressBox_->currentText(); }

QAction* BrowserWindow::toolbarButton(int index) const {
  return index >= 1 && index <= buttons_.size() ? buttons_[index - 1] : nullptr;
}

void BrowserWindow::buildImageList() {
  for (const ButtonDesign& design : kButtons) {
    icons_.add(platform::themeIcon(QString::fromLatin1(design.themeIcon),
                                      QString::fromLatin1(design.bundledIcon)));
  }
}

void BrowserWindow::buildToolBar() {
  toolBar_ = new QToolBar(QStringLiteral("Browser toolbar"), this);
  toolBar_->setObjectName(QStringLiteral("tbToolBar"));
  toolBar_->setAccessibleName(QStringLiteral("Browser toolbar"));
  toolBar_->setMovable(false);
  toolBar_->setFloatable(false);
  toolBar_->setIconSize(QSize(kImageSize, kImageSize));
  toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  for (int i = 0; i < static_cast<int>(kButtons.size()); ++i) {
    const QString key = QString::fromLatin1(kButtons[i].key);
    QAction* button = toolBar_->addAction(icons_.image(i + 1), key);
    button->setObjectName(key);
    button->setData(key);
    button->setToolTip(key);
    buttons_.append(button);
  }
  place(toolBar_, 0, 0, kDesignWidth, kToolBarHeight);
  connect(toolBar_, &QToolBar::actionTriggered, this,
          [this](QAction* button) { onToolbarAction(button->data().toString()); });
  // Tab reaches the buttons, as it reaches the address box and the page.
  for (QAction* button : buttons_)
    if (QWidget* widget = toolBar_->widgetForAction(button)) widget->setFocusPolicy(Qt::TabFocus);
}

void BrowserWindow::buildKeys() {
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
    connect(shortcut, &QShortcut::activated, this, [this, button] { onToolbarAction(button); });
    // Escape stops a load; otherwise it is the page's, or the address box's.
    if (button == QLatin1String("Stop")) {
      shortcut->setEnabled(false);
      // From the request on, as the window shows it busy; a page's own loads from their start.
      connect(webView_, &BrowserComponent::LoadRequested, shortcut,
              [shortcut] { shortcut->setEnabled(true); });
      connect(webView_, &BrowserComponent::LoadStarted, shortcut,
              [shortcut] { shortcut->setEnabled(true); });
      connect(webView_, &BrowserComponent::DownloadComplete, shortcut,
              [shortcut] { shortcut->setEnabled(false); });
    }
  }
}

void BrowserWindow::place(QWidget* control, double left, double top, double width, double height) {
  control->setGeometry(platform::twipsToPixelsRect(left, top, width, height));
}

void BrowserWindow::placeAddressBox() {
  place(addressBox_, addressLeft_, addressTop_, addressWidth_, kAddressHeight);
}

void BrowserWindow::showAsChild() {
  if (loaded_) return;
  loaded_ = true;
  services_.children.add(this);  // shows the window; it becomes the active child
  toolBar_->update();
  placeControls();
  addressLeft_ = kAddressLoadedLeft;
  addressTop_ = kLabelTop + kLabelHeight + kAddressGapBelowLabel;
  placeAddressBox();
}

void BrowserWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The toolbar and the address panel are docked at the top: they span the whole width.
  const int width = this->width();
  toolBar_->setGeometry(0, 0, width, platform::twipsToPixelsY(kToolBarHeight));
  addressPanel_->setGeometry(0, platform::twipsToPixelsY(kAddressPanelTop), width,
                           platform::twipsToPixelsY(kAddressPanelHeight));
  placeControls();
}

void BrowserWindow::placeControls() {
  const double innerWidth = platform::pixelsToTwipsX(width());
  const double innerHeight = platform::pixelsToTwipsY(height());
  // A minimised or very small window would give negative sizes: those keep their value.
  const double addressWidth = innerWidth - kSideMargins;
  if (addressWidth >= 0) {
    addressWidth_ = addressWidth;
    placeAddressBox();
  }
  const double browserWidth = innerWidth - kSideMargins;
  if (browserWidth >= 0) webView_->SetWidth(browserWidth);
  const double browserHeight =
      innerHeight - (kAddressPanelTop + kAddressPanelHeight) - kBottomMargin;
  if (browserHeight >= 0) webView_->SetHeight(browserHeight);
}

void BrowserWindow::onToolbarAction(const QString& key) {
  busyPoll_.start();
  // Each operation may fail (no history, no page); that is not shown.
  if (key == QLatin1String("Back")) {
    webView_->GoBack();
  } else if (key == QLatin1String("Forward")) {
    webView_->GoForward();
  } else if (key == QLatin1String("Refresh")) {
    webView_->Refresh();
  } else if (key == QLatin1String("Home")) {
    webView_->GoHome();
  } else if (key == QLatin1String("Search")) {
    webView_->GoSearch();
  } else if (key == QLatin1String("Stop")) {
    busyPoll_.stop();
    webView_->Stop();
    setWindowTitle(webView_->LocationName());
  }
}

void BrowserWindow::navigateToAddress() {
  busyPoll_.start();
  webView_->Navigate(addressBox_->currentText());
}

bool BrowserWindow::eventFilter(QObject* watched, QEvent* event) {
  // Enter in the address box goes to the address; every other key only edits the box.
  if (watched == addressBox_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) navigateToAddress();
  }
  // The box itself still handles every key.
  return QWidget::eventFilter(watched, event);
}

void BrowserWindow::pollBusy() {
  if (webView_->Busy()) {
    setWindowTitle(QString::fromLatin1(kWorkingCaption));
    return;
  }
  busyPoll_.stop();
  setWindowTitle(webView_->LocationName());
}

void BrowserWindow::onDownloadComplete() {
  setWindowTitle(webView_->LocationName());
}

void BrowserWindow::onNewWindow(QWebEngineNewWindowRequest& request) {
  // Only a click or a key of the user opens a window, as a browser's popup blocker lets
  // through; the rest are refused without a word.
  if (!request.isUserInitiated()) return;
  const QUrl url = request.requestedUrl();
  const QString address = addressFromUrl(url);
  // A local file opens as the program opens it, in a window of its own with no way back to the
  // page that asked: the engine would load the page it made for the request before anything
  // could give that document its own origin, and so let the opener read the file. An empty
  // window too: the engine crashes now and then on an empty window it made for a page (one
  // the page writes into), whoever opened it; the page gets no handle to write into.
  const bool empty =
      url.isEmpty() || url.adjusted(QUrl::RemoveFragment) == QUrl(QStringLiteral("about:blank"));
  if (url.isLocalFile() || isLocalPageUrl(url) || empty) {
    openBrowser(services_, empty ? QStringLiteral("about:blank") : address);
    return;
  }
  // Otherwise a window that a page opens is like one the program opens on that page's address,
  // except that the page it shows is the one the engine made for the request (it keeps its
  // opener).
  BrowserWindow* window = newBrowserWindow(services_, address);
  window->webView().openRequest(request);
}

BrowserWindow* openBrowser(const BrowserServices& services, const QString& address) {
  BrowserWindow* window = newBrowserWindow(services, address);
  window->webView().Navigate(address);
  return window;
}

}  // namespace tagwright::browser
