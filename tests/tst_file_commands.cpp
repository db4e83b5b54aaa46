// File > Open, Save, Save As, Print and Close, and the close prompt, in the real main window
// with real editor and browser windows and real files.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

#include "app/child_windows.h"
#include "app/commands.h"
#include "app/main_window.h"
#include "browser/browser_window.h"
#include "documents/editor_window.h"
#include "documents/file_commands.h"
#include "editor/editor_component.h"
#include "platform/settings_store.h"
#include "support/as_nobody.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"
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
using Kind = testing::AskedQuestion::Kind;

namespace {

using testing::kApp;
const QString kCodeViewQuestion = QStringLiteral(
    "The selected file can be opened in either code or browser view.\r\n"
    "Would you like to open the file in code view?");
const QString kClosePrompt = QStringLiteral(
    "The current page has changed.\r\nWould you like to save the changes?");


}  // namespace

class FileCommandsTest : public QObject, testing::MainWindowFixture {
  Q_OBJECT

  documents::FileCommands& fileCommands() { return main_->commands().fileCommands(); }

  static void type(EditorWindow* page, const QString& text) {
    QTest::keyClicks(page->editor().focusProxy(), text);
  }

  // File > Open answered with a path, and for a file not open yet Yes (code view) or No.
  void openFile(const QString& path, std::optional<MessageAnswer> codeView = std::nullopt) {
    dialogs_.answerOpenFile(path);
    if (codeView) dialogs_.answerMessage(*codeView);
    main_->menuItem("mnuFile_cmdOpen")->trigger();
  }

  const testing::AskedQuestion& lastAsked() { return dialogs_.asked().constLast(); }

 private slots:
  void init() {
    startFresh();
    // Open to others, so that the tests that drop root can still reach it.
    QFile::setPermissions(dir_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadGroup | QFile::ExeGroup |
                                            QFile::ReadOther | QFile::ExeOther);
    QVERIFY(showMain());
  }

  // The main window goes first, so that a question asked while it is being destroyed is still
  // caught by the check that follows.
  void cleanup() {
    main_.reset();
    TAGWRIGHT_VERIFY_ALL_ANSWERED(dialogs_);
  }

  void openDecidesBetweenCodeViewAndBrowserView() {
    const QString page = writePage("page.htm", "<p>one</p>\n");

    // Not open anywhere: the question, exactly; Yes opens the code view.
    openFile(page, MessageAnswer::Yes);
    QCOMPARE(dialogs_.asked().size(), 2);
    const testing::AskedQuestion& dialog = dialogs_.asked()[0];
    QCOMPARE(dialog.kind, Kind::OpenFile);
    QCOMPARE(dialog.filter, QString("Web page (*.htm)|*.htm"));
    QCOMPARE(dialog.flags, 6144);
    const testing::AskedQuestion& question = dialogs_.asked()[1];
    QCOMPARE(question.text, kCodeViewQuestion);
    QCOMPARE(question.buttons, MessageButtons::YesNo);
    QCOMPARE(question.icon, MessageIcon::Question);
    QCOMPARE(question.caption, kApp);
    EditorWindow* editor = activeEditor();
    QVERIFY(editor);
    QCOMPARE(editor->windowTitle(), page);
    QCOMPARE(editor->editor().TextBytes(), QByteArray("<p>one</p>\n"));
    QTRY_VERIFY(!editor->needSaved());

    // Already in an editor: a browser window, without asking; the dialog offers the last name.
    openFile(page);
    QCOMPARE(dialogs_.asked().size(), 3);
    QCOMPARE(lastAsked().fileName, page);
    QCOMPARE(childCount(platform::WindowKind::Browser), 1);
    QVERIFY(windows().findBrowser(page));
    QCOMPARE(windows().activeChild(), windows().findBrowser(page));

    // In both views: the message and nothing more.
    openFile(page, MessageAnswer::OK);
    QCOMPARE(lastAsked().text, QString("The selected file is already in use."));
    QCOMPARE(lastAsked().buttons, MessageButtons::OK);
    QCOMPARE(lastAsked().icon, MessageIcon::Information);
    QCOMPARE(windows().childWindows().size(), 2);
  }

