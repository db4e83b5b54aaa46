#pragma once

#include <QObject>
#include <QSet>
#include <QString>

namespace tagwright::browser {

// Tells when a file of a set changes on disk: written in place, replaced by a rename (as most
// editors save, this program too), removed or made anew. Each path is watched through the
// file and through its folder, so that it stays watched when the file behind it is replaced.
// A change is told only when the file differs from what it was when last looked at: other
// files of the folder coming and going tell nothing.
//
// Every set shares one inotify watcher of the process: a user has few inotify instances.
class FileWatch final : public QObject {
  Q_OBJECT

 public:
  explicit FileWatch(QObject* parent = nullptr);
  ~FileWatch() override;

  // The files watched from now on; those already watched stay so without a gap.
  void setFiles(const QSet<QString>& paths);
  void addFile(const QString& path);
  const QSet<QString>& files() const { return files_; }

 signals:
  void changed(const QString& path);

 private:
  QSet<QString> files_;
};

}  // namespace tagwright::browser
