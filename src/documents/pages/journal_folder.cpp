/*
 * Gives a running instance a locked folder for its journals, and at start-up claims the folders
 * whose locks are free. JournalFolder makes its folder on the first newStem and holds the lock
 * through an open descriptor until it is destroyed. JournalRecovery works in two steps: scan
 * claims folders and sorts their journals into found and unreadable, then finish moves the
 * unreadable ones aside before it deletes the claimed folders. Both classes rely on the same lock
 * file, and on the process id in it where the file system has no locks.
 */
#include "documents/pages/journal_folder.h"

#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace tagwright::documents {
namespace {

constexpr const char* kLockName = "lock";
constexpr const char* kAsideName = "unreadable";

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

// Makes a folder and those above it, the last with mode 0700 (narrowed there if it exists).
std::optional<platform::Error> makePrivateFolder(const QString& path) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath()))
    return platform::Error::fromErrno(errno ? errno : EACCES);
  // A name that exists already is accepted here; the stat below tells whether it is a folder.
  if (::mkdir(encoded(path).constData(), 0700) != 0 && errno != EEXIST)
    return platform::Error::fromErrno(errno);
  struct stat st {};
  if (::stat(encoded(path).constData(), &st) != 0) return platform::Error::fromErrno(errno);
  if (!S_ISDIR(st.st_mode)) return platform::Error::fromErrno(ENOTDIR);
  // Drops the bits of group and others and keeps the owner's: 0755 has 055 set, so it becomes
  // 0700.
  if ((st.st_mode & 077) != 0) ::chmod(encoded(path).constData(), st.st_mode & 0700);
  return std::nullopt;
}

// Whether the process of a lock file is still there, for file systems without locks.
bool ownerRunning(int fd) {
  char buffer[32] = {};
  const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
  // An empty lock file names no owner, so its folder counts as abandoned.
  if (n <= 0) return false;
  const long pid = std::strtol(buffer, nullptr, 10);
  // Signal 0 only asks whether the process exists; EPERM means that it does, under another user.
  return pid > 0 && pid != ::getpid() && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// Sorted by name as text, so 10.journal comes before 2.journal.
QStringList journalsIn(const QString& folder) {
  QStringList paths;
  for (const QString& name :
       QDir(folder).entryList({QStringLiteral("*.journal")}, QDir::Files, QDir::Name))
    paths << folder + QLatin1Char('/') + name;
  return paths;
}

}  // namespace

QString JournalFolder::standardRoot() {
  QString state = qEnvironmentVariable("XDG_STATE_HOME");
  // A relative path is ignored, as XDG base directories have it.
  if (state.isEmpty() || !QDir::isAbsolutePath(state))
    state = QDir::homePath() + QStringLiteral("/.local/state");
  return state + QStringLiteral("/Tagwright");
}

JournalFolder::JournalFolder(QString root, QObject* parent)
    : QObject(parent), root_(std::move(root)) {}

JournalFolder::~JournalFolder() {
  if (lockFd_ < 0) return;
  // Removed while the lock is still held, so that no other instance can claim the folder halfway
  // through.
  if (journalsIn(folder_).isEmpty()) {
    // Whatever else is left (a base copy, a half-made file) belonged to no journal.
    QDir(folder_).removeRecursively();
  }
  ::close(lockFd_);
}

