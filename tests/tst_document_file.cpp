// Reading and writing page files at the edges: a disk that fills up, files that are not
// files, files that must stay what they are, text that starts with a byte-order mark character.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "documents/document_file.h"
#include "documents/text_codec.h"
#include "support/as_nobody.h"
#include "support/file_size_limit.h"
#include "support/file_bytes.h"
#include "support/test_main.h"

using namespace tagwright;

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kOtherGroup = 100;  // a group root's processes are not in

struct stat StatOf(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) st.st_ino = 0;
  return st;
}

QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

}  // namespace

class DocumentFileTest : public QObject {
  Q_OBJECT

 private slots:
  void aWriteThatDoesNotFitFailsAndKeepsTheOldFile_data() {
    QTest::addColumn<int>("size");
    QTest::newRow("small page, still in the write buffer") << 5000;
    QTest::newRow("large page") << 100000;
  }

  void aWriteThatDoesNotFitFailsAndKeepsTheOldFile() {
    QFETCH(int, size);
    QTemporaryDir dir;
    const QString path = dir.filePath("page.htm");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("<html>precious old content</html>\n");
    old.close();

    std::optional<platform::Error> error;
    {
      testing::FileSizeLimit limit(1024);
      error = documents::writeFileSafely(path, QByteArray(size, 'x'));
    }
    QVERIFY2(error.has_value(), "a short write was reported as saved");
    QCOMPARE(error->number, EFBIG);
    QCOMPARE(testing::FileBytes(path), QByteArray("<html>precious old content</html>\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"page.htm"});
  }

  void devicesAndPipesAreRefusedAtOnce() {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.htm");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Saving over a pipe would hang or put a plain file in its place.
    const std::optional<platform::Error> saved = documents::writeFileSafely(fifo, "<p>x</p>");
    QVERIFY(saved.has_value());
    QCOMPARE(saved->number, ENODEV);
    QVERIFY(S_ISFIFO(StatOf(fifo).st_mode));
    for (const QString& path : {QString("/dev/zero"), fifo}) {
      QElapsedTimer clock;
      clock.start();
      QByteArray bytes;
      const std::optional<platform::Error> error = documents::readFileBytes(path, &bytes);
      QVERIFY2(error.has_value(), qPrintable(path));
      QCOMPARE(error->number, ENODEV);
      QVERIFY(error->description.contains(path));
    }
  }

  // Each case: a file that the usual replace-by-rename would turn into another file.
  void savingKeepsWhatTheFileIs_data() {
    QTest::addColumn<QString>("situation");
    QTest::newRow("another user's file, saved by root") << "owner";
    QTest::newRow("a group-writable file of another group, in a shared folder") << "group";
    QTest::newRow("a file with a second hard link") << "link";
    QTest::newRow("a writable file in a folder that is not") << "folder";
  }

  void savingKeepsWhatTheFileIs() {
    QFETCH(QString, situation);
    if (situation != "link" && ::geteuid() != 0) QSKIP("needs root to make another user's files");
    QTemporaryDir dir;
    QTemporaryDir cache;
    const QString folder = dir.filePath("site");
    QVERIFY(QDir().mkdir(folder));
    for (const QString& open : {dir.path(), folder, cache.path()})
      QCOMPARE(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    const QString path = folder + "/page.htm";
    const QString otherLink = dir.filePath("elsewhere.htm");
    const QByteArray name = QFile::encodeName(path);
    bool asNobody = false;
    if (situation == "owner") {
      testing::AsNobody nobody;
      QVERIFY(testing::WriteFileBytes(path, "<p>old</p>"));
    } else {
      QVERIFY(testing::WriteFileBytes(path, "<p>old</p>"));
    }
    if (situation == "group") {
      QCOMPARE(::chown(name.constData(), 0, kOtherGroup), 0);
      QCOMPARE(::chmod(name.constData(), 0666), 0);
      asNobody = true;
    } else if (situation == "link") {
      QCOMPARE(::link(name.constData(), QFile::encodeName(otherLink).constData()), 0);
    } else if (situation == "folder") {
      QCOMPARE(::chmod(name.constData(), 0666), 0);
      QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
      asNobody = true;
    }
    const struct stat before = StatOf(path);

    std::optional<platform::Error> error;
    {
      // The copy of the old bytes goes to the cache when the folder may not be written.
      const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
      qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
      std::optional<testing::AsNobody> nobody;
      if (asNobody) nobody.emplace();
      error = documents::writeFileSafely(path, "<p>new, and longer</p>");
      nobody.reset();
      qputenv("XDG_CACHE_HOME", savedCache);
    }
    QVERIFY2(!error, error ? qPrintable(error->description) : "");
    QCOMPARE(testing::FileBytes(path), QByteArray("<p>new, and longer</p>"));
    const struct stat after = StatOf(path);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(after.st_mode, before.st_mode);
    if (situation == "link") {
      QCOMPARE(after.st_ino, before.st_ino);
      QCOMPARE(testing::FileBytes(otherLink), QByteArray("<p>new, and longer</p>"));
    }
    // No copy or temporary file is left anywhere.
    QCOMPARE(Entries(folder), QStringList{"page.htm"});
    QStringList cached;
    for (QDirIterator it(cache.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();)
      cached << it.next();
    QCOMPARE(cached, QStringList());
    ::chmod(QFile::encodeName(folder).constData(), 0777);
  }

  void aFailedWriteInPlacePutsTheOldBytesBack() {
    // A second link makes the save write in place; the limit fails it halfway, as a full disk.
    QTemporaryDir dir;
    const QString path = dir.filePath("page.htm");
    QVERIFY(testing::WriteFileBytes(path, "<html>precious old content</html>\n"));
    QCOMPARE(::link(QFile::encodeName(path).constData(),
                    QFile::encodeName(dir.filePath("other.htm")).constData()),
             0);
    std::optional<platform::Error> error;
    {
      testing::FileSizeLimit limit(1024);
      error = documents::writeFileSafely(path, QByteArray(5000, 'x'));
    }
    QVERIFY2(error.has_value(), "a short write was reported as saved");
    QCOMPARE(error->number, EFBIG);
    QCOMPARE(testing::FileBytes(path), QByteArray("<html>precious old content</html>\n"));
    QCOMPARE(Entries(dir.path()), (QStringList{"other.htm", "page.htm"}));
  }

  void aPageTooLargeToOpenIsRefusedWithItsSize() {
    QTemporaryDir dir;
    QFile huge(dir.filePath("huge.htm"));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    QVERIFY(huge.resize(documents::kMaxPageBytes + 1));  // sparse: takes no disk
    huge.close();
    QByteArray bytes;
    const std::optional<platform::Error> error = documents::readFileBytes(huge.fileName(), &bytes);
    QVERIFY(error.has_value());
    QCOMPARE(error->number, EFBIG);
    QVERIFY2(error->description.contains("256 MB"), qPrintable(error->description));
    QVERIFY(bytes.isEmpty());
  }

  void aLeadingByteOrderMarkCharacterIsText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("UTF-16LE, text starts with U+FEFF") << QByteArray("\xFF\xFE\xFF\xFEh\0i\0", 8);
    QTest::newRow("UTF-16BE, text starts with U+FEFF") << QByteArray("\xFE\xFF\xFE\xFF\0h\0i", 8);
  }

  void aLeadingByteOrderMarkCharacterIsText() {
    QFETCH(QByteArray, bytes);
    const documents::DecodedText decoded = documents::decodeText(bytes);
    QVERIFY2(decoded.format.encoding.contains("16"), decoded.format.encoding.constData());
    QCOMPARE(decoded.utf8, QByteArray("\xEF\xBB\xBFhi"));
    QByteArray out;
    QVERIFY(!documents::encodeText(decoded.utf8, decoded.format, &out));
    QCOMPARE(out, bytes);
  }
};

TAGWRIGHT_TEST_MAIN(DocumentFileTest)
#include "tst_document_file.moc"
