#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>
#include <QUrl>

#include "documents/disk_watch.h"
#include "platform/child_window.h"
#include "platform/dialogs.h"
#include "platform/files/error.h"

namespace tagwright::documents {

class EditorWindow;

// What the file commands need of the program around them.
struct FileCommandServices {
  platform::ChildWindowRegistry& children;
  platform::CommonDialog& dialog;  // the main window's shared common dialog
  platform::Dialogs& dialogs;      // message boxes
  // The browser view of a file: a new browser window on the path.
  std::function<void(const QString& path)> openBrowser;
  // Called with every editor window the commands create.
  std::function<void(EditorWindow& window)> adoptEditor;
};

inline constexpr const char* kWebPageFilter = "Web page (*.htm)|*.htm";

EditorWindow* asEditor(platform::ChildWindow* window);

// Open, Save, Save As, Print and Close, the close prompt of editor windows, and the one form
// in which their failures are shown. One instance serves the whole program.
class FileCommands {
 public:
  explicit FileCommands(FileCommandServices services);

  // True when the last Open or Save As dialog was cancelled and no save has completed since.
  bool dialogCancelled() const { return dialogCancelled_; }

  void open();
  // What Open does with the path its dialog gave: the question of code or browser view, or
  // the view the file is not shown in yet, or the message that it is shown in both.
  void openPath(const QString& path);
  // Files dropped onto the main window: each web page (.htm, .html) opens as Open opens it,
  // each style sheet (.css) or script (.js, .mjs) as openSourceFile opens it; whatever else was
  // dropped is refused, in one message that names each.
  void openDropped(const QList<QUrl>& urls);
  // A style sheet or a script opens in code view alone (a browser shows it as plain text): the
  // editor window that shows it already comes to the front, or a new one opens.
  void openSourceFile(const QString& path);
  // Both return true only when the text was really written.
  bool save(platform::ChildWindow* target);
  bool saveAs(platform::ChildWindow* target);
  // True when Save would have nothing to do: a titled page without unsaved edits whose file
  // still holds what the page last read or wrote.
  bool upToDate(platform::ChildWindow* target);
  void print();
  void closeWindow();

  // Asked whenever an editor window is about to close; false keeps it open.
  bool closePrompt(EditorWindow& window);
  // "<number>: <description>"; a cancelled dialog is never shown.
  void reportError(const platform::Error& error);

  // A new editor window for a file (code view); reports a file that cannot be read.
  void openInCodeView(const QString& path);

  // Watches the file of an editor window from now on, for changes made by other programs.
  void watch(EditorWindow& window) { diskWatch_.watch(window); }
  // Looks at the window's file on disk now: a file changed by another program is reloaded,
  // quietly when the page has no unsaved edits, else when the user says so; a file gone
  // leaves the page modified, so that it is saved again.
  void checkDisk(EditorWindow& window);

 private:
  // The shared dialog set up for web pages; the chosen path, or nothing when cancelled (which
  // sets DialogCancelled), failed (reported) or left empty.
  std::optional<QString> choosePage(platform::FileDialogKind kind);
  // Refuses a file that other windows already hold.
  void reportInUse();
  // Before a save over the file the page came from: false when another program changed it
  // since and the user would rather not overwrite that.
  bool mayOverwrite(EditorWindow& window, const QString& path);
  // Reads the page's file again, keeping the caret's line and column and the view's first line.
  void reload(EditorWindow& window);

  FileCommandServices services_;
  bool dialogCancelled_ = false;
  DiskWatch diskWatch_;
};

}  // namespace tagwright::documents
