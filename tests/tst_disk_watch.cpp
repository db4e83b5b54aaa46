// Pages whose files another program changes, replaces or removes while they are open, in the
// real main window with real editor windows and real files.
#include <cstdio>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include <Qsci/qsciscintilla.h>

#include "app/child_windows.h"
#include "app/commands.h"
#include "app/main_window.h"
#include "documents/disk_watch.h"
#include "documents/editor_window.h"
#include "documents/file_commands.h"
#include "editor/editor_component.h"
#include "platform/settings_store.h"
#include "support/file_bytes.h"
#include "support/fixtures.h"
#include "support/main_window_fixture.h"
#include "support/main_window_harness.h"
#include "support/scripted_dialogs.h"
#include "support/settings_stores.h"
#include "support/test_main.h"

using namespace tagwright;
using documents::EditorWindow;
using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageIcon;

namespace {

using testing::kApp;

QString ReloadQuestion(const QString& path) {
  return path + QStringLiteral(
                    " was changed by another program.\r\n"
                    "Would you like to reload it and lose your changes?");
}

QString OverwriteQuestion(const QString& path) {
  return path + QStringLiteral(
                    " was changed by another program.\r\nWould you like to overwrite it?");
}

// Writes the file as most editors do: a new file renamed over the old one.
void ReplaceByRename(const QString& path, const QByteArray& bytes) {
  QVERIFY(testing::writeFileBytes(path + QStringLiteral(".new"), bytes));
  if (std::rename(QFile::encodeName(path + ".new").constData(),
                  QFile::encodeName(path).constData()) != 0)
    qFatal("cannot rename fixture");
}

// Long enough to scroll: line n reads "<p>n</p>".
QByteArray Lines(const QByteArray& tag, int count) {
  QByteArray bytes;
  for (int i = 0; i < count; ++i) bytes += "<" + tag + ">" + QByteArray::number(i) + "</" + tag + ">\n";
  return bytes;
}

}  // namespace

class DiskWatchTest : public QObject, testing::MainWindowFixture {
  Q_OBJECT

  // A file written and opened in code view, settled; null, with a warning, when it is not.
  // The caller QVERIFYs it.
  [[nodiscard]] EditorWindow* open(const QString& name, const QByteArray& bytes) {
    return openThroughFileOpen(writePage(name, bytes));
  }

  void save() { main_->menuItem("mnuFile_cmdSave")->trigger(); }

  // Long enough for any change to have been noticed and handed on.
  static void LetTheWatchSettle() { QTest::qWait(documents::DiskWatch::kSettleMs * 6); }

  static QByteArray Text(EditorWindow* page) { return page->editor().TextBytes(); }

 private slots:
  void init() {
    startFresh();
    QVERIFY(showMain());
  }

  void cleanup() {
    // The pages are left as the test left them: no close prompt is of interest here.
    for (platform::ChildWindow* child : windows().childWindows())
      if (EditorWindow* page = documents::asEditor(child)) page->setClosePrompt({});
    main_.reset();
    TAGWRIGHT_VERIFY_ALL_ANSWERED(dialogs_);
  }

  void aPageWithoutEditsFollowsItsFile() {
    EditorWindow* page = open("site.htm", Lines("p", 200));
    QVERIFY(page);
    documents::EditorComponent& editor = page->editor();
    editor.scintillaForTests().setCursorPosition(120, 3);
    editor.scintillaForTests().setFirstVisibleLine(100);

    // However the other program writes, the page shows what it wrote, where the user was.
    const QString path = page->windowTitle();
    const struct {
      const char* how;
      std::function<void(const QByteArray&)> write;
    } writers[] = {
        {"in place", [&](const QByteArray& b) { QVERIFY(testing::writeFileBytes(path, b)); }},
        {"renamed over it", [&](const QByteArray& b) { ReplaceByRename(path, b); }},
        {"again after a rename", [&](const QByteArray& b) { ReplaceByRename(path, b); }},
        {"removed and written anew", [&](const QByteArray& b) {
           QFile::remove(path);
           QVERIFY(testing::writeFileBytes(path, b));
         }},
        {"in place after all that", [&](const QByteArray& b) { QVERIFY(testing::writeFileBytes(path, b)); }},
    };
    int round = 0;
    for (const auto& writer : writers) {
      // Each a different size, so that no write can pass for the last within a clock tick.
      const QByteArray bytes = Lines(round % 2 ? "li" : "div", 200 + 7 * ++round);
      writer.write(bytes);
      QTRY_COMPARE_WITH_TIMEOUT(Text(page), bytes, testing::kLoadTimeoutMs);
      QTRY_VERIFY_WITH_TIMEOUT(!page->needSaved(), testing::kLoadTimeoutMs);
      int line = 0;
      int index = 0;
      editor.scintillaForTests().getCursorPosition(&line, &index);
      QVERIFY2(line == 120 && index == 3, writer.how);
      QVERIFY2(editor.scintillaForTests().firstVisibleLine() == 100, writer.how);
    }
    QVERIFY(dialogs_.asked().size() == 2);  // only the Open's own two
  }

