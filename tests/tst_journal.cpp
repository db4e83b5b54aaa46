// The recovery journal without an editor: the edits of a page written as a log against its
// file, read back into exactly the text; a write torn anywhere or refused by a full disk leaves
// the journal as it was; the folders of running instances are theirs, the others' are found.
#include <sys/stat.h>

#include <functional>
#include <limits>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include "documents/pages/journal_folder.h"
#include "documents/pages/journal_format.h"
#include "documents/pages/page_file.h"
#include "documents/pages/page_journal.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"
#include "support/journal_check.h"
#include "support/journalled_page.h"

using namespace tagwright;
using documents::JournalFolder;
using documents::JournalPage;
using documents::JournalRecovery;
using documents::LineEnding;
using documents::PageJournal;
using documents::RecoveredPage;
using documents::TextFormat;

Q_DECLARE_METATYPE(TextFormat)

namespace {

using Page = testing::JournalledPage;

RecoveredPage readBack(const QString& journal) {
  RecoveredPage page;
  if (std::optional<platform::Error> error = documents::readJournal(journal, &page))
    qWarning("%s: %s", qPrintable(journal), qPrintable(error->description));
  return page;
}

bool readable(const QString& journal, QByteArray* text = nullptr) {
  RecoveredPage page;
  if (documents::readJournal(journal, &page)) return false;
  if (text) *text = page.utf8;
  return true;
}

// A journal made of records as the program writes them, each with its right checksum.
QByteArray craftedJournal(const std::function<void(documents::JournalRecords&)>& records,
                          const TextFormat& format = {}) {
  documents::JournalRecords r;
  r.header(JournalPage{QStringLiteral("Web Page 1"), true, format, {}, {}, {}, documents::JournalBase::Empty});
  records(r);
  return QByteArray(documents::kJournalMagic.data(), documents::kJournalMagic.size()) + r.bytes();
}

mode_t modeOf(const QString& path) {
  struct stat st {};
  ::stat(QFile::encodeName(path).constData(), &st);
  return st.st_mode & 07777;
}

}  // namespace

class JournalTest : public QObject {
  Q_OBJECT

 private slots:
  // Each test with a state folder of its own.
  void init() {
    rootDir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(rootDir_->isValid());
  }
  void cleanup() { documents::JournalFile::setCrashAfterBytesForTest(-1); }

