#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include "platform/files/error.h"
#include "platform/files/file_io.h"
#include "platform/files/file_stamp.h"

namespace tagwright::documents {

// The largest page the editor opens. Text takes several times its size in memory while it is
// decoded and laid out; past this a page would exhaust the memory of an ordinary machine.
inline constexpr qint64 kMaxPageBytes = 256LL * 1024 * 1024;

using platform::FileStamp;
using platform::stampOfFile;

// A digest of a file's bytes, to tell whether a file whose stamp changed still holds them.
QByteArray contentDigest(const QByteArray& bytes);

// What a page last read from or wrote to its file.
struct DiskRecord {
  QString path;  // empty before the first load or save
  FileStamp stamp;
  QByteArray digest;
  // An outside change the user chose to keep the page over: not asked about again.
  FileStamp changeKept;
  // The file was found gone since; the page was marked modified for it.
  bool gone = false;
};

// Whether the file of the record, now stamped so, still holds the bytes recorded: the same
// stamp, or a new stamp on the same bytes (which the record then takes, so that the file is
// read once per change). A file that is gone does not.
bool stillOnDisk(DiskRecord& record, const FileStamp& now);

// Reads a whole page file, of at most kMaxPageBytes. The error carries the system's error number
// and message. The stamp, when asked for, is that of the file as it was read.
std::optional<platform::Error> readFileBytes(const QString& path, QByteArray* bytes,
                                             FileStamp* stamp = nullptr);

using platform::writeFileSafely;

}  // namespace tagwright::documents
