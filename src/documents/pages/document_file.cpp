/*
 * Reads page files up to a size limit and tells, by stamp first and digest second, whether a file
 * still holds the bytes last recorded.
 */
#include "documents/pages/document_file.h"

#include <cerrno>

#include <QCryptographicHash>

namespace tagwright::documents {

QByteArray contentDigest(const QByteArray& bytes) {
  // Tells accidental differences apart, fast enough to run on every load and save.
  return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

bool stillOnDisk(DiskRecord& record, const FileStamp& now) {
  if (!now.exists || !record.stamp.exists) return false;
  if (now == record.stamp) return true;
  // Another size means other bytes, so the file need not be read.
  if (now.size != record.stamp.size) return false;
  QByteArray bytes;
  FileStamp read;
  if (readFileBytes(record.path, &bytes, &read)) return false;
  if (contentDigest(bytes) != record.digest) return false;
  // Takes the stamp of this read, not the one passed in, as the file may have been touched in
  // between.
  record.stamp = read;
  return true;
}

std::optional<platform::Error> readFileBytes(const QString& path, QByteArray* bytes,
                                             FileStamp* stamp) {
  std::optional<platform::Error> error = platform::readWholeFile(path, kMaxPageBytes, bytes, stamp);
  if (error && error->number == EFBIG) {
    // The size is asked for afresh, and the message is replaced only if it is still over the
    // limit: 300 MB against 256 MB, say.
    const qint64 size = stampOfFile(path).size;
    if (size > kMaxPageBytes)
      error->description =
          QStringLiteral("The file is too large to open: %1 MB; the editor takes pages of up to %2 MB.")
              .arg(size / (1024 * 1024))
              .arg(kMaxPageBytes / (1024 * 1024));
  }
  return error;
}

}  // namespace tagwright::documents
