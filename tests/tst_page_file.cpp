// A page's file read into text and written back, without an editor: every byte of every kind of
// file comes back, the record of the file is that of the bytes on disk, and a load or save that
// fails changes nothing, neither the page nor the file nor the record.
#include <sys/stat.h>

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "documents/pages/page_file.h"
#include "support/as_nobody.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"

using namespace tagwright;
using documents::DiskRecord;
using documents::LineEnding;
using documents::LoadedPage;
using documents::TextFormat;

namespace {

// The size is passed because the samples contain NUL bytes; without it QByteArray would stop at
// the first one.
QByteArray Bytes(const char* data, qsizetype size) { return QByteArray(data, size); }

// Hidden and system entries are included so that a temporary file left behind by a save would show
// up. A folder that does not exist gives an empty list.
QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                QDir::NoDotAndDotDot);
}

// A folder that the user a test runs as (nobody, under root) may reach.
void OpenToOthers(const QString& folder) {
  // QTemporaryDir makes its folder for the owner alone; 0755 lets other users list and enter it,
  // though not write there.
  QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
}

// What a failure must leave alone: a page and a record that no load or save gives.
LoadedPage Untouched() {
  // The values are unlike what the tests' loads and saves would produce, so a failure that fills
  // in even one field becomes visible.
  return {"untouched", TextFormat{"KOI8-R", {}, LineEnding::CR},
          DiskRecord{"/untouched", {true, 1, 2, 3, 4}, "digest", {}, true}};
}

// Compares field by field; a field added to DiskRecord has to be added here as well, or a failed
// call that alters it would go unnoticed.
bool Same(const DiskRecord& a, const DiskRecord& b) {
  return a.path == b.path && a.stamp == b.stamp && a.digest == b.digest &&
         a.changeKept == b.changeKept && a.gone == b.gone;
}

}  // namespace

// The tests come in pairs of a table and a body. Successful loads and saves are compared byte for
// byte, while failing ones start from the Untouched values and must hand them back along with an
// error number.
class PageFileTest : public QObject {
  Q_OBJECT

 private slots:
  void aRoundTripGivesBackEveryByte_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("utf8");  // the text, exactly
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("bom");
    QTest::addColumn<int>("lineEnding");
    // The enum travels through the table as an int, which QtTest can store and print without the
    // type being registered.
    const int crlf = int(LineEnding::CRLF), lf = int(LineEnding::LF), cr = int(LineEnding::CR);