  void openShownOnlyInABrowserGivesTheCodeViewWithoutAsking() {
    const QString page = writePage("b.htm", "<b>b</b>");
    openFile(page, MessageAnswer::No);
    QCOMPARE(childCount(platform::WindowKind::Browser), 1);
    QCOMPARE(childCount(platform::WindowKind::Editor), 0);
    openFile(page);
    QCOMPARE(childCount(platform::WindowKind::Editor), 1);
    QCOMPARE(activeEditor()->windowTitle(), page);
    QCOMPARE(dialogs_.asked().size(), 3);  // dialog, question, dialog
  }

  void aPathInOtherLetterCaseIsNotOpen() {
    const QString upper = writePage("Case.htm", "upper");
    const QString lower = writePage("case.htm", "lower");
    openFile(upper, MessageAnswer::Yes);
    openFile(lower, MessageAnswer::Yes);
    QCOMPARE(childCount(platform::WindowKind::Editor), 2);
    QCOMPARE(childCount(platform::WindowKind::Browser), 0);
    QCOMPARE(activeEditor()->editor().TextBytes(), QByteArray("lower"));
  }

  void cancelledOpenShowsNothing() {
    QVERIFY(!fileCommands().dialogCancelled());
    dialogs_.cancelOpenFile();
    main_->menuItem("mnuFile_cmdOpen")->trigger();
    QVERIFY(fileCommands().dialogCancelled());
    QVERIFY(windows().childWindows().isEmpty());
    QCOMPARE(dialogs_.asked().size(), 1);
  }

  void aFileThatCannotBeReadIsReportedAndLeavesNoWindow() {
    const QString missing = path("gone.htm");
    dialogs_.answerOpenFile(missing);
    dialogs_.answerMessage(MessageAnswer::Yes);
    dialogs_.answerMessage(MessageAnswer::OK);
    main_->menuItem("mnuFile_cmdOpen")->trigger();
    QCOMPARE(lastAsked().icon, MessageIcon::Information);
    QVERIFY2(lastAsked().text.startsWith(QString::number(ENOENT) + ": "),
             qPrintable(lastAsked().text));
    QTRY_VERIFY(windows().childWindows().isEmpty());
  }

  void saveAsksForANameOnceThenWritesWithoutAsking() {
    EditorWindow* page = newPage();
    type(page, "<h1>Hi</h1>");
    QVERIFY(page->needSaved());
    const QString target = path("hi.htm");
    dialogs_.answerSaveFile(target);
    QVERIFY(main_->commands().save());
    QCOMPARE(lastAsked().kind, Kind::SaveFile);
    QCOMPARE(lastAsked().filter, QString("Web page (*.htm)|*.htm"));
    QCOMPARE(lastAsked().flags, 2);
    QCOMPARE(page->windowTitle(), target);
    QCOMPARE(testing::fileBytes(target), QByteArray("<h1>Hi</h1>"));
    QTRY_VERIFY(!page->needSaved());
    QVERIFY(!fileCommands().dialogCancelled());

    type(page, "!");
    QVERIFY(page->needSaved());
    main_->toolbarButton(3)->trigger();  // the toolbar's Save
    QCOMPARE(dialogs_.asked().size(), 1);
    QCOMPARE(testing::fileBytes(target), QByteArray("<h1>Hi</h1>!"));
    QTRY_VERIFY(!page->needSaved());
    // Saving under a name does not give back the untitled number.
    const qint64 count = documents::newPageCount();
    QCOMPARE(newPage()->windowTitle(), QString("Web Page %1").arg(count + 1));
  }

  // Save As onto a file open in another editor window is refused as Open refuses a file in
  // use: nothing is written and the page keeps its name. Onto its own file it simply saves.
  void saveAsOntoAFileOpenElsewhereIsRefused_data() {
    QTest::addColumn<bool>("titled");  // the page saved: untitled, or another file's
    QTest::newRow("untitled page") << false;
    QTest::newRow("titled page") << true;
  }

