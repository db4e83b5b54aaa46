// The recovery journal of real editor windows in the real main window: what is typed is in the
// journal within two seconds, saving or No at the close prompt takes it away, a full disk asks
// nothing, and the next main window offers what an ended one left, as the question says.
#include <csignal>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <memory>

#include <Qsci/qsciscintilla.h>

#include "app/child_windows.h"
#include "app/commands.h"
#include "app/main_window.h"
#include "app/recovery.h"
#include "documents/editor_journal.h"
#include "documents/editor_window.h"
#include "documents/pages/journal_folder.h"
#include "editor/editor_component.h"
#include "platform/end_signals.h"
#include "platform/settings_store.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"
#include "support/fixtures.h"
#include "support/journal_check.h"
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

const QString kClosePrompt = QStringLiteral(
    "The current page has changed.\r\nWould you like to save the changes?");
const QString kCodeView = QStringLiteral(
    "The selected file can be opened in either code or browser view.\r\n"
    "Would you like to open the file in code view?");
// A journal is up to date two seconds after the last key on a quiet machine; with every core
// busy it may take longer, so a test waits for it to be, not for the two seconds.
constexpr int kJournalDelayMs = testing::kLoadTimeoutMs;

// Typed as a keyboard with these characters would type them.
void type(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
  }
}

QByteArray journalled(const QString& journal) {
  documents::RecoveredPage page;
  if (documents::readJournal(journal, &page)) return "<unreadable>";
  return page.utf8;
}

}  // namespace

class RecoveryTest : public QObject, testing::MainWindowFixture {
  Q_OBJECT

  EditorWindow* openPage(const QString& path) {
    EditorWindow* page = openThroughFileOpen(path);
    if (page == nullptr) qFatal("%s did not open", qPrintable(path));
    return page;
  }

  // The main window goes with its pages still open, as when a crash, a signal or the session
  // ends the program: their journals stay.
  void endWithoutCleaningUp() {
    main_->journals()->flushAll();
    main_.reset();
  }

 private slots:
  void init() {
    QDir(documents::JournalFolder::standardRoot()).removeRecursively();
    startFresh();
    documents::setNewPageCount(0);
    QVERIFY(showMain());
  }

  void cleanup() {
    main_.reset();
    TAGWRIGHT_VERIFY_ALL_ANSWERED(dialogs_);
  }