  void aPageWithEditsAsksOnce_data() {
    QTest::addColumn<MessageAnswer>("answer");
    QTest::newRow("Yes reloads") << MessageAnswer::Yes;
    QTest::newRow("No keeps the page") << MessageAnswer::No;
  }
  void aPageWithEditsAsksOnce() {
    QFETCH(MessageAnswer, answer);
    EditorWindow* page = open("edited.htm", "<p>mine</p>\n");
    QVERIFY(page);
    // Another page in front: the question brings this one forward.
    main_->commands().newPage();
    const QString path = page->windowTitle();
    page->editor().scintillaForTests().setCursorPosition(0, 0);
    QTest::keyClicks(page->editor().focusProxy(), "typed ");
    const QByteArray edited = Text(page);

    dialogs_.answerMessage(answer);
    QVERIFY(testing::writeFileBytes(path, "<p>theirs, longer</p>\n"));
    QTRY_COMPARE_WITH_TIMEOUT(dialogs_.asked().size(), 3, testing::kLoadTimeoutMs);
    const testing::AskedQuestion& asked = dialogs_.asked().constLast();
    QCOMPARE(asked.text, ReloadQuestion(path));
    QCOMPARE(asked.buttons, MessageButtons::YesNo);
    QCOMPARE(asked.icon, MessageIcon::Question);
    QCOMPARE(asked.caption, kApp);
    QCOMPARE(activeEditor(), page);

    if (answer == MessageAnswer::Yes) {
      QCOMPARE(Text(page), QByteArray("<p>theirs, longer</p>\n"));
      QTRY_VERIFY_WITH_TIMEOUT(!page->needSaved(), testing::kLoadTimeoutMs);
      return;
    }
    QCOMPARE(Text(page), edited);
    QVERIFY(page->needSaved());
    // Touched again without a change of content or stamp: not asked again. Saving writes the
    // page without asking either: the user has answered for this change.
    LetTheWatchSettle();
    QCOMPARE(dialogs_.asked().size(), 3);
    save();
    QCOMPARE(testing::fileBytes(path), edited);
    QCOMPARE(dialogs_.asked().size(), 3);
  }

  // While a modal dialog is up, an outside change waits: a reload would change the page under
  // it, and a question would land on top of it. Once it closes, the change is handled.
  void anOutsideChangeWaitsForAModalDialog_data() {
    QTest::addColumn<bool>("edited");
    QTest::newRow("without edits, reloaded after") << false;
    QTest::newRow("with edits, asked after") << true;
  }
  void anOutsideChangeWaitsForAModalDialog() {
    QFETCH(bool, edited);
    EditorWindow* page = open("waits.htm", "<p>before</p>\n");
    QVERIFY(page);
    const QString path = page->windowTitle();
    if (edited) QTest::keyClicks(page->editor().focusProxy(), "typed ");
    const QByteArray before = Text(page);
    const QByteArray after("<p>after, and longer</p>\n");

    // The other program writes while the user is in File > Open.
    bool modal = false, written = false;
    QByteArray whileOpen;
    qsizetype askedWhileOpen = -1;
    dialogs_.holdNextOpen([&] {
      modal = QApplication::activeModalWidget() != nullptr;
      written = testing::writeFileBytes(path, after);
      LetTheWatchSettle();
      whileOpen = Text(page);
      askedWhileOpen = dialogs_.asked().size();
    });
    dialogs_.cancelOpenFile();
    main_->menuItem("mnuFile_cmdOpen")->trigger();
    QVERIFY(modal);
    QVERIFY(written);
    QCOMPARE(whileOpen, before);
    QCOMPARE(askedWhileOpen, 3);  // the first Open's two and this one

    if (edited) dialogs_.answerMessage(MessageAnswer::Yes);
    QTRY_COMPARE_WITH_TIMEOUT(Text(page), after, testing::kLoadTimeoutMs);
    QCOMPARE(dialogs_.asked().size(), edited ? 4 : 3);
    if (edited) QCOMPARE(dialogs_.asked().constLast().text, ReloadQuestion(path));
  }