  void aJournalRebuildsTheExactText_data() {
    QTest::addColumn<QByteArray>("file");  // the page's file as it was saved
    QTest::addColumn<QByteArray>("typed");  // UTF-8, typed at the start, middle and end
    const QByteArray typed = "<b>é€\r\n</b>";
    QTest::newRow("UTF-8, LF") << QByteArray("<p>one</p>\n<p>two</p>\n") << typed;
    QTest::newRow("UTF-8 with a mark, CRLF") << QByteArray("\xEF\xBB\xBF<p>o\xC3\xA9</p>\r\n<p>two</p>\r\n") << typed;
    QTest::newRow("UTF-8, CR, a NUL byte") << QByteArray("<p>one</p>\r<p>t\0o</p>\r", 22) << typed;
    QTest::newRow("windows-1252, CRLF") << QByteArray("<p>caf\xE9 \x80</p>\r\n<p>two</p>\r\n") << QByteArray("<b>\xC3\xA9\xE2\x82\xAC</b>");
    QTest::newRow("declared Shift_JIS") << QByteArray("<meta charset=\"shift_jis\"><p>\x82\xA0\x82\xA2</p>\n") << QByteArray("<b>\xE3\x81\x82</b>");
    QTest::newRow("UTF-16LE with a mark") << QByteArray("\xFF\xFE<\0p\0>\0\xE9\0\n\0", 12) << typed;
    QTest::newRow("UTF-16BE with a mark") << QByteArray("\xFE\xFF\0<\0p\0>\0\xE9\0\n", 12) << typed;
    QTest::newRow("bytes of no encoding (Latin-1)") << QByteArray("<p>\x81\x8D\x8F\x90\x9D</p>\n") << QByteArray("<b>x</b>");
  }
  void aJournalRebuildsTheExactText() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, typed);
    const QString path = files_.filePath(QString::number(++serial_) + QStringLiteral(".htm"));
    QVERIFY(testing::writeFileBytes(path, file));
    JournalFolder folder(root().path());
    Page page(folder);
    QVERIFY(page.load(path));
    const TextFormat format = page.format_;

    // At the start, in the middle and at the end, each in a batch of its own, with a key
    // taken back and a selection removed.
    page.insert(0, typed);
    QVERIFY(!page.flush());
    page.insert(page.text_.size() / 2, typed);
    page.remove(page.text_.size() / 2, 1);
    QVERIFY(!page.flush());
    page.insert(page.text_.size(), typed);
    page.remove(page.text_.size() - 1, 1);
    page.remove(1, 3);
    QVERIFY(!page.flush());

    const RecoveredPage recovered = readBack(page.journal_.path());
    QCOMPARE(recovered.utf8, page.text_);
    QCOMPARE(recovered.page.format, format);
    QCOMPARE(recovered.page.caption, path);
    QCOMPARE(recovered.page.path, path);
    QVERIFY(!recovered.page.untitled);
    QCOMPARE(recovered.page.base, documents::JournalBase::File);

    // The file's bytes are in the copy beside the journal: the text comes back also when the
    // file has been changed or removed since.
    QVERIFY(testing::writeFileBytes(path, "something else"));
    QCOMPARE(readBack(page.journal_.path()).utf8, page.text_);
    QVERIFY(QFile::remove(path));
    QCOMPARE(readBack(page.journal_.path()).utf8, page.text_);
  }

  void anUntitledPageComesBackFromItsEdits() {
    JournalFolder folder(root().path());
    Page page(folder);
    page.insert(0, "<p>hello</p>");
    page.insert(3, "\r\n");
    QVERIFY(!page.flush());
    page.remove(0, 3);
    page.insert(page.text_.size(), QByteArray("\0end", 4));
    QVERIFY(!page.flush());
    const RecoveredPage recovered = readBack(page.journal_.path());
    QCOMPARE(recovered.utf8, page.text_);
    QVERIFY(recovered.page.untitled);
    QCOMPARE(recovered.page.caption, QStringLiteral("Web Page 1"));
    QCOMPARE(recovered.page.base, documents::JournalBase::Empty);
    QVERIFY(!QFile::exists(documents::journalBasePath(page.journal_.path())));
  }

  void undoBackToTheSavePointAndOnComesBack() {
    const QString path = files_.filePath(QStringLiteral("undo.htm"));
    QVERIFY(testing::writeFileBytes(path, "<p>saved</p>\n"));
    JournalFolder folder(root().path());
    Page page(folder);
    QVERIFY(page.load(path));
    page.insert(3, "typed");
    QVERIFY(!page.flush());
    page.remove(3, 5);
    page.savePoint();  // undone to the save point: the page still counts as modified
    QVERIFY(!page.flush());
    QCOMPARE(readBack(page.journal_.path()).utf8, QByteArray("<p>saved</p>\n"));
    page.insert(0, "again ");
    QVERIFY(!page.flush());
    QCOMPARE(readBack(page.journal_.path()).utf8, QByteArray("again <p>saved</p>\n"));
  }

  void savingOrNotModifiedLeavesNoJournal() {
    const QString path = files_.filePath(QStringLiteral("saved.htm"));
    QVERIFY(testing::writeFileBytes(path, "<p>a</p>\n"));
    JournalFolder folder(root().path());
    Page page(folder);
    QVERIFY(page.load(path));
    QVERIFY(!page.flush());
    QVERIFY(!page.journal_.exists());
    page.insert(0, "x");
    QVERIFY(!page.flush());
    const QString journal = page.journal_.path();
    QVERIFY(QFile::exists(journal));
    QVERIFY(QFile::exists(documents::journalBasePath(journal)));
    QVERIFY(page.save());
    QVERIFY(!QFile::exists(journal));
    QVERIFY(!QFile::exists(documents::journalBasePath(journal)));
    QCOMPARE(testing::fileBytes(path), QByteArray("x<p>a</p>\n"));
    // Typed again: a new journal against the file as saved.
    page.insert(0, "y");
    QVERIFY(!page.flush());
    QCOMPARE(readBack(page.journal_.path()).utf8, QByteArray("yx<p>a</p>\n"));
  }

  void foldersAndFilesAreTheUsersOnly_data() {
    QTest::addColumn<bool>("there");  // the state folder and the one for unreadable journals
    QTest::newRow("made") << false;
    QTest::newRow("there already, open to all") << true;
  }
  void foldersAndFilesAreTheUsersOnly() {
    QFETCH(bool, there);
    const mode_t old = ::umask(0);
    const QString state = root().filePath(QStringLiteral("state/Tagwright"));
    if (there) {
      QVERIFY(QDir().mkpath(state + QStringLiteral("/unreadable")));
      QVERIFY(::chmod(QFile::encodeName(state).constData(), 0777) == 0);
      QVERIFY(::chmod(QFile::encodeName(state + QStringLiteral("/unreadable")).constData(), 0755) == 0);
      QVERIFY(testing::writeFileBytes(state + QStringLiteral("/0123456789abcdef/1.journal"), "bad"));
      JournalRecovery recovery(state);
      recovery.scan();
      recovery.finish();
      QCOMPARE(modeOf(recovery.asideFolder()), mode_t(0700));
    }
    JournalFolder folder(state);
    Page page(folder);
    page.insert(0, "x");
    const std::optional<platform::Error> error = page.flush();
    ::umask(old);
    QVERIFY(!error);
    QCOMPARE(modeOf(folder.root()), mode_t(0700));
    QCOMPARE(modeOf(folder.folder()), mode_t(0700));
    QCOMPARE(modeOf(page.journal_.path()), mode_t(0600));
    QCOMPARE(modeOf(folder.folder() + QStringLiteral("/lock")), mode_t(0600));
  }

  // A crash at any byte of a batch, of the journal's first write or of a rewrite.
  void aWriteTornAnywhereLeavesTheOldJournal() {
    for (qint64 cut = 0;; ++cut) {
      JournalFolder folder(root().filePath(QString::number(cut)));
      Page page(folder);
      page.insert(0, "<p>first</p>");
      QVERIFY(!page.flush());
      page.insert(3, "second ");
      page.remove(0, 1);
      documents::JournalFile::setCrashAfterBytesForTest(cut);
      const bool written = !page.flush();
      documents::JournalFile::setCrashAfterBytesForTest(-1);
      QByteArray text;
      QVERIFY2(readable(page.journal_.path(), &text), qPrintable(QStringLiteral("cut at %1").arg(cut)));
      if (written) {
        QCOMPARE(text, page.text_);
        QVERIFY(cut > 20);
        break;
      }
      QCOMPARE(text, QByteArray("<p>first</p>"));
    }
    // The first write torn: no journal rather than half of one.
    JournalFolder folder(root().filePath(QStringLiteral("first")));
    Page page(folder);
    page.insert(0, "abc");
    documents::JournalFile::setCrashAfterBytesForTest(20);
    QVERIFY(page.flush());
    documents::JournalFile::setCrashAfterBytesForTest(-1);
    QVERIFY(QDir(folder.folder()).entryList({QStringLiteral("*.journal")}).isEmpty());
  }

  void aRewriteTornLeavesTheOldJournal() {
    JournalFolder folder(root().path());
    Page page(folder);
    page.insert(0, "start");
    QVERIFY(!page.flush());
    const QByteArray chunk(PageJournal::kCompactSlack + 10, 'a');
    page.insert(5, chunk);
    QVERIFY(!page.flush());
    // The log is now past the text's size: the next write is a rewrite.
    page.remove(5, chunk.size());
    const QByteArray before = testing::fileBytes(page.journal_.path());
    documents::JournalFile::setCrashAfterBytesForTest(100);
    QVERIFY(page.flush());
    documents::JournalFile::setCrashAfterBytesForTest(-1);
    QCOMPARE(testing::fileBytes(page.journal_.path()), before);
    QCOMPARE(readBack(page.journal_.path()).utf8, "start" + chunk);

    // Not torn, the rewrite holds the text alone.
    JournalFolder other(root().filePath(QStringLiteral("other")));
    Page again(other);
    again.insert(0, "start");
    again.insert(5, chunk);
    QVERIFY(!again.flush());
    again.remove(5, chunk.size());
    QVERIFY(!again.flush());
    QVERIFY(QFileInfo(again.journal_.path()).size() < 200);
    QCOMPARE(readBack(again.journal_.path()).utf8, QByteArray("start"));
  }

  // A full disk (a file size limit stands in for it): every write fails, nothing pending is
  // lost, and once there is room again one write brings the journal up to date.
  void aFullDiskLosesNoEdit() {
    JournalFolder folder(root().path());
    Page page(folder, {});
    page.insert(0, "<p>before</p>");
    QVERIFY(!page.flush());
    const qint64 size = QFileInfo(page.journal_.path()).size();
    {
      testing::FileSizeLimit full(size + 8);
      for (int key = 0; key < 20; ++key) {
        page.insert(3, "k");
        QVERIFY(page.flush());
      }
    }
    QCOMPARE(QFileInfo(page.journal_.path()).size(), size);
    QCOMPARE(readBack(page.journal_.path()).utf8, QByteArray("<p>before</p>"));
    QVERIFY(page.journal_.hasPending());
    QVERIFY(!page.flush());
    QCOMPARE(readBack(page.journal_.path()).utf8, page.text_);
  }

  // A key in a large page adds its own few bytes to the journal, never the page again.
  void aLargePageIsNotWrittenAgainForEachBatch() {
    const QString path = files_.filePath(QStringLiteral("large.htm"));
    QByteArray large;
    while (large.size() < 8 * 1024 * 1024) large += "<tr><td>cell</td><td>&amp; more</td></tr>\n";
    QVERIFY(testing::writeFileBytes(path, large));
    JournalFolder folder(root().path());
    Page page(folder);
    QVERIFY(page.load(path));
    page.insert(100, "x");
    QVERIFY(!page.flush());
    const qint64 first = QFileInfo(page.journal_.path()).size();
    QVERIFY(first < 4096);
    for (int batch = 0; batch < 100; ++batch) {
      page.insert(page.text_.size() / 2, "y");
      QVERIFY(!page.flush());
    }
    QVERIFY2(QFileInfo(page.journal_.path()).size() - first < 100 * 64,
             qPrintable(QString::number(QFileInfo(page.journal_.path()).size())));
    QCOMPARE(readBack(page.journal_.path()).utf8, page.text_);
  }

  // Each running instance owns its folder: only what an instance that ended left is found.
  void onlyTheJournalsOfEndedInstancesAreFound() {
    const QString path = files_.filePath(QStringLiteral("owned.htm"));
    QVERIFY(testing::writeFileBytes(path, "<p>file</p>\n"));
    auto running = std::make_unique<JournalFolder>(root().path());
    auto titled = std::make_unique<Page>(*running);
    QVERIFY(titled->load(path));
    titled->insert(0, "T");
    QVERIFY(!titled->flush());
    auto untitled = std::make_unique<Page>(*running);
    untitled->insert(0, "U");
    QVERIFY(!untitled->flush());
    {
      JournalRecovery second(root().path());
      second.scan();
      QVERIFY(second.found().isEmpty());
      QVERIFY(second.unreadable().isEmpty());
    }
    // The instance ends without cleaning up, as a crash or a signal ends it.
    running->keepJournals();
    const QString left = running->folder();
    titled.reset();
    untitled.reset();
    running.reset();
    QCOMPARE(QDir(left).entryList({QStringLiteral("*.journal")}).size(), 2);

    QVERIFY(testing::writeFileBytes(path, "<p>changed</p>\n"));
    JournalRecovery next(root().path());
    next.scan();
    QCOMPARE(next.found().size(), 2);
    QMap<QString, JournalRecovery::Found> byCaption;
    for (const JournalRecovery::Found& found : next.found()) byCaption[found.page.page.caption] = found;
    QCOMPARE(byCaption[path].page.utf8, QByteArray("T<p>file</p>\n"));
    QVERIFY(byCaption[path].fileChanged);
    QCOMPARE(byCaption[QStringLiteral("Web Page 1")].page.utf8, QByteArray("U"));
    QVERIFY(!byCaption[QStringLiteral("Web Page 1")].fileChanged);
    {
      // Claimed: a third instance starting meanwhile finds nothing.
      JournalRecovery third(root().path());
      third.scan();
      QVERIFY(third.found().isEmpty());
    }
    next.finish();
    QVERIFY(!QFileInfo::exists(left));
    JournalRecovery after(root().path());
    after.scan();
    QVERIFY(after.found().isEmpty());
  }

  // Journals the reader cannot apply (bytes that are no journal; records that are whole but do
  // not fit the text): each is put aside, none crashes.
  void aJournalThatDoesNotFitIsKeptAside_data() {
    using documents::JournalRecords;
    QTest::addColumn<QByteArray>("journal");
    const qint64 top = std::numeric_limits<qint64>::max();
    auto row = [](const char* name, const std::function<void(JournalRecords&)>& records) {
      QTest::newRow(name) << craftedJournal(records);
    };
    // The commit names the length a wrapped-around sum would leave.
    QTest::newRow("bytes that are no journal at all") << QByteArray("not a journal at all");
    row("a removal whose end is past the largest number", [top](JournalRecords& r) {
      r.snapshot("abc");
      r.remove(1, top);
      r.commit(std::numeric_limits<qint64>::min() + 4);
    });
    row("a removal of a negative length", [](JournalRecords& r) {
      r.snapshot("abc");
      r.remove(2, -1);
      r.commit(4);
    });
    row("a removal at a negative position", [](JournalRecords& r) {
      r.snapshot("abc");
      r.remove(-1, 1);
      r.commit(2);
    });
    row("a removal past the end", [](JournalRecords& r) {
      r.snapshot("abc");
      r.remove(3, 1);
      r.commit(2);
    });
    row("an insertion past the end", [](JournalRecords& r) {
      r.snapshot("abc");
      r.insert(4, "x");
      r.commit(4);
    });
    row("an insertion at the largest position", [top](JournalRecords& r) {
      r.insert(top, "");
      r.commit(0);
    });
    row("a commit of another length", [](JournalRecords& r) {
      r.insert(0, "abc");
      r.commit(2);
    });
    row("no commit", [](JournalRecords& r) { r.insert(0, "abc"); });
    TextFormat unknown;
    unknown.encoding = "no-such-encoding";
    QTest::newRow("a page in an encoding there is none of") << craftedJournal(
        [](JournalRecords& r) {
          r.insert(0, "abc");
          r.commit(3);
        },
        unknown);
  }
  void aJournalThatDoesNotFitIsKeptAside() {
    QFETCH(QByteArray, journal);
    const QString folder = root().filePath(QStringLiteral("0123456789abcdef"));
    QVERIFY(testing::writeFileBytes(folder + QStringLiteral("/1.journal"), journal));
    JournalRecovery recovery(root().path());
    recovery.scan();
    QVERIFY(recovery.found().isEmpty());
    QCOMPARE(recovery.unreadable().size(), 1);
    recovery.finish();
    QCOMPARE(testing::fileBytes(recovery.asideFolder() + QStringLiteral("/0123456789abcdef-1.journal")),
             journal);
    QVERIFY(!QFileInfo::exists(folder));
  }

  // Records that fit however odd they look, an empty page's among them.
  void oddEditsThatFitAreApplied_data() {
    using documents::JournalRecords;
    QTest::addColumn<QByteArray>("journal");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("nothing inserted into nothing")
        << craftedJournal([](JournalRecords& r) {
             r.insert(0, "");
             r.commit(0);
           })
        << QByteArray();
    QTest::newRow("nothing removed from nothing")
        << craftedJournal([](JournalRecords& r) {
             r.remove(0, 0);
             r.commit(0);
           })
        << QByteArray();
    QTest::newRow("everything removed")
        << craftedJournal([](JournalRecords& r) {
             r.snapshot("abc");
             r.remove(0, 3);
             r.insert(0, "");
             r.commit(0);
           })
        << QByteArray();
  }
  void oddEditsThatFitAreApplied() {
    QFETCH(QByteArray, journal);
    QFETCH(QByteArray, text);
    RecoveredPage page;
    QVERIFY(!documents::rebuildPage(journal, std::nullopt, &page));
    QCOMPARE(page.utf8, text);
  }

  // A byte changed anywhere after the header, by a bad disk or a bad copy: the journal gives
  // the text of the last batch before it, or nothing, never text the edits did not make.
  void aChangedByteIsNeverTakenForAnEdit() {
    JournalFolder folder(root().path());
    Page page(folder);
    page.insert(0, "<p>first</p>");
    QVERIFY(!page.flush());
    const QByteArray first = testing::fileBytes(page.journal_.path());
    page.insert(3, "second ");
    page.remove(0, 1);
    QVERIFY(!page.flush());
    const QByteArray whole = testing::fileBytes(page.journal_.path());
    const qsizetype headerEnd = documents::kJournalMagic.size() + 4 +
                                qFromLittleEndian<quint32>(whole.constData() + 8) + 4;
    for (qsizetype at = headerEnd; at < whole.size(); ++at) {
      for (const char flip : {char(0x01), char(0x80)}) {
        QByteArray damaged = whole;
        damaged[at] = char(damaged[at] ^ flip);
        RecoveredPage recovered;
        const bool read = !documents::rebuildPage(damaged, std::nullopt, &recovered);
        const QString where = QStringLiteral("byte %1").arg(at);
        if (at < first.size()) QVERIFY2(!read, qPrintable(where));
        else QVERIFY2(read && recovered.utf8 == "<p>first</p>", qPrintable(where));
      }
    }
  }

  // Keys and selections as the editor reports them, all in one batch.
  void runsOfEditsComeBackExactly_data() {
    QTest::addColumn<QByteArrayList>("edits");  // "+<at>:<text>" inserts, "-<at>:<length>" removes
    QTest::newRow("Backspace after Backspace") << QByteArrayList{"-7:1", "-6:1", "-5:1"};
    QTest::newRow("Delete after Delete") << QByteArrayList{"-2:1", "-2:1", "-2:2"};
    QTest::newRow("Backspace over what was typed and on")
        << QByteArrayList{"+4:xy", "-5:1", "-4:1", "-3:1", "-2:1"};
    QTest::newRow("typing, Backspace, typing") << QByteArrayList{"+9:ab", "-10:1", "+10:cd", "-0:2"};
    QTest::newRow("a selection, then Backspace before it")
        << QByteArrayList{"-4:3", "-3:1", "+0:<", "-1:2"};
  }
  void runsOfEditsComeBackExactly() {
    QFETCH(QByteArrayList, edits);
    JournalFolder folder(root().path());
    Page page(folder);
    page.insert(0, "<p>one two</p>");
    QVERIFY(!page.flush());
    for (const QByteArray& edit : edits) {
      const qsizetype colon = edit.indexOf(':');
      const qint64 at = edit.mid(1, colon - 1).toLongLong();
      if (edit[0] == '+') page.insert(at, edit.mid(colon + 1));
      else page.remove(at, edit.mid(colon + 1).toLongLong());
    }
    QVERIFY(!page.flush());
    QCOMPARE(readBack(page.journal_.path()).utf8, page.text_);
  }

  // What the fuzz target found (tests/fuzz/journal/, tools/test --fuzz) stays fixed.
  void theFuzzersFindsStayFixed_data() {
    QTest::addColumn<QString>("path");
    const QDir cases(QStringLiteral(TAGWRIGHT_FIXTURES "/../fuzz/journal"));
    for (const QString& name : cases.entryList(QDir::Files))
      QTest::newRow(qPrintable(name)) << cases.filePath(name);
    QVERIFY(!cases.isEmpty());
  }
  void theFuzzersFindsStayFixed() {
    QFETCH(QString, path);
    const QString wrong = testing::checkJournalBytes(testing::fileBytes(path));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
  }

  void theStandardFolderFollowsXdgStateHome() {
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", "/somewhere/state");
    QCOMPARE(JournalFolder::standardRoot(), QStringLiteral("/somewhere/state/Tagwright"));
    qputenv("XDG_STATE_HOME", "relative/state");
    QCOMPARE(JournalFolder::standardRoot(), QDir::homePath() + QStringLiteral("/.local/state/Tagwright"));
    qunsetenv("XDG_STATE_HOME");
    QCOMPARE(JournalFolder::standardRoot(), QDir::homePath() + QStringLiteral("/.local/state/Tagwright"));
    qputenv("XDG_STATE_HOME", saved);
  }

 private:
  std::unique_ptr<QTemporaryDir> rootDir_;
  QTemporaryDir& root() { return *rootDir_; }
  QTemporaryDir files_;
  int serial_ = 0;
};

QTEST_GUILESS_MAIN(JournalTest)
#include "tst_journal.moc"
