// Reading and writing page files at the edges: a disk that fills up, files that are not
// files, files that must stay what they are, text that starts with a byte-order mark character.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include "documents/pages/document_file.h"
#include "documents/pages/text_codec.h"
#include "support/as_nobody.h"
#include "support/file_size_limit.h"
#include "support/file_bytes.h"

using namespace tagwright;

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kOtherGroup = 100;  // a group root's processes are not in

// Follows symbolic links, so for a link this describes the file it leads to. When stat fails, the
// inode is 0 and the struct was zeroed beforehand, so a missing file matches no file type test.
struct stat StatOf(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) st.st_ino = 0;
  return st;
}

// A POSIX access control list as the kernel stores it: owner rw-, one named user, the group,
// the mask and others.
QByteArray AccessList(uid_t user, unsigned userPerms) {
  // One entry is 8 bytes, little endian whatever the machine: tag at offset 0, permissions at 2,
  // id at 4. With the 4-byte version header, the five entries make 44 bytes.
  auto entry = [](quint16 tag, quint16 perms, quint32 id) {
    QByteArray bytes(8, '\0');
    qToLittleEndian(tag, bytes.data());
    qToLittleEndian(perms, bytes.data() + 2);
    qToLittleEndian(id, bytes.data() + 4);
    return bytes;
  };
  // Only the named user's entry carries a real id; the other four take this filler.
  constexpr quint32 kNoId = 0xFFFFFFFF;
  QByteArray acl(4, '\0');
  qToLittleEndian(quint32(2), acl.data());
  // The kernel wants the entries in this tag order. The mask is rw-, so it caps the named user: a
  // userPerms of 7 still grants no more than 6.
  return acl + entry(0x01, 6, kNoId) + entry(0x02, quint16(userPerms), user) +
         entry(0x04, 4, kNoId) + entry(0x10, 6, kNoId) + entry(0x20, 4, kNoId);
}

// Asks for the size first, then reads that many bytes. A missing attribute, a failed read and an
// empty value all give an empty array, so comparing two results treats "no such attribute" as a
// value like the others.
QByteArray Attribute(const QString& path, const char* name) {
  const QByteArray file = QFile::encodeName(path);
  const ssize_t size = ::getxattr(file.constData(), name, nullptr, 0);
  if (size < 0) return QByteArray();
  QByteArray value(size, '\0');
  return ::getxattr(file.constData(), name, value.data(), size_t(size)) == size ? value : QByteArray();
}

// Flags of 0 create the attribute or replace an existing one. It is false when the file system or
// the current user's rights do not allow it.
bool SetAttribute(const QString& path, const char* name, const QByteArray& value) {
  return ::setxattr(QFile::encodeName(path).constData(), name, value.constData(),
                    size_t(value.size()), 0) == 0;
}

// Hidden and System are needed to see leftovers: a temporary file may start with a dot, and a
// broken link or pipe counts as a system entry. The list comes sorted by name, so callers can
// compare it with a fixed one.
QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

}  // namespace

class DocumentFileTest : public QObject {
  Q_OBJECT

