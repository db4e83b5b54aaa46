#include "browser/file_watch.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QList>

#include "platform/files/file_stamp.h"

namespace tagwright::browser {
namespace {

QString folderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

// The one watcher of the process, with how many sets watch each path and each folder.
class WatchHub final : public QObject {
 public:
  static WatchHub& instance() {
    static WatchHub* hub = new WatchHub;
    return *hub;
  }

  void add(FileWatch* set, const QString& path) {
    Entry& entry = entries_[path];
    entry.sets.append(set);
    if (entry.sets.size() > 1) return;
    entry.stamp = platform::stampOfFile(path);
    const QString folder = folderOf(path);
    if (folders_[folder]++ == 0) watcher_.addPath(folder);
    if (entry.stamp.exists) watcher_.addPath(path);
  }

  void remove(FileWatch* set, const QString& path) {
    const auto found = entries_.find(path);
    if (found == entries_.end()) return;
    found->sets.removeOne(set);
    if (!found->sets.isEmpty()) return;
    entries_.erase(found);
    if (watcher_.files().contains(path)) watcher_.removePath(path);
    const QString folder = folderOf(path);
    if (--folders_[folder] == 0) {
      folders_.remove(folder);
      watcher_.removePath(folder);
    }
  }

 private:
  struct Entry {
    QList<FileWatch*> sets;
    platform::FileStamp stamp;
  };

  WatchHub() {
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &WatchHub::look);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this](const QString& folder) {
      for (const QString& path : entries_.keys())
        if (folderOf(path) == folder) look(path);
    });
  }

  void look(const QString& path) {
    const auto found = entries_.find(path);
    if (found == entries_.end()) return;
    const platform::FileStamp now = platform::stampOfFile(path);
    const platform::FileStamp before = std::exchange(found->stamp, now);
    // A watch follows the file it was made on: a file renamed over the path, or made anew,
    // is watched afresh (the watcher keeps a path it knows, whatever file it now names).
    const bool sameFile = now.device == before.device && now.inode == before.inode;
    const bool watched = watcher_.files().contains(path);
    if (watched && (!now.exists || !sameFile)) watcher_.removePath(path);
    if (now.exists && (!watched || !sameFile)) watcher_.addPath(path);
    if (now == before) return;
    // A copy: a receiver may stop watching meanwhile.
    const QList<FileWatch*> sets = found->sets;
    for (FileWatch* set : sets)
      if (entries_.value(path).sets.contains(set)) emit set->changed(path);
  }

  QFileSystemWatcher watcher_;
  QHash<QString, Entry> entries_;
  QHash<QString, int> folders_;
};

}  // namespace

FileWatch::FileWatch(QObject* parent) : QObject(parent) {}

FileWatch::~FileWatch() { setFiles({}); }

void FileWatch::setFiles(const QSet<QString>& paths) {
  for (const QString& path : files_ - paths) WatchHub::instance().remove(this, path);
  for (const QString& path : paths - files_) WatchHub::instance().add(this, path);
  files_ = paths;
}

void FileWatch::addFile(const QString& path) {
  if (files_.contains(path)) return;
  files_.insert(path);
  WatchHub::instance().add(this, path);
}

}  // namespace tagwright::browser
