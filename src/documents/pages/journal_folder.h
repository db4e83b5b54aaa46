#pragma once

#include <optional>

#include <QList>
#include <QObject>
#include <QString>

#include "documents/pages/journal_format.h"
#include "platform/files/error.h"

namespace tagwright::documents {

// Where the recovery journals live: $XDG_STATE_HOME/Tagwright (~/.local/state/Tagwright by
// default), mode 0700. Each running instance has a folder of its own there, named at random,
// holding a lock file with its process id, locked while it runs; its journals go in that
// folder. A folder whose lock no one holds belongs to an instance that ended without
// cleaning up: its journals are there to recover.
class JournalFolder final : public QObject {
  Q_OBJECT

 public:
  static QString standardRoot();

  explicit JournalFolder(QString root = standardRoot(), QObject* parent = nullptr);
  // Takes this instance's folder away when no journal is left in it.
  ~JournalFolder() override;

  const QString& root() const { return root_; }
  // This instance's folder; empty until the first journal asked for it.
  const QString& folder() const { return folder_; }

  // A new journal's stem ("<folder>/<n>"), making the folder and its lock when needed.
  std::optional<platform::Error> newStem(QString* stem);

  // From now on no journal is removed: the process ends and leaves them for the next start.
  void keepJournals() { keeping_ = true; }
  bool keepingJournals() const { return keeping_; }

  // Asks every journal to write what it has not written yet, now.
  void flushAll() { emit flushRequested(); }

 signals:
  void flushRequested();

 private:
  QString root_;
  QString folder_;
  int lockFd_ = -1;
  int next_ = 0;
  bool keeping_ = false;
};

// The journals of instances that are no longer running, found at start-up and claimed (their
// locks taken) so that no other instance offers them at the same time.
class JournalRecovery {
 public:
  struct Found {
    QString journal;  // its path
    RecoveredPage page;
    // A titled page's file is no longer what the page last read or wrote.
    bool fileChanged = false;
  };
  struct Unreadable {
    QString journal;
    platform::Error error;
  };

  explicit JournalRecovery(QString root);
  ~JournalRecovery();  // lets go of the claims, leaving whatever is left
  JournalRecovery(const JournalRecovery&) = delete;
  JournalRecovery& operator=(const JournalRecovery&) = delete;

  // Claims the folders no running instance holds and reads their journals.
  void scan();
  const QList<Found>& found() const { return found_; }
  const QList<Unreadable>& unreadable() const { return unreadable_; }
  // Where journals that cannot be read are put aside.
  QString asideFolder() const;

  // Puts the unreadable journals aside (never deleting them), and removes the readable ones
  // with the claimed folders.
  void finish();

 private:
  QString root_;
  QList<QString> claimed_;
  QList<int> lockFds_;
  QList<Found> found_;
  QList<Unreadable> unreadable_;
};

}  // namespace tagwright::documents