 private slots:
  // Both sizes exceed the limit of 1024 bytes set in the test. The small one can be taken into a
  // buffer without complaint, so its failure shows only when the buffer is flushed; the large one
  // can fail during the write itself.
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
    QCOMPARE(testing::fileBytes(path), QByteArray("<html>precious old content</html>\n"));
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
      QVERIFY(testing::writeFileBytes(path, "<p>old</p>"));
    } else {
      QVERIFY(testing::writeFileBytes(path, "<p>old</p>"));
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
    QCOMPARE(testing::fileBytes(path), QByteArray("<p>new, and longer</p>"));
    const struct stat after = StatOf(path);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(after.st_mode, before.st_mode);
    if (situation == "link") {
      QCOMPARE(after.st_ino, before.st_ino);
      QCOMPARE(testing::fileBytes(otherLink), QByteArray("<p>new, and longer</p>"));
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

  // Saving as the file's owner, and as root: its access list and its other extended
  // attributes are the file's, and stay; a folder's default list does not slip onto a file
  // that had no list of its own.
  void savingKeepsExtendedAttributes_data() {
    QTest::addColumn<bool>("asOwner");
    QTest::addColumn<bool>("folderDefaultList");
    QTest::newRow("saved by root") << false << false;
    QTest::newRow("saved by its owner") << true << false;
    QTest::newRow("in a folder with a default access list") << true << true;
  }

  void savingKeepsExtendedAttributes() {
    QFETCH(bool, asOwner);
    QFETCH(bool, folderDefaultList);
    if (asOwner && ::geteuid() != 0) QSKIP("needs root to act as another user");
    QTemporaryDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString path = dir.filePath("page.htm");
    const QByteArray acl = AccessList(kNobody + 1, 6);
    {
      std::optional<testing::AsNobody> nobody;
      if (asOwner) nobody.emplace();
      QVERIFY(testing::writeFileBytes(path, "<p>old</p>"));
      QVERIFY(SetAttribute(path, "user.note", "checked by Ann"));
      if (!folderDefaultList) QVERIFY(SetAttribute(path, "system.posix_acl_access", acl));
    }
    if (folderDefaultList)
      QVERIFY(SetAttribute(dir.path(), "system.posix_acl_default", AccessList(0, 7)));
    const QByteArray written = Attribute(path, "system.posix_acl_access");
    const mode_t mode = StatOf(path).st_mode;

    std::optional<platform::Error> error;
    {
      std::optional<testing::AsNobody> nobody;
      if (asOwner) nobody.emplace();
      error = documents::writeFileSafely(path, "<p>new</p>");
    }
    QVERIFY2(!error, error ? qPrintable(error->description) : "");
    QCOMPARE(testing::fileBytes(path), QByteArray("<p>new</p>"));
    QCOMPARE(Attribute(path, "user.note"), QByteArray("checked by Ann"));
    QCOMPARE(Attribute(path, "system.posix_acl_access"), written);
    QCOMPARE(StatOf(path).st_mode, mode);
    QCOMPARE(Entries(dir.path()), QStringList{"page.htm"});
  }

  // A link whose file is gone, as after the file was moved away: saving makes the file where
  // the link points, and the link stays a link. Also through a chain of relative links.
  void savingThroughALinkToAMissingFileKeepsTheLink_data() {
    // An "@" in a target is replaced by the temporary folder's path, which is not known when the
    // rows are made.
    QTest::addColumn<QStringList>("links");  // each "link -> target", the first one saved
    QTest::addColumn<QString>("file");
    QTest::newRow("absolute") << QStringList{"page.htm -> @/site/real.htm"} << "site/real.htm";
    // The second target counts from the folder that holds step.htm, so "../site/real.htm" leads
    // back into site. Taken from the top folder instead, it would point outside the temporary
    // folder.
    QTest::newRow("relative, through two links")
        << QStringList{"page.htm -> site/step.htm", "site/step.htm -> ../site/real.htm"}
        << "site/real.htm";
  }

  void savingThroughALinkToAMissingFileKeepsTheLink() {
    QFETCH(QStringList, links);
    QFETCH(QString, file);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("site"));
    for (const QString& link : links) {
      const QStringList parts = link.split(" -> ");
      QString target = parts[1];
      target.replace("@", dir.path());
      QCOMPARE(::symlink(QFile::encodeName(target).constData(),
                         QFile::encodeName(dir.filePath(parts[0])).constData()),
               0);
    }
    const QString saved = dir.filePath(links.first().section(" -> ", 0, 0));
    const std::optional<platform::Error> error = documents::writeFileSafely(saved, "<p>x</p>");
    QVERIFY2(!error, error ? qPrintable(error->description) : "");
    QVERIFY(QFileInfo(saved).isSymLink());
    QCOMPARE(testing::fileBytes(dir.filePath(file)), QByteArray("<p>x</p>"));
    QCOMPARE(testing::fileBytes(saved), QByteArray("<p>x</p>"));
  }

  // Names up to the file system's limit save, also in place, where a copy of the old bytes is
  // kept under a name made from the file's.
  void aNameAsLongAsTheFileSystemTakesSaves_data() {
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("replaced") << false;
    QTest::newRow("in place") << true;
  }

  void aNameAsLongAsTheFileSystemTakesSaves() {
    QFETCH(bool, inPlace);
    QTemporaryDir dir;
    // 255 bytes, with two-byte characters near the end.
    const QString name = QString(243, 'n') + QString::fromUtf8("\u00E9\u00E9\u00E9\u00E9") + ".htm";
    QCOMPARE(QFile::encodeName(name).size(), 255);
    const QString path = dir.filePath(name);
    QVERIFY(testing::writeFileBytes(path, "<p>old</p>"));
    if (inPlace)
      QCOMPARE(::link(QFile::encodeName(path).constData(),
                      QFile::encodeName(dir.filePath("other.htm")).constData()),
               0);
    const std::optional<platform::Error> error = documents::writeFileSafely(path, "<p>new</p>");
    QVERIFY2(!error, error ? qPrintable(error->description) : "");
    QCOMPARE(testing::fileBytes(path), QByteArray("<p>new</p>"));
    QCOMPARE(Entries(dir.path()).size(), inPlace ? 2 : 1);
  }

  void aFailedWriteInPlacePutsTheOldBytesBack() {
    // A second link makes the save write in place; the limit fails it halfway, as a full disk.
    QTemporaryDir dir;
    const QString path = dir.filePath("page.htm");
    QVERIFY(testing::writeFileBytes(path, "<html>precious old content</html>\n"));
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
    QCOMPARE(testing::fileBytes(path), QByteArray("<html>precious old content</html>\n"));
    QCOMPARE(Entries(dir.path()), (QStringList{"other.htm", "page.htm"}));
  }

  void aPageTooLargeToOpenIsRefusedWithItsSize() {
    QTemporaryDir dir;
    QFile huge(dir.filePath("huge.htm"));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    // One byte over the limit, the smallest size that must be refused.
    QVERIFY(huge.resize(documents::kMaxPageBytes + 1));  // sparse: takes no disk
    huge.close();
    QByteArray bytes;
    const std::optional<platform::Error> error = documents::readFileBytes(huge.fileName(), &bytes);
    QVERIFY(error.has_value());
    QCOMPARE(error->number, EFBIG);
    QVERIFY2(error->description.contains("256 MB"), qPrintable(error->description));
    // A refusal hands over no partial content.
    QVERIFY(bytes.isEmpty());
  }

  void aLeadingByteOrderMarkCharacterIsText_data() {
    QTest::addColumn<QByteArray>("bytes");
    // The length is given because the text holds zero bytes, at which a plain C string would end.
    // The first two bytes are the file's mark, the next two the same character as text, then "hi".
    QTest::newRow("UTF-16LE, text starts with U+FEFF") << QByteArray("\xFF\xFE\xFF\xFEh\0i\0", 8);
    QTest::newRow("UTF-16BE, text starts with U+FEFF") << QByteArray("\xFE\xFF\xFE\xFF\0h\0i", 8);
  }

  void aLeadingByteOrderMarkCharacterIsText() {
    QFETCH(QByteArray, bytes);
    const documents::DecodedText decoded = documents::decodeText(bytes);
    QVERIFY2(decoded.format.encoding.contains("16"), decoded.format.encoding.constData());
    // Only the mark is taken off: EF BB BF is U+FEFF in UTF-8, kept as the first character of the
    // text.
    QCOMPARE(decoded.utf8, QByteArray("\xEF\xBB\xBFhi"));
    QByteArray out;
    QVERIFY(!documents::encodeText(decoded.utf8, decoded.format, &out));
    // The mark comes back from the format and U+FEFF from the text: 2 + 2 + 4 = 8 bytes. Had
    // decoding dropped both, saving an unchanged page would shorten it to 6.
    QCOMPARE(out, bytes);
  }
};

// No application object with a display: a page's text and files need no widgets.
QTEST_GUILESS_MAIN(DocumentFileTest)
#include "tst_document_file.moc"
