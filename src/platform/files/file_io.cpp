#include "platform/files/file_io.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

namespace tagwright::platform {
namespace {

Error notAFile(const QString& path) {
  return Error{ENODEV, QStringLiteral("%1 is not a file.").arg(path)};
}

Error tooLarge() { return Error{EFBIG, QStringLiteral("The file is too large to open.")}; }

// Closes a descriptor when it goes out of scope, unless it was handed on.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now; the error number of a failed close, else 0.
  int close() {
    const int fd = fd_;
    fd_ = -1;
    return fd >= 0 && ::close(fd) != 0 ? errno : 0;
  }

 private:
  int fd_;
};

// Writes all bytes at an offset; 0, or the error number.
int writeAllAt(int fd, const char* data, qint64 size, off_t offset) {
  qint64 done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd, data + done, size_t(qMin<qint64>(size - done, 1 << 30)),
                               offset + off_t(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    done += n;
  }
  return 0;
}

// Reads a descriptor to its end from the start; 0, or the error number.
int readAll(int fd, qint64 sizeHint, qint64 maxBytes, QByteArray* out) {
  QByteArray data;
  data.resize(qsizetype(qMax<qint64>(sizeHint + 1, 64 * 1024)));
  qsizetype used = 0;
  for (;;) {
    if (used == data.size()) data.resize(data.size() * 2);
    const ssize_t got = ::pread(fd, data.data() + used, size_t(data.size() - used), off_t(used));
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) break;
    used += got;
    if (used > maxBytes) return EFBIG;
  }
  data.resize(used);
  data.squeeze();
  *out = std::move(data);
  return 0;
}

// The 16 hex digits createUnique puts after a stem.
constexpr int kUniqueDigits = 16;

// A hidden name made from the file's name, that still fits in a folder of the file system
// once createUnique adds its digits: a long file name is cut (never inside a character).
QString stemFor(const QString& folder, const QString& fileName, const QString& suffix) {
  long max = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
  if (max <= 0) max = NAME_MAX;
  QString name = fileName;
  auto stem = [&] { return QStringLiteral(".") + name + suffix; };
  while (!name.isEmpty() && QFile::encodeName(stem()).size() + kUniqueDigits > max) {
    name.chop(1);
    if (!name.isEmpty() && name.back().isHighSurrogate()) name.chop(1);
  }
  return stem();
}

// A new file that no one else has, with a random name made from the stem; the descriptor, or
// -1 with errno set. The mode is narrowed by the umask, as for any new file.
int createUnique(const QString& folder, const QString& stem, mode_t mode, QString* created) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString name = QStringLiteral("%1/%2%3")
                             .arg(folder, stem)
                             .arg(QRandomGenerator::global()->generate64(), kUniqueDigits, 16, QLatin1Char('0'));
    const int fd = ::open(QFile::encodeName(name).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      *created = name;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

bool isFolderWritable(const QString& folder) {
  return ::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) ==
         0;
}

void syncFolder(const QString& folder) {
  // Makes the rename itself durable; a file system that cannot sync a folder still renamed.
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// Where a copy of the old bytes waits while a file is overwritten in place: beside the file
// when its folder may be written, else the user's cache, else the temporary folder.
QStringList backupFolders(const QString& fileFolder, bool fileFolderWritable) {
  QStringList folders;
  if (fileFolderWritable) folders << fileFolder;
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  if (!cache.isEmpty()) folders << cache;
  folders << QDir::tempPath();
  return folders;
}

// The names of a file's extended attributes (those this user may see); nothing on failure,
// and an empty list where the file system has none.
std::optional<QList<QByteArray>> attributeNames(const QByteArray& path, int fd) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    const ssize_t size = fd >= 0 ? ::flistxattr(fd, nullptr, 0) : ::listxattr(path.constData(), nullptr, 0);
    if (size < 0) {
      if (errno == ENOTSUP) return QList<QByteArray>();
      return std::nullopt;
    }
    QByteArray list(qsizetype(size), '\0');
    const ssize_t got = fd >= 0 ? ::flistxattr(fd, list.data(), size_t(list.size()))
                                : ::listxattr(path.constData(), list.data(), size_t(list.size()));
    if (got < 0 && errno == ERANGE) continue;  // grown in between
    if (got < 0) return std::nullopt;
    list.truncate(got);
    QList<QByteArray> names = list.split('\0');
    names.removeAll(QByteArray());
    return names;
  }
  return std::nullopt;
}

