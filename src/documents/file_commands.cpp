#include "documents/file_commands.h"

#include <algorithm>
#include <utility>

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "editor/editor_component.h"
#include "editor/editor_language.h"
#include "documents/editor_window.h"

namespace tagwright::documents {

using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageIcon;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString changedOutsideText(const QString& path) {
  return path + QStringLiteral(" was changed by another program.");
}

// Whether the user already chose to keep the page over the file as it is now.
bool isChangeKept(const DiskRecord& record, const FileStamp& now) {
  return record.changeKept.exists && record.changeKept == now;
}

}  // namespace

EditorWindow* asEditor(platform::ChildWindow* window) {
  if (window == nullptr || window->kind() != platform::WindowKind::Editor) return nullptr;
  return dynamic_cast<EditorWindow*>(window);
}

FileCommands::FileCommands(FileCommandServices services)
    : services_(std::move(services)), diskWatch_([this](EditorWindow& window) { checkDisk(window); }) {}

void FileCommands::reportError(const platform::Error& error) {
  if (error.isCancel()) return;
  platform::showMessage(services_.dialogs,
                        QString::number(error.number) + QStringLiteral(": ") + error.description,
                        MessageButtons::OK, MessageIcon::Information);
}

void FileCommands::reportInUse() {
  platform::showMessage(services_.dialogs, QStringLiteral("The selected file is already in use."),
                        MessageButtons::OK, MessageIcon::Information);
}

std::optional<QString> FileCommands::choosePage(platform::FileDialogKind kind) {
  platform::CommonDialog& dialog = services_.dialog;
  platform::FileDialogOptions options;
  options.filter = QString::fromLatin1(kWebPageFilter);
  const bool open = kind == platform::FileDialogKind::Open;
  // Open takes an existing file only; Save As asks before it replaces one.
  options.fileMustExist = options.pathMustExist = open;
  options.confirmOverwrite = !open;
  if (std::optional<platform::Error> failure =
          open ? dialog.showOpen(options) : dialog.showSave(options)) {
    if (failure->isCancel())
      dialogCancelled_ = true;
    else
      reportError(*failure);
    return std::nullopt;
  }
  if (dialog.fileName().isEmpty()) return std::nullopt;
  return dialog.fileName();
}

void FileCommands::open() {
  if (const std::optional<QString> path = choosePage(platform::FileDialogKind::Open))
    openPath(*path);
}

void FileCommands::openPath(const QString& path) {
  const bool inBrowser = services_.children.findBrowser(path) != nullptr;
  const bool inEditor = services_.children.findEditor(path) != nullptr;
  if (inBrowser && inEditor) {
    reportInUse();
    return;
  }
  if (inEditor) {
    services_.openBrowser(path);
    return;
  }
  if (inBrowser) {
    openInCodeView(path);
    return;
  }
  const MessageAnswer answer = platform::showMessage(
      services_.dialogs,
      QStringLiteral("The selected file can be opened in either code or browser view.") + kCrLf +
          QStringLiteral("Would you like to open the file in code view?"),
      MessageButtons::YesNo, MessageIcon::Question);
  if (answer == MessageAnswer::Yes)
    openInCodeView(path);
  else
    services_.openBrowser(path);
}

void FileCommands::openDropped(const QList<QUrl>& urls) {
  QStringList pages;
  QStringList sources;
  QStringList refused;
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) {
      refused << QStringLiteral("\"%1\" is not a file.").arg(url.toDisplayString());
      continue;
    }
    const QFileInfo file(url.toLocalFile());
    const QString path = QDir::cleanPath(file.absoluteFilePath());
    const QString suffix = file.suffix().toLower();
    const bool page = suffix == QLatin1String("htm") || suffix == QLatin1String("html");
    const bool source = languageOfFile(path) != EditorLanguage::Html;
    if (!file.exists())
      refused << QStringLiteral("\"%1\" was not found.").arg(path);
    else if (!file.isFile() || (!page && !source))
      refused << QStringLiteral("\"%1\" is not a web page, style sheet or script.").arg(path);
    else if (QStringList& list = page ? pages : sources; !list.contains(path))
      list << path;
  }
  // Said before anything opens, so that it is not taken for a failure of the pages.
  if (!refused.isEmpty()) {
    platform::showMessage(services_.dialogs,
                          refused.join(kCrLf) + kCrLf +
                              QStringLiteral("Only web pages (.htm and .html files), style sheets "
                                             "(.css files) and scripts (.js and .mjs files) can "
                                             "be opened."),
                          MessageButtons::OK, MessageIcon::Information);
  }
  for (const QString& path : std::as_const(pages)) openPath(path);
  for (const QString& path : std::as_const(sources)) openSourceFile(path);
}

void FileCommands::openSourceFile(const QString& path) {
  if (platform::ChildWindow* shown = services_.children.findEditor(path)) {
    services_.children.activate(shown);
    return;
  }
  openInCodeView(path);
}

void FileCommands::openInCodeView(const QString& path) {
  const OpenEditorResult opened = openEditor(services_.children, path);
  if (services_.adoptEditor) services_.adoptEditor(*opened.window);
  if (opened.error) {
    reportError(*opened.error);
    // An empty window captioned with the path would invite saving nothing over the file.
    services_.children.closeWindow(opened.window);
  }
}

