#include "documents/disk_watch.h"

#include <QApplication>
#include <QFileInfo>

#include "documents/editor_window.h"
#include "documents/pages/page.h"

namespace tagwright::documents {
namespace {

QString folderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

}  // namespace

DiskWatch::DiskWatch(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {
  settle_.setSingleShot(true);
  settle_.setInterval(kSettleMs);
  connect(&settle_, &QTimer::timeout, this, &DiskWatch::handOn);
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &DiskWatch::fileChanged);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &DiskWatch::folderChanged);
}

void DiskWatch::watch(EditorWindow& window) {
  EditorWindow* key = &window;
  const Page* page = &window.page();
  connect(page, &Page::nameChanged, this, [this, key, page] { follow(key, page->filePath()); });
  // Only the pointer is used from here on: the window is half destroyed by then.
  connect(&window, &QObject::destroyed, this, [this, key] { forget(key); });
  follow(key, page->filePath());
}

void DiskWatch::follow(EditorWindow* window, const QString& path) {
  forget(window);
  // An untitled page has no file yet.
  if (path.isEmpty() || !QFileInfo(path).isAbsolute()) return;
  paths_.insert(window, path);
  rearm(path);
}

void DiskWatch::forget(EditorWindow* window) {
  const auto it = paths_.constFind(window);
  if (it == paths_.constEnd()) return;
  const QString path = *it;
  paths_.erase(it);
  unwatch(path);
}

void DiskWatch::rearm(const QString& path) {
  const QString folder = folderOf(path);
  if (!watcher_.directories().contains(folder)) watcher_.addPath(folder);
  // Fails while the file is gone; its folder tells when it is back.
  if (!watcher_.files().contains(path) && QFileInfo::exists(path)) watcher_.addPath(path);
}

void DiskWatch::unwatch(const QString& path) {
  const QString folder = folderOf(path);
  bool pathUsed = false;
  bool folderUsed = false;
  for (const QString& other : std::as_const(paths_)) {
    pathUsed = pathUsed || other == path;
    folderUsed = folderUsed || folderOf(other) == folder;
  }
  if (!pathUsed && watcher_.files().contains(path)) watcher_.removePath(path);
  if (!folderUsed && watcher_.directories().contains(folder)) watcher_.removePath(folder);
}

void DiskWatch::fileChanged(const QString& path) {
  // A file replaced or removed is no longer watched; its replacement must be.
  rearm(path);
  for (auto it = paths_.constBegin(); it != paths_.constEnd(); ++it)
    if (*it == path) enqueue(it.key());
}

void DiskWatch::folderChanged(const QString& folder) {
  // Something in the folder came, went or was renamed: any of its pages may be concerned.
  for (auto it = paths_.constBegin(); it != paths_.constEnd(); ++it) {
    if (folderOf(*it) != folder) continue;
    rearm(*it);
    enqueue(it.key());
  }
}

void DiskWatch::enqueue(EditorWindow* window) {
  if (!pending_.contains(window)) pending_.append(window);
  settle_.start();
}

void DiskWatch::handOn() {
  if (handing_ || QApplication::activeModalWidget() != nullptr) {
    settle_.start();
    return;
  }
  handing_ = true;
  const QList<QPointer<EditorWindow>> windows = std::exchange(pending_, {});
  for (const QPointer<EditorWindow>& window : windows) {
    // Closed, or saved under another name, since.
    if (window.isNull() || !paths_.contains(window.data())) continue;
    handler_(*window);
  }
  handing_ = false;
}

}  // namespace tagwright::documents