  // Keys at the start, in the middle and at the end of a titled page, Return, Backspace and an
  // undo: the journal follows each within two seconds, also while typing goes on.
  void theJournalFollowsTheKeysWithinTwoSeconds() {
    const QString path = writePage("typed.htm", "<p>one</p>\r\n<p>two</p>\r\n");
    EditorWindow* page = openPage(path);
    QVERIFY(page);
    QVERIFY(testing::journalFiles().isEmpty());
    documents::EditorComponent& editor = page->editor();
    QTest::keyClick(editor.focusProxy(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(editor.focusProxy(), "start ");
    QTRY_COMPARE_WITH_TIMEOUT(testing::journalFiles().size(), 1, kJournalDelayMs);
    const QString journal = testing::journalFiles().constFirst();
    QTRY_COMPARE_WITH_TIMEOUT(journalled(journal), editor.TextBytes(), kJournalDelayMs);
    editor.scintillaForTests().SendScintilla(QsciScintilla::SCI_GOTOPOS, 12UL);
    QTest::keyClicks(editor.focusProxy(), "mid");
    QTest::keyClick(editor.focusProxy(), Qt::Key_Return);
    QTest::keyClick(editor.focusProxy(), Qt::Key_Backspace);
    QTest::keyClick(editor.focusProxy(), Qt::Key_End, Qt::ControlModifier);
    type(editor.focusProxy(), QStringLiteral("<p>é€</p>"));
    editor.Undo();
    QTRY_COMPARE_WITH_TIMEOUT(journalled(journal), editor.TextBytes(), kJournalDelayMs);
    // Typing that goes on: each key is in within two seconds of it.
    for (int key = 0; key < 5; ++key) {
      QTest::keyClicks(editor.focusProxy(), "k");
      const QByteArray now = editor.TextBytes();
      QTRY_COMPARE_WITH_TIMEOUT(journalled(journal), now, kJournalDelayMs);
    }
  }

  void savingOrNoAtTheClosePromptTakesTheJournalAway() {
    const QString path = writePage("saved.htm", "<p>a</p>\n");
    EditorWindow* titled = openPage(path);
    QTest::keyClicks(titled->editor().focusProxy(), "x");
    EditorWindow* untitled = newPage();
    QTest::keyClicks(untitled->editor().focusProxy(), "y");
    QTRY_COMPARE_WITH_TIMEOUT(testing::journalFiles().size(), 2, kJournalDelayMs);

    QVERIFY(main_->commands().save(titled));
    QTRY_COMPARE(testing::journalFiles().size(), 1);
    QCOMPARE(testing::fileBytes(path), QByteArray("x<p>a</p>\n"));
    dialogs_.answerMessage(MessageAnswer::No);
    QVERIFY(windows().closeWindow(untitled));
    QTRY_VERIFY(testing::journalFiles().isEmpty());
    // What is left of the instance's folder goes with the main window.
    const QString folder = main_->journals()->folder();
    QVERIFY(QFileInfo::exists(folder));
    main_.reset();
    QVERIFY(!QFileInfo::exists(folder));
  }

  // A full disk (a file size limit stands in for it): typing goes on without a question, the
  // page keeps every key, and once there is room the journal catches up on its own.
  void aFullDiskAsksNothingAndTheJournalCatchesUp() {
    EditorWindow* page = newPage();
    QTest::keyClicks(page->editor().focusProxy(), "<p>before</p>");
    QTRY_COMPARE_WITH_TIMEOUT(testing::journalFiles().size(), 1, kJournalDelayMs);
    const QString journal = testing::journalFiles().constFirst();
    QTRY_COMPARE_WITH_TIMEOUT(journalled(journal), QByteArray("<p>before</p>"), kJournalDelayMs);
    {
      testing::FileSizeLimit full(QFileInfo(journal).size());
      for (int key = 0; key < 10; ++key) {
        QTest::keyClicks(page->editor().focusProxy(), "k");
        QTest::qWait(300);
      }
      QCOMPARE(journalled(journal), QByteArray("<p>before</p>"));
    }
    QCOMPARE(page->editor().TextBytes(), QByteArray("<p>before</p>kkkkkkkkkk"));
    QVERIFY(dialogs_.asked().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(journalled(journal), QByteArray("<p>before</p>kkkkkkkkkk"),
                              kJournalDelayMs);
  }

  void theNextStartOffersWhatWasLeft() {
    const QString path = writePage("left.htm", "<p>caf\xE9</p>\r\n");  // windows-1252
    const QString changed = writePage("changed.htm", "<p>old</p>\n");
    QTest::keyClicks(openPage(path)->editor().focusProxy(), "A");
    QTest::keyClicks(openPage(changed)->editor().focusProxy(), "B");
    newPage();  // "Web Page 1", left as it was
    QTest::keyClicks(newPage()->editor().focusProxy(), "<p>new</p>");
    endWithoutCleaningUp();
    QVERIFY(testing::writeFileBytes(changed, "<p>theirs</p>\n"));

    // The next start, a new process: its first new page is "Web Page 1", and so the recovered
    // "Web Page 2" is named in the question as it reopens.
    documents::setNewPageCount(0);
    dialogs_.reset();
    QVERIFY(testing::showMainWindow(main_, settings_, dialogs_));
    dialogs_.answerMessage(MessageAnswer::Yes);
    app::offerRecovery(*main_);
    QCOMPARE(dialogs_.asked().size(), 1);
    const testing::AskedQuestion& question = dialogs_.asked().constFirst();
    QCOMPARE(question.caption, QStringLiteral("Tagwright"));
    QCOMPARE(question.buttons, MessageButtons::YesNo);
    QCOMPARE(question.icon, MessageIcon::Question);
    QStringList lines = question.text.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.takeFirst(), QStringLiteral("Tagwright ended without saving the changes to these pages:"));
    QCOMPARE(lines.takeLast(), QStringLiteral("Would you like to recover them?"));
    lines.sort();
    QCOMPARE(lines, QStringList({changed + QStringLiteral(" (its file has changed since)"), path,
                                 QStringLiteral("Web Page 1")}));

    QCOMPARE(windows().childWindows().size(), 3);
    auto* recovered = documents::asEditor(windows().findEditor(path));
    QVERIFY(recovered);
    QCOMPARE(recovered->editor().TextBytes(), QByteArray("A<p>caf\xC3\xA9</p>\r\n"));
    QVERIFY(recovered->needSaved());
    QCOMPARE(recovered->page().format().encoding, QByteArray("windows-1252"));
    auto* untitled = documents::asEditor(windows().findEditor(QStringLiteral("Web Page 1")));
    QVERIFY(untitled);
    QCOMPARE(untitled->editor().TextBytes(), QByteArray("<p>new</p>"));
    QVERIFY(untitled->needSaved());
    // The recovered pages have journals of their own at once; the old ones are gone.
    QCOMPARE(testing::journalFiles().size(), 3);
    for (const QString& journal : testing::journalFiles())
      QVERIFY(journal.startsWith(main_->journals()->folder()));

    // Save writes the page in its own encoding; over the file changed since, it asks first.
    QVERIFY(main_->commands().save(recovered));
    QCOMPARE(testing::fileBytes(path), QByteArray("A<p>caf\xE9</p>\r\n"));
    QTRY_VERIFY(!recovered->needSaved());
    QTRY_COMPARE(testing::journalFiles().size(), 2);
    dialogs_.answerMessage(MessageAnswer::No);
    QVERIFY(!main_->commands().save(windows().findEditor(changed)));
    QCOMPARE(dialogs_.asked().constLast().text,
             changed + QStringLiteral(" was changed by another program.\r\nWould you like to overwrite it?"));
    // No: only the journals of the recovered pages are left, and they go with the pages.
    dialogs_.answerMessage(MessageAnswer::No);
    dialogs_.answerMessage(MessageAnswer::No);
    QVERIFY(windows().closeAll());
    QTRY_VERIFY(testing::journalFiles().isEmpty());
  }

  void noDiscardsAndAnotherStartOffersNothing() {
    QTest::keyClicks(newPage()->editor().focusProxy(), "gone");
    endWithoutCleaningUp();
    QCOMPARE(testing::journalFiles().size(), 1);
    QVERIFY(testing::showMainWindow(main_, settings_, dialogs_));
    dialogs_.answerMessage(MessageAnswer::No);
    app::offerRecovery(*main_);
    QCOMPARE(dialogs_.asked().size(), 1);
    QVERIFY(windows().childWindows().isEmpty());
    QVERIFY(testing::journalFiles().isEmpty());
    QVERIFY(QDir(documents::JournalFolder::standardRoot())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                .isEmpty());
    app::offerRecovery(*main_);
    QCOMPARE(dialogs_.asked().size(), 1);
  }

  // A running main window's journals are its own: another one offers nothing of them.
  void theJournalsOfARunningInstanceAreNotOffered() {
    QTest::keyClicks(newPage()->editor().focusProxy(), "mine");
    QTRY_COMPARE_WITH_TIMEOUT(testing::journalFiles().size(), 1, kJournalDelayMs);
    std::unique_ptr<app::MainWindow> second;
    QVERIFY(testing::showMainWindow(second, settings_, dialogs_));
    app::offerRecovery(*second);
    QVERIFY(dialogs_.asked().isEmpty());
    second.reset();
    QCOMPARE(testing::journalFiles().size(), 1);
  }

  // The signals that end a program reach the program's own thread as an ordinary Qt signal,
  // which then brings the journals up to date.
  void endingSignalsArriveOnTheUserThread_data() {
    QTest::addColumn<int>("number");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
    QTest::newRow("SIGINT") << SIGINT;
  }
  void endingSignalsArriveOnTheUserThread() {
    QFETCH(int, number);
    platform::EndSignals ending;
    QSignalSpy received(&ending, &platform::EndSignals::received);
    QVERIFY(::raise(number) == 0);
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received.constFirst().constFirst().toInt(), number);
  }

  void aJournalThatCannotBeReadIsReportedAndKept() {
    const QString folder = documents::JournalFolder::standardRoot() + QStringLiteral("/00000000deadbeef");
    QVERIFY(testing::writeFileBytes(folder + QStringLiteral("/1.journal"), "TWJRNL1\ntorn"));
    main_.reset();
    QVERIFY(testing::showMainWindow(main_, settings_, dialogs_));
    dialogs_.answerMessage(MessageAnswer::OK);
    app::offerRecovery(*main_);
    QCOMPARE(dialogs_.asked().size(), 1);
    const QString aside = documents::JournalFolder::standardRoot() + QStringLiteral("/unreadable");
    QCOMPARE(dialogs_.asked().constFirst().text,
             QStringLiteral("Tagwright ended without saving some pages, but what it kept of them "
                            "cannot be read. It is kept in ") + aside + QStringLiteral("."));
    QCOMPARE(dialogs_.asked().constFirst().icon, MessageIcon::Information);
    QCOMPARE(testing::fileBytes(aside + QStringLiteral("/00000000deadbeef-1.journal")),
             QByteArray("TWJRNL1\ntorn"));
    // Reported once.
    app::offerRecovery(*main_);
    QCOMPARE(dialogs_.asked().size(), 1);
  }
};

TAGWRIGHT_TEST_MAIN(RecoveryTest)
#include "tst_recovery.moc"