// Gives the new file exactly the extended attributes of the file at the path: each copied,
// and any it got of its own (a folder's default access list) taken away. False when that
// cannot be done.
bool copyAttributes(const QString& from, int to) {
  const QByteArray source = QFile::encodeName(from);
  const std::optional<QList<QByteArray>> names = attributeNames(source, -1);
  const std::optional<QList<QByteArray>> own = attributeNames(QByteArray(), to);
  if (!names || !own) return false;
  for (const QByteArray& name : *own) {
    if (!names->contains(name) && ::fremovexattr(to, name.constData()) != 0) return false;
  }
  for (const QByteArray& name : *names) {
    QByteArray value;
    ssize_t size = 0;
    for (int attempt = 0; attempt < 8; ++attempt) {
      size = ::getxattr(source.constData(), name.constData(), nullptr, 0);
      if (size < 0) return false;
      value.resize(qsizetype(size));
      size = ::getxattr(source.constData(), name.constData(), value.data(), size_t(value.size()));
      if (size >= 0 || errno != ERANGE) break;
    }
    if (size < 0) return false;
    value.truncate(size);
    if (::fsetxattr(to, name.constData(), value.constData(), size_t(value.size()), 0) != 0)
      return false;
  }
  return true;
}

// The file a path leads to, links followed. A link to a file that is not there (yet) leads
// to the place the link names, so that writing creates the file there and the link stays.
QString linkTarget(const QString& path) {
  QByteArray name = QFile::encodeName(path);
  for (int hop = 0; hop < 40; ++hop) {
    if (char* real = ::realpath(name.constData(), nullptr)) {
      const QString found = QFile::decodeName(real);
      std::free(real);
      return found;
    }
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    QByteArray link(PATH_MAX, '\0');
    const ssize_t size = ::readlink(name.constData(), link.data(), size_t(link.size()));
    if (size <= 0 || size >= link.size()) break;
    link.truncate(size);
    if (!link.startsWith('/')) {
      const qsizetype slash = name.lastIndexOf('/');
      link.prepend(slash < 0 ? QByteArray() : name.left(slash + 1));
    }
    name = link;
  }
  return QFile::decodeName(name);
}

enum class Outcome { Written, NeedsInPlace };

// The bytes to a new file beside the old one, renamed over it. NeedsInPlace, with nothing
// left behind, when the new file cannot be made to look like the old one.
std::optional<Error> writeReplacing(const QString& target, const struct stat* old,
                                    const QByteArray& bytes, Outcome* outcome,
                                    struct stat* written) {
  *outcome = Outcome::Written;
  const QFileInfo info(target);
  const QString folder = info.absolutePath();
  QString temp;
  // A new page gets the permissions any new file gets; an old one's are copied below.
  const int raw = createUnique(folder, stemFor(folder, info.fileName(), QStringLiteral(".tmp-")),
                               old ? 0600 : 0666, &temp);
  if (raw < 0) return Error::fromErrno(errno);
  Descriptor fd(raw);
  const QByteArray tempName = QFile::encodeName(temp);
  auto fail = [&](int e) -> std::optional<Error> {
    fd.close();
    ::unlink(tempName.constData());
    return Error::fromErrno(e);
  };
  if (old) {
    if ((old->st_uid != ::geteuid() || old->st_gid != ::getegid()) &&
        ::fchown(fd.get(), old->st_uid, old->st_gid) != 0) {
      fd.close();
      ::unlink(tempName.constData());
      *outcome = Outcome::NeedsInPlace;
      return std::nullopt;
    }
    // Extended attributes, the access control list among them: where the new file cannot
    // have exactly the old one's, the old file is written in place, which keeps them all.
    if (!copyAttributes(target, fd.get())) {
      fd.close();
      ::unlink(tempName.constData());
      *outcome = Outcome::NeedsInPlace;
      return std::nullopt;
    }
    // After the owner: changing the owner clears the set-user and set-group bits.
    if (::fchmod(fd.get(), old->st_mode & 07777) != 0) return fail(errno);
  }
  if (const int e = writeAllAt(fd.get(), bytes.constData(), bytes.size(), 0)) return fail(e);
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (::fstat(fd.get(), written) != 0) return fail(errno);
  if (written->st_size != bytes.size()) return fail(EIO);
  if (const int e = fd.close()) {
    ::unlink(tempName.constData());
    return Error::fromErrno(e);
  }
  if (::rename(tempName.constData(), QFile::encodeName(target).constData()) != 0) {
    const int e = errno;
    ::unlink(tempName.constData());
    return Error::fromErrno(e);
  }
  syncFolder(folder);
  return std::nullopt;
}

