#include "app/browser_loader.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "browser/browser_module.h"

namespace tagwright::app {

namespace {

// Where the library is: beside the executable (the build tree), where the executable is
// installed, or where it was built (tests, which run from a folder of their own).
QStringList candidates() {
  const QString name = QStringLiteral(TAGWRIGHT_BROWSER_LIBRARY_NAME);
  const QDir here(QCoreApplication::applicationDirPath());
  return {here.filePath(name), here.filePath(QStringLiteral("../lib/tagwright/") + name),
          QStringLiteral(TAGWRIGHT_BROWSER_LIBRARY_BUILT)};
}

struct Loaded {
  const browser::BrowserModule* module = nullptr;
  QString error;
};

Loaded load() {
  QString reason;
  for (const QString& path : candidates()) {
    if (!QFileInfo(path).isFile()) continue;
    // Loading a library that a test already links gives back the one already there.
    void* library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      reason = QString::fromLocal8Bit(dlerror());
      continue;
    }
    using Entry = const browser::BrowserModule* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(library, "tagwright_browser_module"));
    if (entry == nullptr) {
      reason = QString::fromLocal8Bit(dlerror());
      continue;
    }
    return {entry(), {}};
  }
  if (reason.isEmpty())
    reason = QStringLiteral("%1 was not found").arg(QStringLiteral(TAGWRIGHT_BROWSER_LIBRARY_NAME));
  return {nullptr, reason};
}

}  // namespace

const browser::BrowserModule* browserModule(QString* error) {
  static const Loaded loaded = load();
  if (error != nullptr) *error = loaded.error;
  return loaded.module;
}

}  // namespace tagwright::app
