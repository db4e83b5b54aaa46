#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace tagwright::testing {

// A file's whole content, or a marker no test writes when it cannot be read.
inline QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

}  // namespace tagwright::testing