  void saveAsksBeforeOverwritingAnOutsideChange() {
    EditorWindow* page = open("race.htm", "<p>old</p>\n");
    QVERIFY(page);
    const QString path = page->windowTitle();
    QTest::keyClicks(page->editor().focusProxy(), "x");
    const QByteArray edited = Text(page);

    // Changed outside and saved here before the watch has told the page.
    QVERIFY(testing::writeFileBytes(path, "<p>outside</p>\n"));
    dialogs_.answerMessage(MessageAnswer::No);
    save();
    QCOMPARE(dialogs_.asked().size(), 3);
    const testing::AskedQuestion& asked = dialogs_.asked().constLast();
    QCOMPARE(asked.text, OverwriteQuestion(path));
    QCOMPARE(asked.buttons, MessageButtons::YesNo);
    QCOMPARE(asked.icon, MessageIcon::Question);
    QCOMPARE(asked.caption, kApp);
    QCOMPARE(testing::fileBytes(path), QByteArray("<p>outside</p>\n"));
    QCOMPARE(Text(page), edited);
    QVERIFY(page->needSaved());
    // That answer covers the change: the watch does not ask about it again.
    LetTheWatchSettle();
    QCOMPARE(dialogs_.asked().size(), 3);

    // A further change is asked about anew; Yes writes the page over it.
    QVERIFY(testing::writeFileBytes(path, "<p>outside again</p>\n"));
    dialogs_.answerMessage(MessageAnswer::Yes);
    save();
    QCOMPARE(dialogs_.asked().size(), 4);
    QCOMPARE(dialogs_.asked().constLast().text, OverwriteQuestion(path));
    QCOMPARE(testing::fileBytes(path), edited);
    QTRY_VERIFY_WITH_TIMEOUT(!page->needSaved(), testing::kLoadTimeoutMs);
    LetTheWatchSettle();
    QCOMPARE(dialogs_.asked().size(), 4);
  }

  void aFileGoneLeavesThePageModified() {
    EditorWindow* page = open("gone.htm", "<p>keep me</p>\n");
    QVERIFY(page);
    const QString file = page->windowTitle();

    // Back with the same bytes: as it was, not modified.
    QVERIFY(QFile::remove(file));
    QTRY_VERIFY_WITH_TIMEOUT(page->needSaved(), testing::kLoadTimeoutMs);
    QVERIFY(testing::writeFileBytes(file, "<p>keep me</p>\n"));
    QTRY_VERIFY_WITH_TIMEOUT(!page->needSaved(), testing::kLoadTimeoutMs);

    // Moved away: Save writes it back, without a question.
    QVERIFY(QFile::rename(file, path("elsewhere.htm")));
    QTRY_VERIFY_WITH_TIMEOUT(page->needSaved(), testing::kLoadTimeoutMs);
    QCOMPARE(Text(page), QByteArray("<p>keep me</p>\n"));
    save();
    QCOMPARE(testing::fileBytes(file), QByteArray("<p>keep me</p>\n"));
    QTRY_VERIFY_WITH_TIMEOUT(!page->needSaved(), testing::kLoadTimeoutMs);
    // And it is watched again.
    QVERIFY(testing::writeFileBytes(file, "<p>changed after all</p>\n"));
    QTRY_COMPARE_WITH_TIMEOUT(Text(page), QByteArray("<p>changed after all</p>\n"), testing::kLoadTimeoutMs);
    QCOMPARE(dialogs_.asked().size(), 2);
  }

  void ownSavesAreNoChange() {
    EditorWindow* page = open("own.htm", "<p>a</p>\n");
    QVERIFY(page);
    const QString first = page->windowTitle();
    QTest::keyClicks(page->editor().focusProxy(), "b");
    save();
    LetTheWatchSettle();
    // A reload would have emptied the undo history.
    QVERIFY(page->editor().CanUndo());
    QVERIFY(!page->needSaved());

    // Saved under another name, the page follows the new file and leaves the old one.
    const QString second = path("own-2.htm");
    dialogs_.answerSaveFile(second);
    main_->menuItem("mnuFile_cmdSaveAs")->trigger();
    QCOMPARE(page->windowTitle(), second);
    QTest::keyClicks(page->editor().focusProxy(), "c");
    save();
    LetTheWatchSettle();
    QVERIFY(page->editor().CanUndo());
    QVERIFY(testing::writeFileBytes(first, "<p>the old file</p>\n"));
    LetTheWatchSettle();
    QVERIFY(page->editor().CanUndo());
    QVERIFY(testing::writeFileBytes(second, "<p>the new file</p>\n"));
    QTRY_COMPARE_WITH_TIMEOUT(Text(page), QByteArray("<p>the new file</p>\n"), testing::kLoadTimeoutMs);
    QCOMPARE(dialogs_.asked().size(), 3);  // the Open's two and the Save As
  }
};

TAGWRIGHT_TEST_MAIN(DiskWatchTest)
#include "tst_disk_watch.moc"
