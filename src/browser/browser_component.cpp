#include "browser/browser_component.h"

#include <signal.h>

#include <QAction>
#include <QChildEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <memory>

#include "browser/browser_settings.h"
#include "browser/engine_setup.h"
#include "browser/info_bar.h"
#include "browser/live_reload.h"
#include "browser/local_pages.h"
#include "browser/preview_pointer.h"
#include "browser/url_drops.h"
#include "platform/app_info.h"
#include "platform/settings_store.h"
#include "platform/twips.h"

namespace tagwright::browser {
namespace {

bool isFullLocalPath(const QString& address) {
  // QDir also counts resource paths (":/...") as absolute; they are not files on disk.
  return !address.startsWith(QLatin1Char(':')) && QDir::isAbsolutePath(address);
}

// Going back to a page, or reloading it, asks for it again; not for one that was refused,
// which the web chose, not the user.
void askAgainFor(QWebEnginePage* page, const QUrl& url) {
  if (!wasRefused(page, url)) userAsksFor(page, url);
}

}  // namespace

QUrl urlFromAddress(const QString& address) {
  // A path is taken exactly as given: file names may hold spaces at either end, '#' or '?'.
  if (isFullLocalPath(address)) return QUrl::fromLocalFile(address);
  // An address that names its scheme but does not parse ("http://[::1", a port past 65535)
  // is malformed. Guessing would make the scheme a host name ("http") and look it up.
  static const QRegularExpression namesScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
  const QString typed = address.trimmed();
  if (namesScheme.match(typed).hasMatch() && !QUrl(typed).isValid()) return QUrl();
  return QUrl::fromUserInput(address);
}

QString addressFromUrl(const QUrl& url) {
  const QUrl shown = fileUrlOf(url);
  if (shown.isLocalFile()) return shown.toLocalFile();
  return url.toDisplayString();
}

// The page's questions are asked in the window's strip, not in boxes that would hold the whole
// program while a page asks one after another. The engine waits for the answer, so it is
// awaited in an event loop of its own; the program goes on meanwhile.
class BrowserComponent::Page final : public QWebEnginePage {
 public:
  // Owned by the view, as a page the view made itself would be.
  Page(BrowserComponent* component, QWebEngineView* view)
      : QWebEnginePage(view), component_(component) {
    // Each new page starts with its questions allowed.
    connect(this, &QWebEnginePage::loadStarted, this, [this] {
      asked_ = 0;
      sinceSilencedAsking_.invalidate();
      silenced_ = false;
    });
  }

  bool asking() const { return asking_ > 0; }
  // While any page's question waits, the engine runs nothing else: no page can answer then.
  static bool anyAsking() { return askingAnywhere_ > 0; }

  // The view goes while a question waits: the page outlives it until the question's loop has
  // ended, since the engine is still inside that call.
  void orphan() {
    component_ = nullptr;
    setParent(nullptr);
    orphaned_ = true;
  }

 protected:
  void javaScriptAlert(const QUrl&, const QString& message) override {
    QString unused;
    ask(InfoBar::Kind::Alert, message, unused);
  }

  bool javaScriptConfirm(const QUrl&, const QString& message) override {
    QString unused;
    return ask(InfoBar::Kind::Confirm, message, unused);
  }

  bool javaScriptPrompt(const QUrl&, const QString& message, const QString& defaultValue,
                        QString* result) override {
    QString input = defaultValue;
    if (!ask(InfoBar::Kind::Prompt, message, input)) return false;
    if (result != nullptr) *result = input;
    return true;
  }

 private:
  bool ask(InfoBar::Kind kind, const QString& text, QString& input) {
    if (component_ == nullptr) return false;
    // A page the user silenced gets Cancel at once, as browsers do. One that keeps asking all
    // the same (an alert() loop) would keep the program busy answering it: it is held on the
    // offer to stop it instead.
    if (silenced_) {
      if (keepsAsking()) {
        QPointer<InfoBar> bar(&component_->infoBar());
        bar->askUnresponsive();
        await(bar, InfoBar::Kind::Unresponsive);
      }
      return false;
    }
    QPointer<InfoBar> bar(&component_->infoBar());
    // From the second question of a page on, the user may stop the rest.
    bar->askPage(kind, text, input, ++asked_ >= 2);
    bool accepted = await(bar, kind);
    if (bar) {
      if (bar->stopRequested()) silenced_ = true;
      input = bar->inputText();
    } else {
      accepted = false;
    }
    return accepted;
  }

