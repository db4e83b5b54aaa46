#include "documents/document_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSaveFile>

namespace tagwright::documents {
namespace {

// The error of a failed file operation: the system's, or, when it left none, the file's own.
platform::Error FileError(int savedErrno, const QString& description) {
  if (savedErrno != 0) return platform::Error::FromErrno(savedErrno);
  return {EIO, description};
}

}  // namespace

std::optional<platform::Error> ReadFileBytes(const QString& path, QByteArray* bytes) {
  const QByteArray name = QFile::encodeName(path);
  // Not blocking, so that opening a FIFO returns at once and can be refused below.
  const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return platform::Error::FromErrno(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    return platform::Error::FromErrno(e);
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return platform::Error::FromErrno(EISDIR);
  }
  // A device or a pipe never ends (/dev/zero) or blocks the program (a FIFO): pages are files.
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return platform::Error{ENODEV, QStringLiteral("%1 is not a file.").arg(path)};
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (st.st_size > kMaxPageBytes) {
    ::close(fd);
    return platform::Error{
        EFBIG, QStringLiteral("The file is too large to open: %1 MB; the editor takes pages of up to %2 MB.")
                   .arg(st.st_size / (1024 * 1024))
                   .arg(kMaxPageBytes / (1024 * 1024))};
  }
  QByteArray data;
  // Read to the end rather than trust the size, which may change or be unknown.
  qsizetype capacity = st.st_size > 0 ? qsizetype(st.st_size) + 1 : 64 * 1024;
  data.resize(capacity);
  qsizetype used = 0;
  for (;;) {
    if (used == data.size()) data.resize(data.size() * 2);
    const ssize_t got = ::read(fd, data.data() + used, size_t(data.size() - used));
    if (got < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      ::close(fd);
      return platform::Error::FromErrno(e);
    }
    if (got == 0) break;
    used += got;
    if (used > kMaxPageBytes) {
      ::close(fd);
      return platform::Error{EFBIG, QStringLiteral("The file is too large to open.")};
    }
  }
  ::close(fd);
  data.resize(used);
  data.squeeze();
  *bytes = std::move(data);
  return std::nullopt;
}

std::optional<platform::Error> WriteFileAtomically(const QString& path, const QByteArray& bytes) {
  // Look at the file the path leads to (stat and faccessat follow links): a folder, or a file the
  // user may not write, is refused before anything is written.
  const QByteArray name = QFile::encodeName(path);
  struct stat st {};
  if (::stat(name.constData(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return platform::Error::FromErrno(EISDIR);
    // As the effective user, which is who will write.
    if (::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0)
      return platform::Error::FromErrno(errno);
  } else if (errno != ENOENT) {
    return platform::Error::FromErrno(errno);
  }

  // QSaveFile follows the link, writes a temporary file in the same folder with the old file's
  // permissions and renames it over the old one only when everything was written.
  QSaveFile file(path);
  file.setDirectWriteFallback(false);
  errno = 0;
  if (!file.open(QIODevice::WriteOnly)) return FileError(errno, file.errorString());
  errno = 0;
  if (file.write(bytes) != bytes.size()) {
    const platform::Error error = FileError(errno, file.errorString());
    file.cancelWriting();
    return error;
  }
  // Small writes sit in the file's buffer; a full disk shows only when it is flushed, and
  // commit() would rename the short file over the old one regardless.
  errno = 0;
  if (!file.flush()) {
    const platform::Error error = FileError(errno, file.errorString());
    file.cancelWriting();
    return error;
  }
  errno = 0;
  if (!file.commit()) return FileError(errno, file.errorString());
  // commit() does not look at the result of syncing and closing; a file that came out short
  // must not count as saved.
  struct stat written {};
  if (::stat(name.constData(), &written) != 0) return platform::Error::FromErrno(errno);
  if (written.st_size != bytes.size())
    return platform::Error{EIO, QStringLiteral("The file was not written completely.")};
  return std::nullopt;
}

}  // namespace tagwright::documents
