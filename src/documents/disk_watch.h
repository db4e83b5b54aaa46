#pragma once

#include <functional>

#include <QFileSystemWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

namespace tagwright::documents {

class EditorWindow;

// Watches the files of editor windows, so that a change another program makes is noticed.
// Each window is watched for the file of its page, following the page as it is saved under
// another name, until the window is gone. A file replaced by a rename (how
// most programs save) or removed and written anew is watched again, through its folder.
//
// Changes are handed on a moment after the last of a burst, once per window, and never while
// a modal dialog is open: a question about a file must not land on top of another one.
class DiskWatch final : public QObject {
  Q_OBJECT

 public:
  // How long a burst of changes must be quiet before it is handed on.
  static constexpr int kSettleMs = 100;

  using Handler = std::function<void(EditorWindow& window)>;
  explicit DiskWatch(Handler handler, QObject* parent = nullptr);

  void watch(EditorWindow& window);

 private:
  void follow(EditorWindow* window, const QString& path);
  void forget(EditorWindow* window);
  // Watches the path again when its file was replaced or came back.
  void rearm(const QString& path);
  void unwatch(const QString& path);
  void fileChanged(const QString& path);
  void folderChanged(const QString& folder);
  void enqueue(EditorWindow* window);
  void handOn();

  Handler handler_;
  QFileSystemWatcher watcher_;
  QHash<EditorWindow*, QString> paths_;  // each watched window and its file
  QList<QPointer<EditorWindow>> pending_;
  QTimer settle_;
  bool handing_ = false;
};

}  // namespace tagwright::documents