  void saveAsOntoAFileOpenElsewhereIsRefused() {
    QFETCH(bool, titled);
    const QString taken = writePage("taken.htm", "<p>theirs</p>");
    openFile(taken, MessageAnswer::Yes);
    EditorWindow* theirs = activeEditor();
    QTRY_VERIFY(!theirs->needSaved());
    EditorWindow* page = nullptr;
    if (titled) {
      openFile(writePage("mine.htm", ""), MessageAnswer::Yes);
      page = activeEditor();
    } else {
      page = newPage();
    }
    type(page, "<p>mine</p>");
    const QString caption = page->windowTitle();
    const int asked = dialogs_.asked().size();
    dialogs_.answerSaveFile(taken);
    dialogs_.answerMessage(MessageAnswer::OK);
    QVERIFY(!main_->commands().saveAs());
    QCOMPARE(dialogs_.asked().size(), asked + 2);
    QCOMPARE(lastAsked().kind, Kind::Message);
    QCOMPARE(lastAsked().text, QString("The selected file is already in use."));
    QCOMPARE(lastAsked().buttons, MessageButtons::OK);
    QCOMPARE(lastAsked().icon, MessageIcon::Information);
    QCOMPARE(lastAsked().caption, kApp);
    QCOMPARE(page->windowTitle(), caption);
    QVERIFY(page->needSaved());
    QCOMPARE(testing::fileBytes(taken), QByteArray("<p>theirs</p>"));
    if (titled) QCOMPARE(testing::fileBytes(caption), QByteArray());
    QCOMPARE(theirs->windowTitle(), taken);
    QCOMPARE(theirs->editor().TextBytes(), QByteArray("<p>theirs</p>"));
    QVERIFY(!theirs->needSaved());

    // The page that holds the file may save itself onto it.
    type(theirs, "!");
    dialogs_.answerSaveFile(taken);
    QVERIFY(main_->commands().saveAs(theirs));
    QCOMPARE(testing::fileBytes(taken), QByteArray("!<p>theirs</p>"));
    QCOMPARE(theirs->windowTitle(), taken);
  }

