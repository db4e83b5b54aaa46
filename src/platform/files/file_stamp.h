#pragma once

#include <QString>

struct stat;

namespace tagwright::platform {

// What a file on disk is at one moment, as far as telling a change goes. Two stamps of the
// same file differ when anything wrote it, renamed another file over it or removed it (a
// write that keeps the size within one tick of the file system's clock aside).
struct FileStamp {
  bool exists = false;
  qint64 size = 0;
  qint64 modifiedNs = 0;
  quint64 device = 0;
  quint64 inode = 0;

  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the file a path leads to (links followed); exists is false when there is none.
FileStamp stampOfFile(const QString& path);
// The stamp of a file already looked at.
FileStamp stampFromStat(const struct stat& st);

}  // namespace tagwright::platform
