#pragma once

#include <memory>

#include <QTemporaryDir>
#include <QtTest>

#include "app/child_windows.h"
#include "app/main_window.h"
#include "documents/editor_window.h"
#include "documents/file_commands.h"
#include "platform/settings_store.h"
#include "support/file_bytes.h"
#include "support/fixtures.h"
#include "support/main_window_harness.h"
#include "support/scripted_dialogs.h"
#include "support/settings_stores.h"

namespace tagwright::testing {

// What a test of the main window and its pages works with: the real main window on the real
// settings store, its questions asked of the scripted dialogs, and a folder of the test's own
// for the files it writes. A test class derives from it besides QObject; its init() calls
// startFresh() and QVERIFYs showMain(), its cleanup() ends with
//     main_.reset();
//     TAGWRIGHT_VERIFY_ALL_ANSWERED(dialogs_);
class MainWindowFixture {
 protected:
  // No settings, no scripted answers and a new empty folder: as at a first start.
  void startFresh() {
    clearIniSettings(kApp);
    dialogs_.reset();
    dir_ = std::make_unique<QTemporaryDir>();
  }

  // Makes the main window and shows it; false, with a warning, when it is not on screen in
  // time. The caller QVERIFYs it.
  [[nodiscard]] bool showMain() { return showMainWindow(main_, settings_, dialogs_); }

  app::MdiChildWindows& windows() { return main_->windows(); }
  documents::EditorWindow* activeEditor() { return documents::asEditor(windows().activeChild()); }

  // File > New: the new page.
  documents::EditorWindow* newPage() {
    main_->commands().newPage();
    return activeEditor();
  }

  QString path(const QString& name) const { return dir_->filePath(name); }

  // Writes a file into the test's folder; its path. A file that cannot be written ends the test
  // program: nothing after it would mean anything.
  QString writePage(const QString& name, const QByteArray& bytes) {
    if (!writeFileBytes(path(name), bytes)) qFatal("cannot write %s", qPrintable(path(name)));
    return path(name);
  }

  // The file opened in code view, settled (counted as not modified); null, with a warning,
  // when it does not open or settle. The caller QVERIFYs it. No question is asked.
  [[nodiscard]] documents::EditorWindow* openInCodeView(const QString& path) {
    main_->commands().fileCommands().openInCodeView(path);
    return settled(path);
  }

  // The same through File > Open, its dialog answered with the path and, for a file not open
  // yet, the code-or-browser question with Yes.
  [[nodiscard]] documents::EditorWindow* openThroughFileOpen(const QString& path) {
    dialogs_.answerOpenFile(path);
    dialogs_.answerMessage(platform::MessageAnswer::Yes);
    main_->menuItem("mnuFile_cmdOpen")->trigger();
    return settled(path);
  }

  // How many child windows of the kind are open.
  int childCount(platform::WindowKind kind) {
    int n = 0;
    for (platform::ChildWindow* w : windows().childWindows()) n += w->kind() == kind;
    return n;
  }

  platform::IniSettingsStore settings_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<app::MainWindow> main_;
  std::unique_ptr<QTemporaryDir> dir_;

 private:
  documents::EditorWindow* settled(const QString& path) {
    documents::EditorWindow* page = activeEditor();
    if (page != nullptr && QTest::qWaitFor([page] { return !page->needSaved(); }, kLoadTimeoutMs))
      return page;
    qWarning("%s did not open and settle", qPrintable(path));
    return nullptr;
  }
};

}  // namespace tagwright::testing
