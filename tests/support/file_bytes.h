#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtGlobal>

namespace tagwright::testing {

// A file's whole content, or a marker no test writes when it cannot be read.
inline QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Writes a fixture as simple programs do (truncated and written in place), making its folder
// first. False, with a warning that names the file, when it could not be written whole: a test
// must not go on with a fixture it does not have.
[[nodiscard]] inline bool writeFileBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() &&
      file.flush())
    return true;
  qWarning("cannot write the fixture %s: %s", qPrintable(path), qPrintable(file.errorString()));
  return false;
}

}  // namespace tagwright::testing
