#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include "platform/error.h"

namespace tagwright::documents {

// The largest page the editor opens. Text takes several times its size in memory while it is
// decoded and laid out; past this a page would exhaust the memory of an ordinary machine.
inline constexpr qint64 kMaxPageBytes = 256LL * 1024 * 1024;

// Reads a whole file. The error carries the system's error number and message.
std::optional<platform::Error> ReadFileBytes(const QString& path, QByteArray* bytes);

// Replaces a file's content all at once: the bytes go to a new file beside it, which then takes
// the old one's place, so that a failure at any point (full disk, read-only folder) leaves the
// old file whole. The file keeps its permissions; a path that is a symbolic link writes the
// file the link points to and keeps the link.
std::optional<platform::Error> WriteFileAtomically(const QString& path, const QByteArray& bytes);

}  // namespace tagwright::documents
