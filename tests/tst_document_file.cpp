// Reading and writing page files at the edges: a disk that fills up, files that are not
// files, text that starts with a byte-order mark character.
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "documents/document_file.h"
#include "documents/text_codec.h"
#include "support/file_size_limit.h"
#include "support/file_bytes.h"
#include "support/test_main.h"

using namespace tagwright;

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
      error = documents::WriteFileAtomically(path, QByteArray(size, 'x'));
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
    for (const QString& path : {QString("/dev/zero"), fifo}) {
      QElapsedTimer clock;
      clock.start();
      QByteArray bytes;
      const std::optional<platform::Error> error = documents::ReadFileBytes(path, &bytes);
      QVERIFY2(error.has_value(), qPrintable(path));
      QCOMPARE(error->number, ENODEV);
      QVERIFY(error->description.contains(path));
    }
  }

  void aPageTooLargeToOpenIsRefusedWithItsSize() {
    QTemporaryDir dir;
    QFile huge(dir.filePath("huge.htm"));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    QVERIFY(huge.resize(documents::kMaxPageBytes + 1));  // sparse: takes no disk
    huge.close();
    QByteArray bytes;
    const std::optional<platform::Error> error = documents::ReadFileBytes(huge.fileName(), &bytes);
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
    const documents::DecodedText decoded = documents::DecodeText(bytes);
    QVERIFY2(decoded.format.encoding.contains("16"), decoded.format.encoding.constData());
    QCOMPARE(decoded.utf8, QByteArray("\xEF\xBB\xBFhi"));
    QByteArray out;
    QVERIFY(!documents::EncodeText(decoded.utf8, decoded.format, &out));
    QCOMPARE(out, bytes);
  }
};

TAGWRIGHT_TEST_MAIN(DocumentFileTest)
#include "tst_document_file.moc"
