#include "browser/browser_component.h"

#include <QAction>
#include <QDir>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

#include "browser/browser_settings.h"
#include "browser/local_pages.h"
#include "platform/app_info.h"
#include "platform/settings_store.h"
#include "platform/twips.h"

namespace tagwright::browser {
namespace {

bool IsFullLocalPath(const QString& address) {
  // QDir also counts resource paths (":/...") as absolute; they are not files on disk.
  return !address.startsWith(QLatin1Char(':')) && QDir::isAbsolutePath(address);
}

}  // namespace

QUrl UrlFromAddress(const QString& address) {
  // A path is taken exactly as given: file names may hold spaces at either end, '#' or '?'.
  if (IsFullLocalPath(address)) return QUrl::fromLocalFile(address);
  return QUrl::fromUserInput(address);
}

QString AddressFromUrl(const QUrl& url) {
  const QUrl shown = fileUrlOf(url);
  if (shown.isLocalFile()) return shown.toLocalFile();
  return url.toDisplayString();
}

BrowserComponent::BrowserComponent(platform::SettingsStore& settings, QWidget* parent)
    : QWebEngineView((registerLocalScheme(), parent)), settings_(settings) {
  startGrace_.setSingleShot(true);
  startGrace_.setInterval(kStartGraceMs);
  connect(&startGrace_, &QTimer::timeout, this, [this] { requested_ = false; });

  QWebEnginePage* view = page();
  serveLocalPages(view->profile());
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

bool BrowserComponent::Navigate(const QString& address) {
  return Load(UrlFromAddress(address));
}

bool BrowserComponent::Load(const QUrl& url) {
  // The engine would show a blank page for an invalid URL; nothing was asked for that it
  // can load, so nothing changes.
  if (!url.isValid() || url.isEmpty()) return false;
  requested();
  setUrl(localPageUrl(url));
  return true;
}

bool BrowserComponent::GoBack() {
  if (!history()->canGoBack()) return false;
  requested();
  back();
  return true;
}

bool BrowserComponent::GoForward() {
  if (!history()->canGoForward()) return false;
  requested();
  forward();
  return true;
}

bool BrowserComponent::GoHome() { return Navigate(HomePage()); }

bool BrowserComponent::GoSearch() { return Navigate(SearchPage()); }

void BrowserComponent::Stop() {
  const bool wasBusy = Busy();
  const int reported = completions_;
  requested_ = false;
  startGrace_.stop();
  // The engine reports a load that it stops at once; one it had not started yet it drops
  // without a word, and that is reported here.
  stop();
  loading_ = false;
  if (wasBusy && completions_ == reported) emit DownloadComplete();
}

bool BrowserComponent::Refresh() {
  // The page whose renderer died comes back in place of the page that says so.
  if (!stopped_.isEmpty()) return Load(QUrl(stopped_));  // a copy: loading clears stopped_
  if (url().isEmpty()) return false;
  requested();
  reload();
  return true;
}

bool BrowserComponent::Shows(const QString& address) const {
  const QUrl wanted = UrlFromAddress(address);
  return wanted.isValid() &&
         fileUrlOf(url()).adjusted(QUrl::RemoveFragment) == wanted.adjusted(QUrl::RemoveFragment);
}

QString BrowserComponent::LocationName() const {
  // The engine already gives a page without a title its address, or a file's name; a local
  // page's address is the file's, so its name is the file's name.
  const QString title = page()->title();
  if (isLocalPageUrl(url()) &&
      (title.isEmpty() || title.startsWith(QLatin1String(kLocalScheme) + QLatin1String("://"))))
    return fileUrlOf(url()).fileName();
  if (!title.isEmpty()) return title;
  return url().isEmpty() ? QString() : url().toDisplayString();
}

double BrowserComponent::Width() const { return platform::pixelsToTwipsX(width()); }

double BrowserComponent::Height() const { return platform::pixelsToTwipsY(height()); }

void BrowserComponent::SetWidth(double twips) {
  resize(platform::twipsToPixelsX(twips), height());
}

void BrowserComponent::SetHeight(double twips) {
  resize(width(), platform::twipsToPixelsY(twips));
}

QString BrowserComponent::HomePage() const { return browser::homePage(settings_); }

QString BrowserComponent::SearchPage() const { return browser::searchPage(settings_); }

void BrowserComponent::requested() {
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
}

void BrowserComponent::onLoadFinished() {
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
  if (wasBusy) emit DownloadComplete();
  // A blank pane would look like an empty page: say what happened, and how to get it back.
  // The page last shown, not an address whose loading killed the renderer (chrome://crash).
  // Not from within the engine's own notice.
  const QWebEngineHistoryItem shown = history()->currentItem();
  const QUrl lost = shown.isValid() && !shown.url().isEmpty() ? shown.url() : url();
  // Kept at once, so that a Refresh before the notice shows brings the page back; whatever is
  // asked for meanwhile takes the notice's place.
  stopped_ = lost;
  QTimer::singleShot(0, this, [this, lost] {
    if (stopped_ == lost) setUrl(QUrl(QString::fromLatin1(kStoppedPage)));
  });
}

void BrowserComponent::onDownloadRequested(QWebEngineDownloadRequest* download) {
  // The profile is shared by every window: each one refuses only what its own page started.
  if (download->page() == page()) download->cancel();
}

}  // namespace tagwright::browser