  // Each row names a target below the temporary folder and the error number the message has to
  // begin with. The rows fail at different points: three when the target is opened, and the last
  // one while its bytes are being written.
  void failedWritesAreReportedAndLoseNothing_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("errorNumber");
    QTest::newRow("folder that does not exist") << "missing/page.htm" << ENOENT;
    QTest::newRow("a folder in the way") << "folder" << EISDIR;
    QTest::newRow("read-only folder") << "locked/page.htm" << EACCES;
    // A file size limit fails the write the way a full disk does.
    QTest::newRow("disk full") << "full/page.htm" << EFBIG;
  }

  void failedWritesAreReportedAndLoseNothing() {
    QFETCH(QString, where);
    QFETCH(int, errorNumber);
    QDir(dir_->path()).mkdir("folder");
    QDir(dir_->path()).mkdir("locked");
    QDir(dir_->path()).mkdir("full");
    ::chmod(QFile::encodeName(path("full")).constData(), 0777);
    QFile::setPermissions(path("locked"),
                          QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    {
      // Save As of an untitled page, with the permissions of an ordinary user.
      testing::AsNobody nobody;
      std::optional<testing::FileSizeLimit> full;
      if (errorNumber == EFBIG) full.emplace(16);
      EditorWindow* page = newPage();
      const QString caption = page->windowTitle();
      type(page, "<p>keep me, a page longer than the disk has room for</p>");
      dialogs_.answerSaveFile(path(where));
      dialogs_.answerMessage(MessageAnswer::OK);
      QVERIFY(!main_->commands().saveAs());
      QCOMPARE(lastAsked().buttons, MessageButtons::OK);
      QCOMPARE(lastAsked().icon, MessageIcon::Information);
      // The OS error number and its message.
      QVERIFY2(lastAsked().text.startsWith(QString::number(errorNumber) + ": ") &&
                   lastAsked().text.size() > 5,
               qPrintable(lastAsked().text));
      QCOMPARE(page->windowTitle(), caption);
      QTest::qWait(20);
      QVERIFY(page->needSaved());
    }
    // Nothing was put in the folder's place.
    QVERIFY(!QFile::exists(path(where)) || QFileInfo(path(where)).isDir());
  }

  void failedSaveOfATitledPageKeepsItModifiedAndOpen() {
    QDir(dir_->path()).mkdir("doomed");
    const QString file = path("doomed/page.htm");
    writePage("doomed/page.htm", "old");
    openFile(file, MessageAnswer::Yes);
    EditorWindow* page = activeEditor();
    QTRY_VERIFY(!page->needSaved());
    type(page, "new ");
    QVERIFY(QDir(path("doomed")).removeRecursively());

    dialogs_.answerMessage(MessageAnswer::OK);
    QVERIFY(!main_->commands().save());
    QVERIFY2(lastAsked().text.startsWith(QString::number(ENOENT) + ": "),
             qPrintable(lastAsked().text));
    QTest::qWait(20);
    QVERIFY(page->needSaved());

    // Yes at the close prompt tries again, fails again, and the window stays.
    dialogs_.answerMessage(MessageAnswer::Yes);
    dialogs_.answerMessage(MessageAnswer::OK);
    main_->menuItem("mnuFile_cmdClose")->trigger();
    QCOMPARE(windows().childWindows().size(), 1);
    QCOMPARE(page->editor().TextBytes(), QByteArray("new old"));
    QVERIFY(page->needSaved());
  }

  void closePromptAnswers() {
    // A page closed without typing goes without a prompt.
    newPage();
    main_->menuItem("mnuFile_cmdClose")->trigger();
    QVERIFY(windows().childWindows().isEmpty());
    QVERIFY(dialogs_.asked().isEmpty());

    const QString path = writePage("p.htm", "old");
    openFile(path, MessageAnswer::Yes);
    EditorWindow* page = activeEditor();
    QTRY_VERIFY(!page->needSaved());
    type(page, "x");

    // Cancel keeps it, unchanged.
    dialogs_.answerMessage(MessageAnswer::Cancel);
    QVERIFY(!windows().closeWindow(page));
    QCOMPARE(lastAsked().text, kClosePrompt);
    QCOMPARE(lastAsked().buttons, MessageButtons::YesNoCancel);
    QCOMPARE(lastAsked().icon, MessageIcon::Question);
    QCOMPARE(lastAsked().caption, kApp);
    QVERIFY(page->needSaved());
    QCOMPARE(page->editor().TextBytes(), QByteArray("xold"));

    // Yes after a cancelled Open: written, and closed.
    dialogs_.cancelOpenFile();
    main_->menuItem("mnuFile_cmdOpen")->trigger();
    QVERIFY(fileCommands().dialogCancelled());
    dialogs_.answerMessage(MessageAnswer::Yes);
    QVERIFY(windows().closeWindow(page));
    QCOMPARE(testing::fileBytes(path), QByteArray("xold"));
  }

  void closePromptNoLosesTheChanges() {
    const QString path = writePage("n.htm", "old");
    openFile(path, MessageAnswer::Yes);
    EditorWindow* page = activeEditor();
    QTRY_VERIFY(!page->needSaved());
    type(page, "x");
    dialogs_.answerMessage(MessageAnswer::No);
    QVERIFY(windows().closeWindow(page));
    QCOMPARE(testing::fileBytes(path), QByteArray("old"));
  }

  void closePromptYesOnAnUntitledPageThenCancelKeepsIt() {
    EditorWindow* page = newPage();
    type(page, "draft");
    dialogs_.answerMessage(MessageAnswer::Yes);
    dialogs_.cancelSaveFile();
    QVERIFY(!windows().closeWindow(page));
    QVERIFY(fileCommands().dialogCancelled());
    QVERIFY(page->needSaved());
    QCOMPARE(windows().childWindows().size(), 1);
    // Yes then a name: saved and gone.
    dialogs_.answerMessage(MessageAnswer::Yes);
    dialogs_.answerSaveFile(path("draft.htm"));
    QVERIFY(windows().closeWindow(page));
    QCOMPARE(testing::fileBytes(path("draft.htm")), QByteArray("draft"));
  }

  void shutdownCancelledAtTheSecondPromptKeepsTheRestAndWritesNothing() {
    settings_.saveSetting(kApp, "View", "Toolbar", "True");
    QFile ini(platform::IniSettingsStore::filePath(kApp));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray before = ini.readAll();
    ini.close();
    QList<EditorWindow*> pages;
    for (int i = 0; i < 3; ++i) {
      pages << newPage();
      type(pages.last(), "text");
    }
    dialogs_.answerMessage(MessageAnswer::No);
    dialogs_.answerMessage(MessageAnswer::Cancel);
    QVERIFY(!main_->close());
    QCOMPARE(windows().childWindows().size(), 2);
    QVERIFY(main_->isVisible());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QCOMPARE(ini.readAll(), before);
  }

  void everyClosePromptIsAboutThePageInFront() {
    // Three modified pages: the first behind the others, the second minimised.
    QList<EditorWindow*> pages;
    for (int i = 0; i < 3; ++i) {
      pages << newPage();
      type(pages.last(), "text");
    }
    windows().subWindowOf(pages[1])->showMinimized();
    windows().activate(pages[2]);
    // At each prompt: the page that is active, in front of the others and not minimised.
    QStringList inFront;
    dialogs_.whenAsked([&](const testing::AskedQuestion&) {
      EditorWindow* active = activeEditor();
      QMdiSubWindow* front = main_->mdiArea()->subWindowList(QMdiArea::StackingOrder).constLast();
      const bool seen = active && front == windows().subWindowOf(active) && !front->isMinimized();
      inFront << (seen ? active->windowTitle() : QStringLiteral("a page out of sight"));
    });

    // The close box of the page behind: Cancel keeps it.
    dialogs_.answerMessage(MessageAnswer::Cancel);
    QVERIFY(!windows().subWindowOf(pages[0])->close());
    QCOMPARE(inFront, QStringList{pages[0]->windowTitle()});

    // Exit: each page comes to the front as it is asked about, the minimised one restored.
    windows().activate(pages[2]);
    inFront.clear();
    for (int i = 0; i < 3; ++i) dialogs_.answerMessage(MessageAnswer::No);
    QStringList titles;
    for (EditorWindow* page : pages) titles << page->windowTitle();
    main_->menuItem("mnuFile_cmdExit")->trigger();
    QCOMPARE(inFront, titles);
    QVERIFY(windows().childWindows().isEmpty());
  }

  void printPrintsTheActivePageOnly() {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) QSKIP("pdftotext is not installed");
    // Nothing to print with a browser active.
    openFile(writePage("v.htm", "<p>view</p>"), MessageAnswer::No);
    main_->menuItem("mnuFile_cmdPrint")->trigger();
    QVERIFY(dialogs_.asked().size() == 2);

    EditorWindow* page = newPage();
    type(page, "<p>Printed by Tagwright</p>");
    // A cancelled printer dialog prints nothing and says nothing.
    dialogs_.cancelPrinter();
    main_->menuItem("mnuFile_cmdPrint")->trigger();
    QCOMPARE(lastAsked().kind, Kind::Printer);

    // The toolbar's Print button prints like the menu.
    const QString pdf = path("out.pdf");
    dialogs_.answerPrinter(pdf);
    QTRY_VERIFY(main_->toolbarButton(5)->isEnabled());
    main_->toolbarButton(5)->trigger();
    QVERIFY(QFile::exists(pdf));
    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    QVERIFY(text.waitForFinished(20000));
    QVERIFY2(text.readAllStandardOutput().contains("Printed by Tagwright"), "text not in the PDF");
  }
};

TAGWRIGHT_TEST_MAIN(FileCommandsTest)
#include "tst_file_commands.moc"
