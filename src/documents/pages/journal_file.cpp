#include "documents/pages/journal_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QThreadPool>

namespace tagwright::documents {
namespace {

qint64 crashAfterBytes = -1;

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

// Copies a whole file between descriptors in the kernel, without passing through the
// program's memory; 0 or the error number.
int copyAll(int from, int to, qint64 size) {
  loff_t in = 0;
  loff_t out = 0;
  while (in < size) {
    const ssize_t n = ::copy_file_range(from, &in, to, &out, size_t(size - in), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
      // Another file system or kernel: by hand.
      char buffer[1 << 16];
      while (in < size) {
        const ssize_t got = ::pread(from, buffer, sizeof buffer, in);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return got < 0 ? errno : EIO;
        for (ssize_t done = 0; done < got;) {
          const ssize_t put = ::pwrite(to, buffer + done, size_t(got - done), out);
          if (put < 0 && errno == EINTR) continue;
          if (put <= 0) return put < 0 ? errno : EIO;
          done += put;
          out += put;
        }
        in += got;
      }
      return 0;
    }
    if (n < 0) return errno;
    if (n == 0) return EIO;  // shorter than it said
  }
  return 0;
}

}  // namespace

void JournalFile::setCrashAfterBytesForTest(qint64 bytes) { crashAfterBytes = bytes; }

JournalFile::JournalFile(QString stem)
    : path_(stem + QStringLiteral(".journal")), basePath_(stem + QStringLiteral(".base")) {}

JournalFile::~JournalFile() {
  if (fd_ >= 0) ::close(fd_);
}

int JournalFile::writeAt(int fd, const char* data, qint64 size, qint64 offset) {
  if (dead_) return EIO;
  qint64 allowed = size;
  if (crashAfterBytes >= 0) allowed = qMin(size, crashAfterBytes);
  qint64 done = 0;
  while (done < allowed) {
    const ssize_t n = ::pwrite(fd, data + done, size_t(allowed - done), off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    done += n;
  }
  if (allowed < size) {
    // The process "died" here: nothing is cleaned up, and nothing more is written.
    crashAfterBytes = -1;
    dead_ = true;
    return EIO;
  }
  if (crashAfterBytes >= 0) crashAfterBytes -= size;
  return 0;
}

void JournalFile::syncLater() {
  // On the disk itself in a while, off the user's thread: a sync can take long on a busy
  // disk, and only a power cut needs it (the system keeps written bytes past a crash).
  const int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return;
  QThreadPool::globalInstance()->start([copy] {
    ::fdatasync(copy);
    ::close(copy);
  });
}

bool JournalFile::copyBase(const QString& file, const FileStamp& expected) {
  if (dead_) return false;
  const int from = ::open(encoded(file).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (from < 0) return false;
  struct stat before {};
  const QByteArray temp = encoded(basePath_ + QStringLiteral(".tmp"));
  bool ok = ::fstat(from, &before) == 0 && S_ISREG(before.st_mode) &&
            platform::stampFromStat(before) == expected;
  if (ok) {
    const int to = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ok = to >= 0 && copyAll(from, to, before.st_size) == 0;
    struct stat after {};
    ok = ok && ::fstat(from, &after) == 0 && platform::stampFromStat(after) == expected;
    if (to >= 0 && ::close(to) != 0) ok = false;
    ok = ok && ::rename(temp.constData(), encoded(basePath_).constData()) == 0;
    if (!ok) ::unlink(temp.constData());
  }
  ::close(from);
  hasBase_ = hasBase_ || ok;
  return ok;
}

std::optional<platform::Error> JournalFile::create(const QByteArray& records) {
  if (dead_) return platform::Error::fromErrno(EIO);
  const QByteArray temp = encoded(path_ + QStringLiteral(".tmp"));
  const int fd = ::open(temp.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return platform::Error::fromErrno(errno);
  int e = writeAt(fd, records.constData(), records.size(), 0);
  if (dead_) {
    ::close(fd);
    return platform::Error::fromErrno(e);
  }
  if (e == 0 && ::rename(temp.constData(), encoded(path_).constData()) != 0) e = errno;
  if (e != 0) {
    ::close(fd);
    ::unlink(temp.constData());
    return platform::Error::fromErrno(e);
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  size_ = records.size();
  syncLater();
  return std::nullopt;
}

std::optional<platform::Error> JournalFile::append(const QByteArray& records) {
  if (fd_ < 0) return create(records);
  const int e = writeAt(fd_, records.constData(), records.size(), size_);
  if (dead_) return platform::Error::fromErrno(e);
  if (e != 0) {
    // A torn batch would be skipped when read, but the next one must not land behind it.
    (void)::ftruncate(fd_, off_t(size_));
    return platform::Error::fromErrno(e);
  }
  size_ += records.size();
  syncLater();
  return std::nullopt;
}

void JournalFile::remove() {
  if (dead_) return;
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
    ::unlink(encoded(path_).constData());
  }
  if (hasBase_) ::unlink(encoded(basePath_).constData());
  hasBase_ = false;
  size_ = 0;
}

void JournalFile::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  dead_ = true;
}

}  // namespace tagwright::documents