  // The user's answer to what the strip shows, awaited in an event loop of its own while the
  // engine waits inside the page's call.
  bool await(const QPointer<InfoBar>& bar, InfoBar::Kind kind) {
    bool accepted = false;
    QEventLoop loop;
    connect(bar, &InfoBar::answered, &loop, [&](InfoBar::Kind answered, bool ok) {
      if (answered != kind) return;
      accepted = ok;
      loop.quit();
    });
    connect(bar, &QObject::destroyed, &loop, &QEventLoop::quit);
    ++asking_;
    ++askingAnywhere_;
    loop.exec();
    --askingAnywhere_;
    --asking_;
    if (orphaned_ && asking_ == 0) deleteLater();
    return accepted;
  }

  // A silenced page keeps asking when it has asked many more questions, one on the heels of
  // another, for seconds: a page that asks a few dozen more in a burst and then stops is left
  // be. Counted afresh after each offer.
  static constexpr int kKeepsAskingQuestions = 100;
  static constexpr int kKeepsAskingMs = 3000;
  static constexpr int kPauseMs = 500;
  bool keepsAsking() {
    if (!sinceSilencedAsking_.isValid() || sinceLastSilenced_.elapsed() > kPauseMs) {
      sinceSilencedAsking_.start();
      askedSilenced_ = 0;
    }
    sinceLastSilenced_.start();
    if (++askedSilenced_ < kKeepsAskingQuestions ||
        sinceSilencedAsking_.elapsed() < kKeepsAskingMs)
      return false;
    sinceSilencedAsking_.invalidate();
    return true;
  }

  BrowserComponent* component_;
  int asked_ = 0;
  int askedSilenced_ = 0;
  QElapsedTimer sinceSilencedAsking_;
  QElapsedTimer sinceLastSilenced_;
  int asking_ = 0;
  static inline int askingAnywhere_ = 0;
  bool silenced_ = false;
  bool orphaned_ = false;
};

BrowserComponent::BrowserComponent(platform::SettingsStore& settings, QWidget* parent)
    : QWidget(parent), settings_(settings), view_((prepareEngine(), new QWebEngineView(this))) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  setFocusProxy(view_);
  // What a screen reader calls the view that holds the page.
  view_->setAccessibleName(QStringLiteral("Page"));
  page_ = new Page(this, view_);
  view_->setPage(page_);
  // Input to the page asks something of it: the surface the view draws the page on (made
  // anew with each renderer) is watched for clicks and keys.
  view_->installEventFilter(this);
  for (QObject* child : view_->children())
    if (child->isWidgetType()) child->installEventFilter(this);
  // Made after the view, so above it; the info bar above the outline.
  pointer_ = new PreviewPointer(*this, *view_, *page_);
  infoBar_ = new InfoBar(this);
  connect(infoBar_, &InfoBar::answered, this, [this](InfoBar::Kind kind, bool accepted) {
    if (kind == InfoBar::Kind::Unresponsive && accepted) stopPageProcess();
  });
  unresponsive_.setSingleShot(true);
  unresponsive_.setInterval(kUnresponsiveMs);
  connect(&unresponsive_, &QTimer::timeout, this, [this] {
    // A page that waits for the user's answer is not hung, nor one that cannot answer
    // because the engine waits for another page's.
    if (Page::anyAsking()) {
      ++probe_;
      return;
    }
    infoBar_->askUnresponsive();
  });
  startGrace_.setSingleShot(true);
  startGrace_.setInterval(kStartGraceMs);
  connect(&startGrace_, &QTimer::timeout, this, [this] { requested_ = false; });

  // A file or a link dropped onto the page is shown there, as a followed link is.
  new UrlDrops(view_, [this](const QUrl& url) { Navigate(addressFromUrl(url)); });