    // Holds characters of two, three and four bytes in UTF-8, so each multi-byte length is
    // covered.
    const QByteArray utf8 = "<p>caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80</p>\n<p>x</p>\n";
    QTest::newRow("utf-8, lf") << utf8 << utf8 << QByteArray("UTF-8") << QByteArray() << lf;
    // The byte order mark is taken off the text and kept in the format, from where a save has to
    // put it back.
    QTest::newRow("utf-8 with bom, crlf")
        << QByteArray("\xEF\xBB\xBF<p>Na\xC3\xAFve</p>\r\n") << QByteArray("<p>Na\xC3\xAFve</p>\r\n")
        << QByteArray("UTF-8") << QByteArray("\xEF\xBB\xBF") << crlf;
    // The literal is split after \x80 because a hex escape takes in every hex digit that follows,
    // and the 5 would become part of it. Byte 80 is the euro sign in windows-1252, 96 an en dash,
    // 93 and 94 curly quotes.
    QTest::newRow("windows-1252, cr")
        << QByteArray("<p>\x80" "5 \x96 caf\xE9</p>\r<p>\x93q\x94</p>\r")
        << QByteArray("<p>\xE2\x82\xAC" "5 \xE2\x80\x93 caf\xC3\xA9</p>\r<p>\xE2\x80\x9Cq\xE2\x80\x9D</p>\r")
        << QByteArray("windows-1252") << QByteArray() << cr;
    // After the mark and "<p>" come 57 5B, which is U+5B57, and the surrogate pair D83D DE00,
    // which is U+1F600: 18 bytes with the line end.
    QTest::newRow("utf-16le with bom, crlf")
        << Bytes("\xFF\xFE<\0p\0>\0\x57\x5B\x3D\xD8\x00\xDE\r\0\n\0", 18)
        << QByteArray("<p>\xE5\xAD\x97\xF0\x9F\x98\x80\r\n") << QByteArray("UTF-16LE")
        << QByteArray("\xFF\xFE") << crlf;
    QTest::newRow("utf-16be with bom, lf")
        << Bytes("\xFE\xFF\0<\0p\0>\x5B\x57\0\n", 12) << QByteArray("<p>\xE5\xAD\x97\n")
        << QByteArray("UTF-16BE") << QByteArray("\xFE\xFF") << lf;
    // Two CRLF against one LF and one CR make CRLF the format's line ending, yet the text keeps
    // each ending as it was. A save that made them all alike would fail here.
    QTest::newRow("mixed endings, mostly crlf, and nul bytes")
        << Bytes("a\r\nb\nc\r\nd\0e\r", 12) << Bytes("a\r\nb\nc\r\nd\0e\r", 12)
        << QByteArray("UTF-8") << QByteArray() << crlf;
    // An empty file offers nothing to detect, so this fixes the defaults: UTF-8, no mark, LF.
    QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray("UTF-8") << QByteArray()
                           << lf;
  }

  void aRoundTripGivesBackEveryByte() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, utf8);
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, bom);
    QFETCH(int, lineEnding);
    QTemporaryDir dir;
    const QString path = dir.filePath("page.htm");
    QVERIFY(testing::writeFileBytes(path, bytes));

    LoadedPage page;
    QCOMPARE(documents::loadPage(path, &page), std::nullopt);
    // Compared as spaced hex so that a failure prints readable bytes, NULs and line ends included.
    QCOMPARE(page.utf8.toHex(' '), utf8.toHex(' '));
    QCOMPARE(page.format.encoding, encoding);
    QCOMPARE(page.format.bom, bom);
    QCOMPARE(int(page.format.lineEnding), lineEnding);
    // The record is of the file as read.
    QCOMPARE(page.disk.path, path);
    QCOMPARE(page.disk.stamp, documents::stampOfFile(path));
    // The digest is of the raw bytes on disk, mark and encoding included, not of the decoded text.
    QCOMPARE(page.disk.digest, documents::contentDigest(bytes));
    QVERIFY(!page.disk.gone);

    // Saved over itself and to a new file: the same bytes, and records of them.
    const QString copy = dir.filePath("copy.htm");
    for (const QString& target : {path, copy}) {
      DiskRecord written;
      QCOMPARE(documents::savePage(target, page.utf8, page.format, &written), std::nullopt);
      QCOMPARE(testing::fileBytes(target).toHex(' '), bytes.toHex(' '));
      QCOMPARE(written.path, target);
      QCOMPARE(written.stamp, documents::stampOfFile(target));
      // Equal bytes must give an equal digest, so the record from a save matches the one from the
      // load.
      QCOMPARE(written.digest, page.disk.digest);
      QVERIFY(documents::stillOnDisk(written, documents::stampOfFile(target)));
    }

    LoadedPage again;
    QCOMPARE(documents::loadPage(copy, &again), std::nullopt);
    QCOMPARE(again.utf8, page.utf8);
    QCOMPARE(again.format, page.format);
  }

  void aPageThatCannotBeReadGivesAnErrorAndNoText_data() {
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("error");
    QTest::newRow("missing") << "missing" << ENOENT;
    QTest::newRow("a folder") << "folder" << EISDIR;
    QTest::newRow("not readable") << "unreadable" << EACCES;
    // Opening a pipe that has no writer can block, so the load has to turn it down with an error
    // instead of waiting.
    QTest::newRow("a pipe") << "pipe" << ENODEV;
  }

  void aPageThatCannotBeReadGivesAnErrorAndNoText() {
    QFETCH(QString, situation);
    QFETCH(int, error);
    QTemporaryDir dir;
    // Must come before the switch to nobody; otherwise the closed folder would give EACCES in
    // every situation and hide the error under test.
    OpenToOthers(dir.path());
    const QString path = dir.filePath("page.htm");
    const QByteArray name = QFile::encodeName(path);
    if (situation == "folder") {
      QVERIFY(QDir().mkdir(path));
    } else if (situation == "unreadable") {
      QVERIFY(testing::writeFileBytes(path, "<p>secret</p>"));
      // Write permission alone, so reading is refused. Root would get past the mode bits, which is
      // why the load runs as nobody.
      QVERIFY(::chmod(name.constData(), 0200) == 0);
    } else if (situation == "pipe") {
      QVERIFY(::mkfifo(name.constData(), 0666) == 0);
    }

    LoadedPage page = Untouched();
    std::optional<platform::Error> failed;
    {
      // The block ends this object's life right after the load, so the checks and the removal of
      // the folder come after it.
      testing::AsNobody nobody;
      failed = documents::loadPage(path, &page);
    }
    QVERIFY(failed.has_value());
    QCOMPARE(failed->number, error);
    QVERIFY(!failed->description.isEmpty());
    const LoadedPage before = Untouched();
    QCOMPARE(page.utf8, before.utf8);
    QCOMPARE(page.format, before.format);
    QVERIFY(Same(page.disk, before.disk));
  }

  void aSaveThatCannotWriteKeepsTheOldFile_data() {
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("error");
    QTest::newRow("a read-only file") << "read-only" << EACCES;
    // The full disk is imitated by a limit on file size, hence EFBIG and not the ENOSPC of a real
    // one.
    QTest::newRow("a full disk") << "full" << EFBIG;
    QTest::newRow("a folder in the way") << "folder" << EISDIR;
  }

  void aSaveThatCannotWriteKeepsTheOldFile() {
    QFETCH(QString, situation);
    QFETCH(int, error);
    QTemporaryDir dir;
    OpenToOthers(dir.path());
    const QString path = dir.filePath("page.htm");
    const QByteArray old = "<html>precious old content</html>\n";
    QVERIFY(testing::writeFileBytes(path, old));
    QString target = path;
    if (situation == "read-only") {
      QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
    } else if (situation == "folder") {
      // Only the target changes; the old file stays beside it, so the later check also shows that
      // a neighbour is left alone.
      target = dir.filePath("site");
      QVERIFY(QDir().mkdir(target));
    }
    // Taken after the setup, so "site" is counted and any difference later comes from the save.
    const QStringList entries = Entries(dir.path());

    DiskRecord written = Untouched().disk;
    std::optional<platform::Error> failed;
    {
      // Held in optionals because an object declared inside the if would be gone before the save
      // ran. The limit is made last and so ends first.
      std::optional<testing::AsNobody> nobody;
      if (situation == "read-only") nobody.emplace();
      std::optional<testing::FileSizeLimit> limit;
      if (situation == "full") limit.emplace(1024);
      // 5000 bytes go well over the limit of 1024, so the write fails partway and not at the
      // start.
      failed = documents::savePage(target, QByteArray(5000, 'x'), documents::newPageFormat(),
                                   &written);
    }
    QVERIFY2(failed.has_value(), "a failed save was reported as saved");
    QCOMPARE(failed->number, error);
    QCOMPARE(testing::fileBytes(path), old);
    QCOMPARE(Entries(dir.path()), entries);
    // In the situations without a "site" folder this holds as well, since a missing folder lists
    // as empty.
    QCOMPARE(Entries(dir.filePath("site")), QStringList());
    QVERIFY(Same(written, Untouched().disk));
  }

  void textTheFormatCannotHoldIsRefusedUnwritten_data() {
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QString>("character");
    QTest::addColumn<QString>("where");
    // The é fits windows-1252, so the first misfit is U+5B57, after "<bo" on the second line:
    // column 4, counted from 1. The literal is split because the d of "dy" is a hex digit.
    QTest::newRow("windows-1252, a CJK character")
        << QByteArray("windows-1252") << QByteArray("<p>caf\xC3\xA9</p>\r\n<bo\xE5\xAD\x97" "dy>")
        << "U+5B57" << "line 2, column 4";
    // The character before the misfit takes three bytes but counts as one column, so the place is
    // column 2. The empty second line counts too.
    QTest::newRow("Shift_JIS, a character beyond the basic plane")
        << QByteArray("Shift_JIS") << QByteArray("\xE3\x81\x93\n\n\xE3\x81\x93\xF0\x9F\x98\x80")
        << "U+1F600" << "line 3, column 2";
    // ISO-8859-15 uses byte A4 for the euro sign, so the euro passes and U+00A4 has no byte left:
    // euro, space, then column 3.
    QTest::newRow("ISO-8859-15, a character it gave up for the euro sign")
        << QByteArray("ISO-8859-15") << QByteArray("\xE2\x82\xAC \xC2\xA4") << "U+00A4"
        << "line 1, column 3";
  }

  void textTheFormatCannotHoldIsRefusedUnwritten() {
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, utf8);
    QFETCH(QString, character);
    QFETCH(QString, where);
    QTemporaryDir dir;
    const QString path = dir.filePath("page.htm");
    const QByteArray old = "<p>old</p>";
    QVERIFY(testing::writeFileBytes(path, old));
    const TextFormat format{encoding, {}, LineEnding::LF};

    // Over an old file and to a new one: neither is written.
    for (const QString& target : {path, dir.filePath("new.htm")}) {
      DiskRecord written = Untouched().disk;
      const std::optional<platform::Error> failed =
          documents::savePage(target, utf8, format, &written);
      QVERIFY(failed.has_value());
      QCOMPARE(failed->number, EILSEQ);
      QVERIFY2(failed->description.contains(character), qPrintable(failed->description));
      QVERIFY2(failed->description.contains(where), qPrintable(failed->description));
      QVERIFY(failed->description.contains(QString::fromLatin1(encoding)));
      QVERIFY(Same(written, Untouched().disk));
      QCOMPARE(testing::fileBytes(path), old);
      // The exact list shows that new.htm was not created, not even empty, and that no temporary
      // file remains.
      QCOMPARE(Entries(dir.path()), QStringList{"page.htm"});
    }
  }
};

// No application object with a display: a page's files need no widgets.
QTEST_GUILESS_MAIN(PageFileTest)
#include "tst_page_file.moc"