// Only the first successful call makes the folder; later ones just count up, giving stems that end
// in /1, /2 and so on. After a failure lockFd_ is still -1, so the next call starts again under a
// new random name.
std::optional<platform::Error> JournalFolder::newStem(QString* stem) {
  if (lockFd_ < 0) {
    if (std::optional<platform::Error> error = makePrivateFolder(root_)) return error;
    // Made under a hidden name and shown only once it is locked, so that no other instance
    // takes it for one whose owner has gone.
    const QString name =
        QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    const QString hidden = root_ + QStringLiteral("/.") + name;
    if (::mkdir(encoded(hidden).constData(), 0700) != 0) return platform::Error::fromErrno(errno);
    const int fd = ::open(encoded(hidden + QLatin1Char('/') + QLatin1String(kLockName)).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    int e = fd < 0 ? errno : 0;
    // ENOLCK is let through: without locks, the process id written next is what tells others that
    // the owner runs.
    if (e == 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno != ENOLCK) e = errno;
    if (e == 0 && ::write(fd, pid.constData(), size_t(pid.size())) != pid.size()) e = errno ? errno : EIO;
    // The lock belongs to the open file and not to its path, so it holds across the rename.
    if (e == 0 && ::rename(encoded(hidden).constData(), encoded(root_ + QLatin1Char('/') + name).constData()) != 0)
      e = errno;
    if (e != 0) {
      if (fd >= 0) ::close(fd);
      QDir(hidden).removeRecursively();
      return platform::Error::fromErrno(e);
    }
    lockFd_ = fd;
    folder_ = root_ + QLatin1Char('/') + name;
  }
  *stem = folder_ + QLatin1Char('/') + QString::number(++next_);
  return std::nullopt;
}

JournalRecovery::JournalRecovery(QString root) : root_(std::move(root)) {}

JournalRecovery::~JournalRecovery() {
  for (int fd : lockFds_) ::close(fd);
}

QString JournalRecovery::asideFolder() const {
  return root_ + QLatin1Char('/') + QLatin1String(kAsideName);
}

void JournalRecovery::scan() {
  const QStringList folders =
      QDir(root_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& name : folders) {
    if (name == QLatin1String(kAsideName) || name.startsWith(QLatin1Char('.'))) continue;
    const QString folder = root_ + QLatin1Char('/') + name;
    // O_CREAT lets a folder that has lost its lock file be claimed too.
    const int fd = ::open(encoded(folder + QLatin1Char('/') + QLatin1String(kLockName)).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) continue;
    bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (!free && errno == ENOLCK) free = !ownerRunning(fd);
    if (!free) {
      ::close(fd);  // its instance is running: its journals are its own
      continue;
    }
    // The two lists grow together, as finish pairs them by index. The descriptor stays open
    // because closing it would give up the claim.
    claimed_ << folder;
    lockFds_ << fd;
    for (const QString& journal : journalsIn(folder)) {
      Found found;
      found.journal = journal;
      if (std::optional<platform::Error> error = readJournal(journal, &found.page)) {
        unreadable_ << Unreadable{journal, *error};
        continue;
      }
      const JournalPage& page = found.page.page;
      if (!page.untitled && !page.path.isEmpty()) {
        const FileStamp now = platform::stampOfFile(page.path);
        DiskRecord record{page.path, page.stamp, page.digest, {}, false};
        // Compares the file as it is now with the stamp and digest the journal's header recorded.
        found.fileChanged = !stillOnDisk(record, now);
      }
      found_ << found;
    }
  }
}

void JournalRecovery::finish() {
  if (!unreadable_.isEmpty()) {
    // Kept aside under names of their own, with their base copies, for someone to look at.
    const QString aside = asideFolder();
    makePrivateFolder(aside);
    for (const Unreadable& bad : unreadable_) {
      const QFileInfo info(bad.journal);
      // The folder's name goes in front because each instance numbers its journals from 1:
      // 1.journal in folder 00ab becomes 00ab-1.journal. The base gets the same prefix, so
      // journalBasePath still leads from one to the other.
      const QString prefix = aside + QLatin1Char('/') + info.dir().dirName() + QLatin1Char('-');
      ::rename(encoded(bad.journal).constData(), encoded(prefix + info.fileName()).constData());
      const QString base = journalBasePath(bad.journal);
      if (QFileInfo::exists(base))
        ::rename(encoded(base).constData(), encoded(prefix + QFileInfo(base).fileName()).constData());
    }
  }
  for (int i = 0; i < claimed_.size(); ++i) {
    // Anything the scan did not read is kept: a folder with such files stays.
    QDir folder(claimed_[i]);
    bool onlyOurs = true;
    for (const QString& name : folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
      const bool known = name == QLatin1String(kLockName) || name.endsWith(QStringLiteral(".journal")) ||
                         name.endsWith(QStringLiteral(".base")) || name.endsWith(QStringLiteral(".tmp"));
      if (!known) onlyOurs = false;
    }
    // The lock is given up only after the removal, so another instance cannot claim a folder that
    // is being deleted.
    if (onlyOurs) folder.removeRecursively();
    ::close(lockFds_[i]);
  }
  claimed_.clear();
  // Emptied so that the destructor does not close the same descriptors a second time.
  lockFds_.clear();
  found_.clear();
  unreadable_.clear();
}

}  // namespace tagwright::documents