  QWebEnginePage* view = page_;
  liveReload_ = new LiveReload(*this, *page_);
  // The page may outlive the component (a question of its script still waits).
  serveLocalPages(view, [reload = QPointer<LiveReload>(liveReload_)](const QString& document,
                                                                    const QString& file) {
    if (reload) reload->fileLoaded(document, file);
  });
  connect(view, &QWebEnginePage::loadStarted, this, &BrowserComponent::onLoadStarted);
  connect(view, &QWebEnginePage::loadFinished, this, &BrowserComponent::onLoadFinished);
  connect(view, &QWebEnginePage::renderProcessTerminated, this,
          &BrowserComponent::onRenderProcessTerminated);
  connect(view, &QWebEnginePage::newWindowRequested, this,
          [this](QWebEngineNewWindowRequest& request) { emit NewWindowRequested(request); });
  connect(view->profile(), &QWebEngineProfile::downloadRequested, this,
          &BrowserComponent::onDownloadRequested);

  // Downloads are refused, so the context menu does not offer them.
  for (QWebEnginePage::WebAction action :
       {QWebEnginePage::SavePage, QWebEnginePage::DownloadLinkToDisk,
        QWebEnginePage::DownloadImageToDisk, QWebEnginePage::DownloadMediaToDisk}) {
    if (QAction* item = view->action(action)) item->setVisible(false);
  }
}

BrowserComponent::~BrowserComponent() {
  // A page that stopped answering would go on spinning after its window.
  if (infoBar_->kind() == InfoBar::Kind::Unresponsive) stopPageProcess();
  if (page_->asking()) page_->orphan();
}

bool BrowserComponent::Navigate(const QString& address) {
  const QUrl url = urlFromAddress(address);
  if ((!url.isValid() || url.isEmpty()) && !address.trimmed().isEmpty()) {
    // Said in the window, since nothing else would show that nothing happens.
    infoBar_->showNotice(QString::fromLatin1(kMalformedAddress).arg(address.trimmed()));
    return false;
  }
  return load(url);
}

bool BrowserComponent::load(const QUrl& url) {
  // The engine would show a blank page for an invalid URL; nothing was asked for that it
  // can load, so nothing changes.
  if (!url.isValid() || url.isEmpty()) return false;
  requested();
  asked_ = url;
  userAsksFor(page_, localPageUrl(url));
  view_->setUrl(localPageUrl(url));
  return true;
}

bool BrowserComponent::GoBack() {
  if (!view_->history()->canGoBack()) return false;
  requested();
  askAgainFor(page_, view_->history()->backItem().url());
  view_->back();
  return true;
}

bool BrowserComponent::GoForward() {
  if (!view_->history()->canGoForward()) return false;
  requested();
  askAgainFor(page_, view_->history()->forwardItem().url());
  view_->forward();
  return true;
}

bool BrowserComponent::GoHome() { return Navigate(HomePage()); }

bool BrowserComponent::GoSearch() { return Navigate(SearchPage()); }

void BrowserComponent::Stop() {
  onUserRequest();
  const bool wasBusy = Busy();
  const int reported = completions_;
  requested_ = false;
  startGrace_.stop();
  // The engine reports a load that it stops at once; one it had not started yet it drops
  // without a word, and that is reported here.
  view_->stop();
  loading_ = false;
  if (wasBusy && completions_ == reported) emit DownloadComplete();
}

bool BrowserComponent::Refresh() {
  // The page whose renderer died comes back in place of the page that says so.
  if (!stopped_.isEmpty()) return load(QUrl(stopped_));  // a copy: loading clears stopped_
  if (view_->url().isEmpty()) return false;
  requested();
  askAgainFor(page_, view_->url());
  view_->reload();
  return true;
}

bool BrowserComponent::reloadBypassingCache() {
  if (!stopped_.isEmpty() || view_->url().isEmpty()) return false;
  requested();
  askAgainFor(page_, view_->url());
  view_->triggerPageAction(QWebEnginePage::ReloadAndBypassCache);
  return true;
}

bool BrowserComponent::Shows(const QString& address) const {
  const QUrl wanted = urlFromAddress(address);
  return wanted.isValid() &&
         fileUrlOf(view_->url()).adjusted(QUrl::RemoveFragment) ==
             wanted.adjusted(QUrl::RemoveFragment);
}

QString BrowserComponent::LocationName() const {
  // The engine already gives a page without a title its address, or a file's name; a local
  // page's address is the file's, so its name is the file's name. (The title is read first:
  // the engine may fail on the address of a window a page has just opened.)
  const QString title = page_->title();
  const bool localAddress = title.startsWith(QLatin1String(kLocalScheme) + QLatin1String("://"));
  if (!title.isEmpty() && !localAddress) return title;
  const QUrl shown = view_->url();
  // A file that was refused is not the page's name; what the user asked for, which led
  // there, is. (An empty name would leave the child window's frame with the caption before,
  // "Working..." among them.)
  if (wasRefused(page_, shown)) return asked_.isLocalFile() ? QString() : asked_.toDisplayString();
  if (isLocalPageUrl(shown)) return fileUrlOf(shown).fileName();
  return shown.isEmpty() ? title : shown.toDisplayString();
}

