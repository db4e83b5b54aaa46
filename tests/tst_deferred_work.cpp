// What the program tells a benchmark of the work it puts off for later: a key counts as done
// only once everything it set off has run, the page's check, the recovery journal's write and
// the colouring, in a real main window with a real editor window.
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>

#include <Qsci/qsciscintilla.h>

#include "app/child_windows.h"
#include "app/commands.h"
#include "app/main_window.h"
#include "editor/editor_component.h"
#include "documents/editor_window.h"
#include "editor/html_checker.h"
#include "documents/pages/journal_folder.h"
#include "documents/pages/journal_format.h"
#include "platform/deferred_work.h"
#include "platform/settings_store.h"
#include "support/file_bytes.h"
#include "support/journal_check.h"
#include "support/main_window_harness.h"
#include "support/scripted_dialogs.h"
#include "support/settings_stores.h"
#include "support/test_main.h"

using namespace tagwright;
using documents::EditorWindow;
using platform::DeferredWork;
using platform::MessageAnswer;

namespace {

QByteArray journalled() {
  const QStringList found = testing::journalFiles();
  documents::RecoveredPage page;
  if (found.size() != 1 || documents::readJournal(found.constFirst(), &page)) return {};
  return page.utf8;
}

}  // namespace

class DeferredWorkTest : public QObject {
  Q_OBJECT

  platform::IniSettingsStore settings_;
  testing::ScriptedDialogs dialogs_;
  std::unique_ptr<app::MainWindow> main_;
  QTemporaryDir dir_;
  int pipe_[2] = {-1, -1};
  QByteArray unread_;

  // The states the program said since the last call, in order ("busy", "idle").
  QStringList said() {
    char buffer[4096];
    for (ssize_t count; (count = ::read(pipe_[0], buffer, sizeof buffer)) > 0;)
      unread_.append(buffer, count);
    QStringList states;
    for (qsizetype end; (end = unread_.indexOf('\n')) >= 0; unread_.remove(0, end + 1))
      states << QString::fromLatin1(unread_.left(end)).section(' ', 0, 0);
    return states;
  }

 private slots:
  void initTestCase() {
    QVERIFY(::pipe2(pipe_, O_NONBLOCK | O_CLOEXEC) == 0);
    DeferredWork::reportTo(pipe_[1]);
    QCOMPARE(said(), QStringList{"idle"});
    QDir(documents::JournalFolder::standardRoot()).removeRecursively();
    QVERIFY(testing::showMainWindow(main_, settings_, dialogs_));
  }

  void cleanupTestCase() {
    main_.reset();
    DeferredWork::reportTo(-1);
    ::close(pipe_[0]);
    ::close(pipe_[1]);
  }

  void aKeyIsDoneOnceItsCheckJournalAndColoursAre() {
    const QString path = dir_.filePath("page.htm");
    QVERIFY(testing::writeFileBytes(
        path, "<!DOCTYPE html>\n<html><head><title>T</title></head><body>\n<p>x</p>\n"
              "</body></html>\n"));
    dialogs_.answerOpenFile(path);
    dialogs_.answerMessage(MessageAnswer::Yes);
    main_->commands().open();
    EditorWindow* page = documents::asEditor(main_->windows().activeChild());
    QVERIFY(page);
    // Opening sets off the page's check and its colouring.
    QStringList states;
    QTRY_VERIFY((states << said(), states.endsWith("idle")));
    documents::EditorComponent& editor = page->editor();
    auto* checker = editor.findChild<documents::HtmlChecker*>();
    QVERIFY(checker);
    QVERIFY(checker->marks().empty());

    QsciScintilla& text = editor.scintillaForTests();
    // <p> becomes <px>, an element HTML does not know.
    text.SendScintilla(QsciScintilla::SCI_GOTOPOS,
                       static_cast<unsigned long>(editor.TextBytes().indexOf("<p>") + 2));
    QTest::keyClicks(editor.focusProxy(), "x");
    QCOMPARE(said(), QStringList{"busy"});
    states.clear();
    QTRY_VERIFY_WITH_TIMEOUT((states << said(), states.endsWith("idle")), 10000);
    // Idle once, and only when each piece has run: the unknown element marked, the journal
    // holding the key, the text coloured to its end.
    QCOMPARE(states, QStringList{"idle"});
    QVERIFY(!checker->marks().empty());
    QCOMPARE(journalled(), editor.TextBytes());
    QCOMPARE(text.SendScintilla(QsciScintilla::SCI_GETENDSTYLED),
             text.SendScintilla(QsciScintilla::SCI_GETLENGTH));
    QCOMPARE(said(), QStringList{});
    TAGWRIGHT_VERIFY_ALL_ANSWERED(dialogs_);
  }
};

TAGWRIGHT_TEST_MAIN(DeferredWorkTest)
#include "tst_deferred_work.moc"