// Overwrites the file itself, which stays the same file. Its old bytes are first copied
// aside and synced; should the new ones not go in whole, the old ones are put back.
std::optional<Error> writeInPlace(const QString& target, bool folderWritable,
                                  const QByteArray& bytes, struct stat* written) {
  const QByteArray name = QFile::encodeName(target);
  Descriptor fd(::open(name.constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) return Error::fromErrno(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Error::fromErrno(errno);
  if (!S_ISREG(st.st_mode)) return notAFile(target);
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  QByteArray oldBytes;
  if (const int e = readAll(fd.get(), st.st_size, std::numeric_limits<qint64>::max(), &oldBytes))
    return Error::fromErrno(e);

  // The copy of the old bytes.
  QString backup;
  int backupError = 0;
  for (const QString& folder : backupFolders(QFileInfo(target).absolutePath(), folderWritable)) {
    QDir().mkpath(folder);
    const QString stem = stemFor(folder, QFileInfo(target).fileName(), QStringLiteral(".old-"));
    Descriptor copy(createUnique(folder, stem, 0600, &backup));
    if (!copy.valid()) {
      backupError = errno;
      continue;
    }
    backupError = writeAllAt(copy.get(), oldBytes.constData(), oldBytes.size(), 0);
    if (backupError == 0 && ::fsync(copy.get()) != 0) backupError = errno;
    if (backupError == 0) backupError = copy.close();
    if (backupError == 0) break;
    copy.close();
    ::unlink(QFile::encodeName(backup).constData());
    backup.clear();
  }
  // Without a safe copy the file is not touched.
  if (backup.isEmpty()) return Error::fromErrno(backupError ? backupError : EIO);
  const QByteArray backupName = QFile::encodeName(backup);

  int e = writeAllAt(fd.get(), bytes.constData(), bytes.size(), 0);
  if (e == 0 && ::ftruncate(fd.get(), off_t(bytes.size())) != 0) e = errno;
  if (e == 0 && ::fsync(fd.get()) != 0) e = errno;
  if (e == 0 && ::fstat(fd.get(), written) != 0) e = errno;
  if (e == 0) e = fd.close();
  if (e == 0) {
    ::unlink(backupName.constData());
    return std::nullopt;
  }

  // Put the old bytes back; they fit, since the file held them.
  Descriptor again(fd.valid() ? ::dup(fd.get()) : ::open(name.constData(), O_WRONLY | O_CLOEXEC));
  fd.close();
  bool restored = again.valid() &&
                  writeAllAt(again.get(), oldBytes.constData(), oldBytes.size(), 0) == 0 &&
                  ::ftruncate(again.get(), off_t(oldBytes.size())) == 0 &&
                  ::fsync(again.get()) == 0 && again.close() == 0;
  Error error = Error::fromErrno(e);
  if (restored) {
    ::unlink(backupName.constData());
  } else {
    error.description += QStringLiteral(" The file's old content is kept in %1.").arg(backup);
  }
  return error;
}

}  // namespace

std::optional<Error> readWholeFile(const QString& path, qint64 maxBytes, QByteArray* bytes,
                                   FileStamp* stamp) {
  // Not blocking, so that opening a FIFO returns at once and can be refused below.
  Descriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) return Error::fromErrno(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Error::fromErrno(errno);
  if (S_ISDIR(st.st_mode)) return Error::fromErrno(EISDIR);
  // A device or a pipe never ends (/dev/zero) or blocks the program (a FIFO): pages are files.
  if (!S_ISREG(st.st_mode)) return notAFile(path);
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  if (st.st_size > maxBytes) return tooLarge();
  // Read to the end rather than trust the size, which may change or be unknown.
  if (const int e = readAll(fd.get(), st.st_size, maxBytes, bytes))
    return e == EFBIG ? tooLarge() : Error::fromErrno(e);
  if (stamp) *stamp = stampFromStat(st);
  return std::nullopt;
}

std::optional<Error> writeFileSafely(const QString& path, const QByteArray& bytes,
                                     FileStamp* stamp) {
  // The file the path leads to: a link is written through, and stays a link.
  QString target = linkTarget(path);
  const QByteArray targetName = QFile::encodeName(target);
  struct stat st {};
  const bool exists = ::stat(targetName.constData(), &st) == 0;
  if (exists) {
    if (S_ISDIR(st.st_mode)) return Error::fromErrno(EISDIR);
    // A pipe or a device is no page: writing one would hang or replace it with a file.
    if (!S_ISREG(st.st_mode)) return notAFile(path);
    // As the effective user, which is who will write.
    if (::faccessat(AT_FDCWD, targetName.constData(), W_OK, AT_EACCESS) != 0)
      return Error::fromErrno(errno);
  } else if (errno != ENOENT) {
    return Error::fromErrno(errno);
  }

  const bool folderWritable = isFolderWritable(QFileInfo(target).absolutePath());
  bool inPlace = exists && (st.st_nlink > 1 || !folderWritable);
  // The stamp of the file as written, from the descriptor that wrote it: read from the path
  // afterwards it could be that of another program's write in between, which would then pass
  // for this one's and go unnoticed.
  struct stat written {};
  if (!inPlace) {
    Outcome outcome = Outcome::Written;
    if (std::optional<Error> error =
            writeReplacing(target, exists ? &st : nullptr, bytes, &outcome, &written))
      return error;
    inPlace = outcome == Outcome::NeedsInPlace;
  }
  if (inPlace) {
    if (std::optional<Error> error = writeInPlace(target, folderWritable, bytes, &written))
      return error;
  }
  if (written.st_size != bytes.size())
    return Error{EIO, QStringLiteral("The file was not written completely.")};
  if (stamp) *stamp = stampFromStat(written);
  return std::nullopt;
}

}  // namespace tagwright::platform
