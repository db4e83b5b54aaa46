#pragma once

#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <memory>

class QWebEngineDownloadRequest;
class QWebEngineNewWindowRequest;
class QWebEngineView;

namespace tagwright::platform {
class SettingsStore;
}

namespace tagwright::browser {

class InfoBar;
class LiveReload;
class PreviewPointer;

// What an address text means: a full local path is that file; anything else is read as a
// browser's address bar reads what the user types ("example.com" is a web site). An invalid
// URL when the text names nothing that can be loaded, or is a malformed web address (which
// is never guessed into a name to look up).
QUrl urlFromAddress(const QString& address);

// The address text that stands for a URL the engine reports: local files as their path, so
// that a window a page opened on a file is found by that file's path.
QString addressFromUrl(const QUrl& url);

// The web view of a browser window with the operations the window uses. Measures are twips.
// Operations that cannot run (no history, nothing to reload, an address that names nothing)
// return false and change nothing. The web view is the component's child and its focus proxy,
// with the info bar over its top edge.
class BrowserComponent final : public QWidget {
  Q_OBJECT

 public:
  // How long a navigation that was asked for counts as loading before the engine reports
  // that it started. Same-document moves (a fragment, a javascript: address) never report
  // a load at all; this lets them fall idle.
  static constexpr int kStartGraceMs = 1000;
  // Shown in place of a page whose renderer died.
  static constexpr const char* kStoppedPage = "qrc:/pages/stopped.html";
  // How long a page's renderer may leave a request of the user unanswered before the user is
  // offered to stop the page.
  static constexpr int kUnresponsiveMs = 4000;
  static constexpr const char* kDownloadsRefused = "Downloads are not supported";
  static constexpr const char* kMalformedAddress = "The address \"%1\" is not valid.";

  explicit BrowserComponent(platform::SettingsStore& settings, QWidget* parent = nullptr);
  ~BrowserComponent() override;

  bool Navigate(const QString& address);
  bool GoBack();
  bool GoForward();
  bool GoHome();
  bool GoSearch();
  void Stop();
  bool Refresh();
  // Reloads the page and everything it uses from where it came, past the engine's cache (which
  // would keep a style sheet as it was); false without a page.
  bool reloadBypassingCache();

  // True when the current page is the one at the address (a fragment within it aside).
  bool Shows(const QString& address) const;

  // The current page's title, or what a browser shows for a page without one.
  QString LocationName() const;
  // True from the moment a navigation is asked for (or a page starts one) until it ends.
  bool Busy() const { return requested_ || loading_; }

  void SetWidth(double twips);
  void SetHeight(double twips);

  // The addresses the settings hold now, with their defaults.
  QString HomePage() const;
  QString SearchPage() const;

  // Where the page's questions, the offer to stop a page and the notices are shown.
  InfoBar& infoBar() const { return *infoBar_; }
  // What outlines an element of a local page, and takes Ctrl+click there to its source.
  PreviewPointer& pointer() const { return *pointer_; }
  // Ends the page's renderer, as the user may when it stops answering; the page then shows
  // that it stopped working, and Refresh brings it back.
  void stopPageProcess();
  // Asks the page's renderer for a sign of life; a renderer that gives none in time is
  // offered to be stopped. Every request of the user runs it, and every click or key in the
  // page.
  void checkResponsive();
  // Shows the page that a request for a new window made, in place of this component's page;
  // it keeps its opener.
  void openRequest(QWebEngineNewWindowRequest& request);

  // The web view inside, for tests that look at what the operations above do not show.
  QWebEngineView& viewForTests() const { return *view_; }

 signals:
  // Each load that finished, was stopped, failed, or died with its renderer.
  void DownloadComplete();
  // A load was asked for: the component is busy from now on, before the engine reports it.
  void LoadRequested();
  // The engine started a load, one asked for or one the page started itself.
  void LoadStarted();
  // A page asked for a new window (target="_blank", window.open). The receiver opens the
  // request in a page of its choosing; a request nobody opens is dropped.
  void NewWindowRequested(QWebEngineNewWindowRequest& request);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Page;

  bool load(const QUrl& url);
  void requested();
  void onLoadStarted();
  void onLoadFinished();
  void onRenderProcessTerminated();
  void onDownloadRequested(QWebEngineDownloadRequest* download);
  void onAnswered();
  void onUserRequest();

  platform::SettingsStore& settings_;
  QWebEngineView* view_;
  bool requested_ = false;
  bool loading_ = false;
  int completions_ = 0;
  QTimer startGrace_;
  // The page whose renderer died, while the window says so in its place.
  QUrl stopped_;
  // The address last asked for with Navigate, Home or Search.
  QUrl asked_;
  Page* page_;
  InfoBar* infoBar_;
  LiveReload* liveReload_;
  PreviewPointer* pointer_;
  QTimer unresponsive_;
  int probe_ = 0;
  // Gone with the component, before its page: what the page calls back on finds it so.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tagwright::browser
