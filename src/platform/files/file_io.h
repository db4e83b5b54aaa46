#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include "platform/files/error.h"
#include "platform/files/file_stamp.h"

namespace tagwright::platform {

// Reads a whole regular file of at most maxBytes (EFBIG past that). A directory, device or pipe
// is refused without being read. The error carries the system's error number and message. The
// stamp, when asked for, is that of the file as it was read.
std::optional<Error> readWholeFile(const QString& path, qint64 maxBytes, QByteArray* bytes,
                                   FileStamp* stamp = nullptr);

// Replaces a file's content so that a failure at any point (full disk, read-only folder)
// leaves the old file whole, and the file stays what it was: its owner, group, permissions,
// extended attributes (its access list among them) and other hard links. A path that is a
// symbolic link writes the file the link points to, also when that file is not there, and
// keeps the link. Anything but a regular file is refused. The stamp, when asked for, is that
// of the file as written.
//
// The bytes normally go to a new file beside the old one, which then takes its place. Where
// that would change what the file is (the new file cannot have the old one's owner, group or
// attributes, the file has other links, or the folder may not be written) the file is overwritten in place
// instead, with a copy of its old bytes kept aside until the new ones are on disk.
std::optional<Error> writeFileSafely(const QString& path, const QByteArray& bytes,
                                     FileStamp* stamp = nullptr);

}  // namespace tagwright::platform
