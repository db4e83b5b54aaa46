/*
 * Routes a reference to the window that suits it and tells callers which pages are open and what
 * they hold. A web address goes straight to the browser; a local path is first created if missing
 * and agreed to, then goes by its suffix to an editor or the browser. Open pages are identified by
 * cleaned absolute path.
 */
#include "app/reference_opening.h"

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "documents/editor_window.h"
#include "documents/file_commands.h"
#include "editor/editor_component.h"

namespace tagwright::app {

namespace {

// Only the last suffix counts, in any case: "site.min.CSS" gives "css" and opens here,
// "page.html.bak" gives "bak" and does not.
bool opensInEditor(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  for (const char* each : {"htm", "html", "xhtml", "css", "js", "mjs"})
    if (suffix == QLatin1String(each)) return true;
  return false;
}

}  // namespace

ReferenceOpening::ReferenceOpening(platform::ChildWindowRegistry& children,
                                   platform::Dialogs& dialogs, documents::FileCommands& files,
                                   std::function<void(const QString&)> openBrowser)
    : children_(children), dialogs_(dialogs), files_(files), openBrowser_(std::move(openBrowser)) {}

QStringList ReferenceOpening::openPages() const {
  QStringList pages;
  for (platform::ChildWindow* window : children_.childWindows())
    if (documents::EditorWindow* editor = documents::asEditor(window))
      if (const QString path = editor->page().filePath(); !path.isEmpty())
        pages << QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  return pages;
}

// The path must have the form openPages() returns, as it is compared unchanged. An open but empty
// page gives empty bytes, a page not open gives nullopt.
std::optional<QByteArray> ReferenceOpening::openPageText(const QString& path) const {
  for (platform::ChildWindow* window : children_.childWindows())
    if (documents::EditorWindow* editor = documents::asEditor(window))
      if (const QString file = editor->page().filePath();
          !file.isEmpty() && QDir::cleanPath(QFileInfo(file).absoluteFilePath()) == path)
        return editor->editor().TextBytes();
  return std::nullopt;
}

void ReferenceOpening::openReference(const QUrl& target) {
  if (!target.isLocalFile()) {
    openBrowser_(target.toString());
    return;
  }
  const QString path = QDir::cleanPath(target.toLocalFile());
  const QFileInfo file(path);
  if (!file.exists()) {
    const platform::MessageAnswer answer = platform::showMessage(
        dialogs_,
        QStringLiteral("%1 was not found.\r\nWould you like to create it, empty?")
            .arg(QDir::toNativeSeparators(path)),
        platform::MessageButtons::YesNo, platform::MessageIcon::Question);
    if (answer != platform::MessageAnswer::Yes) return;
    QFile created(path);
    // Cleared so that a failure below is not reported with an older call's error; if none is set,
    // EIO stands in.
    errno = 0;
    // Folders come first, as open() does not make them. NewOnly fails if the file has appeared
    // meanwhile, so its content is not truncated.
    if (!QDir().mkpath(file.absolutePath()) ||
        !created.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      files_.reportError(platform::Error::fromErrno(errno != 0 ? errno : EIO));
      return;
    }
    created.close();
  }
  if (file.isDir() || !opensInEditor(path)) {
    openBrowser_(path);
    return;
  }
  if (platform::ChildWindow* shown = children_.findEditor(path)) {
    children_.activate(shown);
    return;
  }
  files_.openInCodeView(path);
}

}  // namespace tagwright::app