void BrowserComponent::SetWidth(double twips) {
  resize(platform::twipsToPixelsX(twips), height());
}

void BrowserComponent::SetHeight(double twips) {
  resize(width(), platform::twipsToPixelsY(twips));
}

QString BrowserComponent::HomePage() const { return browser::homePage(settings_); }

QString BrowserComponent::SearchPage() const { return browser::searchPage(settings_); }

bool BrowserComponent::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ChildAdded:
      if (watched == view_) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType()) child->installEventFilter(this);
      }
      break;
    // The release too: the press may be answered before the page has seen it, and a page
    // that hangs on the key or the click itself (onkeydown, onclick) would be missed.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
      checkResponsive();
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void BrowserComponent::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  infoBar_->place();
}

void BrowserComponent::stopPageProcess() {
  const qint64 pid = page_->renderProcessPid();
  if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
}

void BrowserComponent::checkResponsive() {
  if (unresponsive_.isActive() || view_->url().isEmpty() || !stopped_.isEmpty()) return;
  const int probe = ++probe_;
  // The engine also calls back, unanswered, when the page goes with the component.
  std::weak_ptr<bool> alive = alive_;
  page_->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld,
                        [this, alive, probe](const QVariant&) {
                          if (!alive.expired() && probe_ == probe) onAnswered();
                        });
  unresponsive_.start();
}

void BrowserComponent::openRequest(QWebEngineNewWindowRequest& request) { request.openIn(page_); }

void BrowserComponent::onAnswered() {
  ++probe_;
  unresponsive_.stop();
  if (infoBar_->kind() == InfoBar::Kind::Unresponsive) infoBar_->dismiss();
}

void BrowserComponent::onUserRequest() {
  // What the page asked or said is over once the user asks for something else; and a page
  // that does not answer now is offered to be stopped.
  infoBar_->dismiss();
  checkResponsive();
}

void BrowserComponent::requested() {
  onUserRequest();
  // Whatever is asked for now takes the place of the page whose renderer died.
  stopped_.clear();
  // The engine reports the start a moment later; the component is busy from the request on.
  requested_ = true;
  startGrace_.start();
  emit LoadRequested();
}

void BrowserComponent::onLoadStarted() {
  loading_ = true;
  requested_ = false;
  startGrace_.stop();
  emit LoadStarted();
}

void BrowserComponent::onLoadFinished() {
  // A page that finished loading answers.
  onAnswered();
  // Already reported: stopped, or its renderer died.
  if (!loading_) return;
  // A navigation asked for after this load began is still pending: it stays busy.
  loading_ = false;
  ++completions_;
  emit DownloadComplete();
}

void BrowserComponent::onRenderProcessTerminated() {
  // The engine reports no end for a load whose renderer died; the load is given up.
  const bool wasBusy = Busy();
  requested_ = false;
  loading_ = false;
  startGrace_.stop();
  onAnswered();
  if (wasBusy) emit DownloadComplete();
  // A blank pane would look like an empty page: say what happened, and how to get it back.
  // The page last shown, not an address whose loading killed the renderer (chrome://crash).
  // Not from within the engine's own notice.
  const QWebEngineHistoryItem shown = view_->history()->currentItem();
  const QUrl lost = shown.isValid() && !shown.url().isEmpty() ? shown.url() : view_->url();
  // Kept at once, so that a Refresh before the notice shows brings the page back; whatever is
  // asked for meanwhile takes the notice's place.
  stopped_ = lost;
  QTimer::singleShot(0, this, [this, lost] {
    if (stopped_ == lost) view_->setUrl(QUrl(QString::fromLatin1(kStoppedPage)));
  });
}

void BrowserComponent::onDownloadRequested(QWebEngineDownloadRequest* download) {
  // The profile is shared by every window: each one refuses only what its own page started.
  if (download->page() != page_) return;
  download->cancel();
  infoBar_->showNotice(QString::fromLatin1(kDownloadsRefused));
}

}  // namespace tagwright::browser
