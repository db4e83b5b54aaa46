#include "browser/live_reload.h"

#include <QWebEnginePage>
#include <QWidget>
#include <QWebEngineScript>

#include "browser/browser_component.h"
#include "browser/info_bar.h"
#include "browser/local_pages.h"
#include "platform/files/file_stamp.h"

namespace tagwright::browser {
namespace {

// What has the focus in the top frame's document: "field" for a form field or editable text,
// "frame" for a frame (whose document another origin holds, and cannot be looked into), else
// nothing.
const char* const kFocusScript = R"((function () {
  if (document.designMode === 'on') return 'field';
  var e = document.activeElement;
  if (!e) return '';
  if (e.isContentEditable) return 'field';
  var tag = e.tagName;
  if (tag === 'TEXTAREA' || tag === 'SELECT') return 'field';
  if (tag === 'INPUT') return /^(button|submit|reset|image|hidden)$/i.test(e.type) ? '' : 'field';
  if (tag === 'IFRAME' || tag === 'FRAME' || tag === 'OBJECT' || tag === 'EMBED') return 'frame';
  return '';
})())";

// Documents whose files are kept, for pages shown again from the engine's cache.
constexpr int kDocumentsKept = 64;
// The files of one document watched at most.
constexpr int kFilesWatched = 500;

}  // namespace

LiveReload::LiveReload(BrowserComponent& view, QWebEnginePage& page)
    : QObject(&view), view_(view), page_(page) {
  settle_.setSingleShot(true);
  connect(&settle_, &QTimer::timeout, this, &LiveReload::tryReload);
  connect(&watch_, &FileWatch::changed, this, &LiveReload::onChanged);
  // While a page loads, what it loaded before stays watched as well.
  connect(&page_, &QWebEnginePage::urlChanged, this, [this] { follow(false); });
  connect(&page_, &QWebEnginePage::loadFinished, this, [this] { follow(true); });
  // What waited for the page goes on once it is free again.
  auto retry = [this] {
    ++probe_;
    asking_ = false;
    if (!changed_.isEmpty()) settle_.start(kSettleMs);
  };
  connect(&view_, &BrowserComponent::DownloadComplete, this, retry);
  connect(&view_.infoBar(), &InfoBar::answered, this, retry);
}

void LiveReload::fileLoaded(const QString& document, const QString& file) {
  if (document == file) loading_ = document;
  if (!filesOf_.contains(document) && filesOf_.size() >= kDocumentsKept) {
    for (auto it = filesOf_.begin(); it != filesOf_.end();)
      it = it.key() == shown_ || it.key() == loading_ ? std::next(it) : filesOf_.erase(it);
  }
  QSet<QString>& files = filesOf_[document];
  // A page of thousands of images would take the inotify watches the user's other programs
  // (and the editor windows) need: past a number, the rest go unwatched.
  if (files.size() >= kFilesWatched && file != document && !files.contains(file)) return;
  files.insert(file);
  // What the page reads now is the file as it is: a change before it is shown (a Refresh
  // right after a save, as the preview does) needs no reload of its own.
  readAs_.insert(file, platform::stampOfFile(file));
  changed_.remove(file);
  // A file that changes while its page loads counts too.
  if (document == shown_ || document == loading_) watch_.addFile(file);
}

void LiveReload::follow(bool loaded) {
  const QUrl shown = fileUrlOf(page_.url());
  shown_ = shown.isLocalFile() ? shown.toLocalFile() : QString();
  if (shown_.isEmpty()) {
    watch_.setFiles({});
    changed_.clear();
    return;
  }
  QSet<QString> files = filesOf_.value(shown_);
  files.insert(shown_);
  if (!loaded) {
    for (const QString& file : std::as_const(files)) watch_.addFile(file);
    return;
  }
  watch_.setFiles(files);
  // What changed of the page before, and what of this page changed as it loaded.
  changed_ &= files;
  for (auto it = readAs_.begin(); it != readAs_.end();)
    it = files.contains(it.key()) ? std::next(it) : readAs_.erase(it);
  if (!changed_.isEmpty()) settle_.start(kSettleMs);
}

void LiveReload::onChanged(const QString& path) {
  const auto read = readAs_.constFind(path);
  if (read != readAs_.constEnd() && *read == platform::stampOfFile(path)) return;
  changed_.insert(path);
  settle_.start(kSettleMs);
}

void LiveReload::tryReload() {
  if (changed_.isEmpty() || asking_) return;
  emit reloadDue();
  if (shown_.isEmpty()) {
    changed_.clear();
    return;
  }
  // Each of these calls back when it is over.
  if (view_.Busy()) return;
  const InfoBar::Kind asked = view_.infoBar().kind();
  if (asked != InfoBar::Kind::None && asked != InfoBar::Kind::Notice) return;
  reloadUnlessTyping();
}

void LiveReload::reloadUnlessTyping() {
  asking_ = true;
  const int probe = ++probe_;
  // The engine also calls back, unanswered, when the page goes with the component.
  std::weak_ptr<bool> alive = alive_;
  page_.runJavaScript(
      QString::fromLatin1(kFocusScript), QWebEngineScript::ApplicationWorld,
      [this, alive, probe](const QVariant& focus) {
        if (alive.expired() || probe != probe_) return;
        asking_ = false;
        if (changed_.isEmpty() || view_.Busy()) return;
        bool typing = focus.toString() == QLatin1String("field");
        if (focus.toString() == QLatin1String("frame")) {
          // Inside a frame only the engine knows: it turns input methods on for a text field.
          const QWidget* surface = &view_;
          while (surface->focusProxy() != nullptr) surface = surface->focusProxy();
          typing = surface->testAttribute(Qt::WA_InputMethodEnabled);
        }
        if (typing) {
          settle_.start(kTypingRetryMs);
          return;
        }
        changed_.clear();
        view_.reloadBypassingCache();
      });
}

}  // namespace tagwright::browser