bool FileCommands::save(platform::ChildWindow* target) {
  EditorWindow* editor = asEditor(target);
  if (editor == nullptr) return false;
  if (editor->page().isUntitled()) return saveAs(editor);
  const QString path = editor->page().filePath();
  if (!mayOverwrite(*editor, path)) return false;
  const std::optional<platform::Error> failure = editor->editor().SaveFile(path);
  dialogCancelled_ = false;
  if (failure) {
    // A write that failed is reported and the page stays modified, so nothing is lost.
    reportError(*failure);
    return false;
  }
  editor->startSettleTimer();
  return true;
}

bool FileCommands::saveAs(platform::ChildWindow* target) {
  EditorWindow* editor = asEditor(target);
  if (editor == nullptr) return false;
  const std::optional<QString> path = choosePage(platform::FileDialogKind::Save);
  if (!path) return false;
  // Two editor windows on one file would each overwrite what the other saved, under the same
  // caption.
  if (platform::ChildWindow* other = services_.children.findEditor(*path);
      other != nullptr && other != target) {
    reportInUse();
    return false;
  }
  if (std::optional<platform::Error> failure = editor->editor().SaveFile(*path)) {
    reportError(*failure);
    return false;
  }
  editor->page().setName(*path);
  editor->startSettleTimer();
  dialogCancelled_ = false;
  return true;
}

bool FileCommands::upToDate(platform::ChildWindow* target) {
  EditorWindow* editor = asEditor(target);
  if (editor == nullptr || editor->needSaved()) return false;
  const QString path = editor->page().filePath();
  if (path.isEmpty()) return false;
  DiskRecord& record = editor->page().disk();
  return record.path == path && !record.gone && stillOnDisk(record, stampOfFile(path));
}

bool FileCommands::mayOverwrite(EditorWindow& window, const QString& path) {
  DiskRecord& record = window.page().disk();
  if (record.path != path) return true;
  const FileStamp now = stampOfFile(path);
  // A file gone is written back; one that still holds what the page read is simply replaced.
  if (!now.exists || stillOnDisk(record, now)) return true;
  if (isChangeKept(record, now)) return true;
  const MessageAnswer answer = platform::showMessage(
      services_.dialogs,
      changedOutsideText(path) + kCrLf + QStringLiteral("Would you like to overwrite it?"),
      MessageButtons::YesNo, MessageIcon::Question);
  if (answer == MessageAnswer::Yes) return true;
  // Asked once: the page stays modified over this change until the user saves again.
  record.changeKept = now;
  return false;
}

void FileCommands::checkDisk(EditorWindow& window) {
  Page& page = window.page();
  DiskRecord& record = page.disk();
  const QString path = page.filePath();
  if (record.path.isEmpty() || record.path != path) return;
  const FileStamp now = stampOfFile(path);
  if (!now.exists) {
    // Deleted or moved away: the page is now all there is of it, and closing must ask.
    record.gone = true;
    window.markModified();
    return;
  }
  if (stillOnDisk(record, now)) {
    // Back as it was: the page is as modified as its text says.
    if (std::exchange(record.gone, false) && !page.hasUnsavedEdits()) window.startSettleTimer();
    return;
  }
  if (isChangeKept(record, now)) return;
  if (page.hasUnsavedEdits()) {
    services_.children.activate(&window);
    const MessageAnswer answer = platform::showMessage(
        services_.dialogs,
        changedOutsideText(path) + kCrLf +
            QStringLiteral("Would you like to reload it and lose your changes?"),
        MessageButtons::YesNo, MessageIcon::Question);
    if (answer != MessageAnswer::Yes) {
      record.changeKept = now;
      return;
    }
  }
  reload(window);
}

void FileCommands::reload(EditorWindow& window) {
  if (std::optional<platform::Error> failure = window.editor().ReloadFile(window.page().filePath())) {
    // The page keeps its text and stays modified, so that nothing of it is lost.
    reportError(*failure);
    window.markModified();
    return;
  }
  window.startSettleTimer();
}

void FileCommands::print() {
  EditorWindow* editor = asEditor(services_.children.activeChild());
  if (editor == nullptr) return;
  if (std::optional<platform::Error> failure =
          services_.dialog.showPrinter(editor->editor().Printer())) {
    reportError(*failure);  // silent when cancelled
    return;
  }
  if (std::optional<platform::Error> failure = editor->editor().PrintContents())
    reportError(*failure);
}

void FileCommands::closeWindow() {
  if (platform::ChildWindow* active = services_.children.activeChild())
    services_.children.closeWindow(active);
}

bool FileCommands::closePrompt(EditorWindow& window) {
  if (!window.needSaved()) return true;
  // The question names no page: it must be about the one the user sees.
  services_.children.activate(&window);
  const MessageAnswer answer = platform::showMessage(
      services_.dialogs,
      QStringLiteral("The current page has changed.") + kCrLf +
          QStringLiteral("Would you like to save the changes?"),
      MessageButtons::YesNoCancel, MessageIcon::Question);
  switch (answer) {
    case MessageAnswer::No: return true;
    case MessageAnswer::Yes:
      // Only a save that really wrote the page lets it close.
      return save(&window);
    default: return false;
  }
}

}  // namespace tagwright::documents
