// The registry store over registry export files: its three calls, both file encodings, the
// system and user files and the account defaults.
#include <QFile>
#include <QTemporaryDir>

#include <cstring>

#include "platform/registry.h"
#include "support/registry_cases.h"
#include "support/scripted_dialogs.h"
#include "support/test_main.h"
#include "support/file_bytes.h"
#include "support/fixtures.h"

using namespace tagwright;
using namespace tagwright::platform;
using testing::kCases;
using testing::kCurrentVersion;

namespace {

// Puts the header line of the older export format and a blank line before the body. Without a
// header the store reads nothing from a file, as the "no header" row shows.
QByteArray regedit4(const QByteArray& body) { return "REGEDIT4\r\n\r\n" + body; }

// Opens the section from which ownerOf() and organisationOf() read. The values must bring their
// own line ends, since nothing is added after them.
QByteArray ownerSection(const QByteArray& values) {
  return "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion]\r\n" + values;
}

// Sets an environment variable for one test and puts it back afterwards.
class ScopedEnv {
 public:
  // Whether the variable was set is kept apart from its value, because qgetenv gives an empty
  // array both for an unset variable and for an empty one. The name is kept as a pointer, so it
  // must outlive the object; the tests pass literals. Both are read before the body sets the new
  // value.
  ScopedEnv(const char* name, const QString& value)
      : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    qputenv(name, value.toLocal8Bit());
  }
  // Runs as well when a failed check returns early from the test, so the changed environment does
  // not reach the next one.
  ~ScopedEnv() {
    if (had_)
      qputenv(name_, old_);
    else
      qunsetenv(name_);
  }

 private:
  const char* name_;
  bool had_;
  QByteArray old_;
};

}  // namespace

class RegistryStoreTest : public QObject, private testing::RegistryReads {
  Q_OBJECT

  // The value as the About dialog reads it from a store.
  QString ownerOf(Registry& registry) { return read(registry, kCurrentVersion, "RegisteredOwner"); }
  QString organisationOf(Registry& registry) {
    return read(registry, kCurrentVersion, "RegisteredOrganization");
  }

 private slots:
  void init() { dialogs_.reset(); }
  void cleanup() {
    QVERIFY2(dialogs_.unexpected().isEmpty(), qPrintable(dialogs_.unexpected().join("; ")));
  }

  // ---- The store's three calls ----

  void queryWritesTheValueAndLeavesTheRest() {
    RegistryStore store({testing::fixture("registry", "cases-ansi.reg")}, RegistryStore::AccountDefaults::No);
    HKEY key = 0;
    QCOMPARE(store.RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion",
                                 0, KEY_READ, &key),
             ERROR_SUCCESS);
    unsigned char buffer[255];
    // Filled with a character that the value does not contain, so each byte the call leaves alone
    // can be recognised.
    std::memset(buffer, '#', sizeof buffer);
    DWORD length = sizeof buffer;
    // An arbitrary start value that shows the type is really written by the call.
    DWORD type = 99;
    QCOMPARE(store.RegQueryValueExA(key, "RegisteredOwner", nullptr, &type, buffer, &length),
             ERROR_SUCCESS);
    QCOMPARE(type, REG_SZ);
    // The length includes the closing zero: 11 characters and 1 make 12. The comparison below
    // takes those 12 bytes and expects the other 243 of the 255 unchanged.
    QCOMPARE(length, DWORD(12));
    QCOMPARE(QByteArray(reinterpret_cast<char*>(buffer), 255),
             QByteArray("Ann Example", 12) + QByteArray(243, '#'));

    // Too long: the room it needs, and the buffer untouched.
    HKEY cases = 0;
    QCOMPARE(
        store.RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tagwright\\Cases", 0, KEY_READ, &cases),
        ERROR_SUCCESS);
    std::memset(buffer, '#', sizeof buffer);
    // The length is input and output, the room on the way in and the size on the way out, so it is
    // set anew before each query.
    length = sizeof buffer;
    QCOMPARE(store.RegQueryValueExA(cases, "TooLong", nullptr, nullptr, buffer, &length),
             ERROR_MORE_DATA);
    QCOMPARE(length, DWORD(256));
    QCOMPARE(QByteArray(reinterpret_cast<char*>(buffer), 255), QByteArray(255, '#'));
    // Asked for the size alone.
    length = 0;
    // With no buffer the call succeeds and reports 256 bytes, although the length passed in was 0.
    // With a buffer that is too small the same value gives ERROR_MORE_DATA.
    QCOMPARE(store.RegQueryValueExA(cases, "TooLong", nullptr, &type, nullptr, &length),
             ERROR_SUCCESS);
    QCOMPARE(length, DWORD(256));
    // A string stored without terminator gets one; a value with no data writes nothing.
    std::memset(buffer, '#', sizeof buffer);
    length = sizeof buffer;
    QCOMPARE(store.RegQueryValueExA(cases, "unterminated", nullptr, &type, buffer, &length),
             ERROR_SUCCESS);
    // Three bytes are written, the two letters and the added zero, and the fourth still holds the
    // fill character. The length of 3 counts the added zero. The name is given in lower case here,
    // so it is also found whatever its case.
    QCOMPARE(QByteArray(reinterpret_cast<char*>(buffer), 4), QByteArray("AB\0#", 4));
    QCOMPARE(length, DWORD(3));
    std::memset(buffer, '#', sizeof buffer);
    length = sizeof buffer;
    QCOMPARE(store.RegQueryValueExA(cases, "NoData", nullptr, &type, buffer, &length),
             ERROR_SUCCESS);
    QCOMPARE(type, REG_BINARY);
    QCOMPARE(length, DWORD(0));
    QCOMPARE(buffer[0], '#');
    // The reserved argument must be null.
    DWORD reserved = 0;
    // It is the address that matters: any pointer other than null is refused, even to a variable
    // holding 0.
    length = sizeof buffer;
    QCOMPARE(store.RegQueryValueExA(cases, "Max", &reserved, &type, buffer, &length),
             ERROR_INVALID_PARAMETER);

    // Two successful opens make two open keys; the queries in between, failed ones included, leave
    // the number as it is.
    QCOMPARE(store.openKeyCount(), 2);
    QCOMPARE(store.RegCloseKey(key), ERROR_SUCCESS);
    QCOMPARE(store.RegCloseKey(cases), ERROR_SUCCESS);
    QCOMPARE(store.openKeyCount(), 0);
    // A closed key is gone.
    length = sizeof buffer;
    QCOMPARE(store.RegQueryValueExA(cases, "Max", nullptr, &type, buffer, &length),
             ERROR_INVALID_HANDLE);
    QCOMPARE(store.RegCloseKey(cases), ERROR_INVALID_HANDLE);
  }

  void keyPathsOpenAsOnARegistry_data() {
    QTest::addColumn<uint>("root");
    QTest::addColumn<QByteArray>("subKey");
    QTest::addColumn<uint>("access");
    QTest::addColumn<int>("status");
    QTest::newRow("existing key") << 0x80000001u << QByteArray("Software\\Tagwright\\Cases")
                                  << 0x20019u << ERROR_SUCCESS;
    // The export file names the longer path, and the keys above it come into being with it.
    QTest::newRow("parent of a key from the file")
        << 0x80000001u << QByteArray("Software") << 0x20019u << ERROR_SUCCESS;
    QTest::newRow("any case") << 0x80000001u << QByteArray("SOFTWARE\\tagwright\\CASES") << 0x20019u
                              << ERROR_SUCCESS;
    // A doubled backslash within the path counts as one, whereas a backslash at the very start, in
    // the next row, makes the path invalid.
    QTest::newRow("doubled backslash inside")
        << 0x80000001u << QByteArray("Software\\\\Tagwright") << 0x20019u << ERROR_SUCCESS;
    QTest::newRow("leading backslash")
        << 0x80000001u << QByteArray("\\Software") << 0x20019u << ERROR_BAD_PATHNAME;
    QTest::newRow("empty opens the root")
        << 0x80000004u << QByteArray("") << 0x20019u << ERROR_SUCCESS;
    QTest::newRow("missing") << 0x80000001u << QByteArray("Software\\Nowhere") << 0x20019u
                             << ERROR_FILE_NOT_FOUND;
    // Each root has keys of its own, so a path that exists below HKEY_CURRENT_USER is not found
    // below HKEY_LOCAL_MACHINE.
    QTest::newRow("same path below another root")
        << 0x80000002u << QByteArray("Software\\Tagwright") << 0x20019u << ERROR_FILE_NOT_FOUND;
    // 0x20006 is KEY_WRITE. The key exists, so the refusal comes from the access asked for and not
    // from the path.
    QTest::newRow("write access") << 0x80000001u << QByteArray("Software") << 0x20006u
                                  << ERROR_ACCESS_DENIED;
    // The number is neither one of the predefined roots nor a handle this store has given out.
    QTest::newRow("not a handle") << 0x12345u << QByteArray("Software") << 0x20019u
                                  << ERROR_INVALID_HANDLE;
  }
  void keyPathsOpenAsOnARegistry() {
    QFETCH(uint, root);
    QFETCH(QByteArray, subKey);
    QFETCH(uint, access);
    QFETCH(int, status);
    RegistryStore store({testing::fixture("registry", "cases-unicode.reg")}, RegistryStore::AccountDefaults::No);
    HKEY key = 0;
    QCOMPARE(store.RegOpenKeyExA(root, subKey.constData(), 0, access, &key), status);
    // An open that fails must not leave an entry among the open keys, since the caller gets no
    // handle to close it with.
    QCOMPARE(store.openKeyCount(), status == ERROR_SUCCESS ? 1 : 0);
    if (status == ERROR_SUCCESS) {
      QVERIFY(key != 0);
      QCOMPARE(store.RegCloseKey(key), ERROR_SUCCESS);
    }
  }

  void keysOpenBelowAnOpenKey() {
    RegistryStore store({testing::fixture("registry", "cases-ansi.reg")}, RegistryStore::AccountDefaults::No);
    HKEY software = 0, cases = 0;
    QCOMPARE(store.RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &software),
             ERROR_SUCCESS);
    // An open key can stand in the place of a root, and the sub-key is then looked up relative to
    // it.
    QCOMPARE(store.RegOpenKeyExA(software, "Tagwright\\Cases", 0, KEY_READ, &cases), ERROR_SUCCESS);
    QVERIFY(cases != software);
    // This read opens and closes the same key by its full path while the other two handles are
    // still open, so keys may be open more than once.
    QCOMPARE(read(store, kCases, "Padded"), QString("two blanks each side  "));
    store.RegCloseKey(cases);
    store.RegCloseKey(software);
  }

  // ---- Export files ----

  void filesInEitherFormatAndLineEnding_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("owner");
    // These bytes are UTF-8. The two UTF-16 rows decode them to a QString first and encode that
    // again, so the same text reaches the store in each encoding.
    const QByteArray body = ownerSection("\"RegisteredOwner\"=\"Zoë €uro\"\r\n");
    const QString zoe = QString::fromUtf8("Zoë €uro");
    // In windows-1252 the byte EB is ë and 80 is the euro sign, so the text comes out as in the
    // other encodings.
    QTest::newRow("REGEDIT4, windows-1252")
        << QByteArray("REGEDIT4\r\n\r\n" +
                      ownerSection("\"RegisteredOwner\"=\"Zo\xEB \x80uro\"\r\n"))
        << zoe;
    // The encoder writes no byte order mark by default, so the rows put the mark in front by hand:
    // FF FE for little endian, FE FF for big endian.
    QStringEncoder utf16(QStringConverter::Utf16LE);
    const QByteArray unicode =
        QByteArray("\xFF\xFE") +
        QByteArray(utf16.encode(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n") +
                                QString::fromUtf8(body)));
    QTest::newRow("Unicode, UTF-16LE") << unicode << zoe;
    QStringEncoder utf16be(QStringConverter::Utf16BE);
    QTest::newRow("Unicode, UTF-16BE")
        << QByteArray("\xFE\xFF") +
               QByteArray(
                   utf16be.encode(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n") +
                                  QString::fromUtf8(body)))
        << zoe;
    // No byte order mark here: the header line is plain ASCII and the bytes after it are read as
    // UTF-8. The section's line ends are turned into bare line feeds as well.
    QTest::newRow("Unicode header typed as UTF-8")
        << QByteArray("Windows Registry Editor Version 5.00\n\n" +
                      ownerSection("\"RegisteredOwner\"=\"Zoë €uro\"\n").replace("\r\n", "\n"))
        << zoe;
    QTest::newRow("REGEDIT4 with LF only")
        << QByteArray("REGEDIT4\n" +
                      ownerSection("\"RegisteredOwner\"=\"plain\"\n").replace("\r\n", "\n"))
        << "plain";
    QTest::newRow("no header") << ownerSection("\"RegisteredOwner\"=\"plain\"\r\n") << "Error";
    QTest::newRow("other header") << QByteArray("REGEDIT5\r\n" +
                                                ownerSection("\"RegisteredOwner\"=\"x\"\r\n"))
                                  << "Error";
    // The length is given because the bytes include zeros, at the first of which the array would
    // otherwise end.
    QTest::newRow("binary garbage") << QByteArray("\x00\x01\x02\xFF\xFE\x00[\\\"=", 10) << "Error";
    QTest::newRow("empty file") << QByteArray() << "Error";
    QTest::newRow("value before any key")
        << regedit4("\"RegisteredOwner\"=\"nowhere\"\r\n" + ownerSection("")) << "Error";
    // The section line lacks its closing bracket. It still ends the section before it, so the
    // value below belongs to no key and does not replace "kept".
    QTest::newRow("value after a bad section")
        << regedit4(ownerSection("\"RegisteredOwner\"=\"kept\"\r\n") +
                    "[HKEY_LOCAL_MACHINE\\Software\r\n\"RegisteredOwner\"=\"not here\"\r\n")
        << "kept";
    // The second name differs from the first in case alone, so both lines set one value and the
    // later replaces the earlier.
    QTest::newRow("later line wins")
        << regedit4(
               ownerSection("\"RegisteredOwner\"=\"first\"\r\n\"registeredowner\"=\"second\"\r\n"))
        << "second";
    QTest::newRow("blanks around the equals sign")
        << regedit4(ownerSection("  \"RegisteredOwner\" = \"spaced\"  \r\n")) << "spaced";
  }
  void filesInEitherFormatAndLineEnding() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, owner);
    // The folder and its contents are removed when this goes out of scope, so each row starts with
    // a file of its own.
    QTemporaryDir dir;
    const QString path = dir.filePath("registry.reg");
    QVERIFY(testing::writeFileBytes(path, bytes));
    RegistryStore store({path}, RegistryStore::AccountDefaults::No);
    QCOMPARE(ownerOf(store), owner);
  }

  void userFileOverridesTheSystemFile() {
    QTemporaryDir dir;
    const QString system = dir.filePath("system/Tagwright/registry.reg");
    const QString user = dir.filePath("user/Tagwright/registry.reg");
    QVERIFY(testing::writeFileBytes(system,
                      regedit4(ownerSection("\"RegisteredOwner\"=\"Machine Owner\"\r\n"
                                            "\"RegisteredOrganization\"=\"Machine Org\"\r\n"))));
    QVERIFY(testing::writeFileBytes(user, regedit4(ownerSection("\"RegisteredOwner\"=\"Me\"\r\n"))));
    // Both variables must be set before the store is asked for its files, as the paths are derived
    // from them.
    ScopedEnv dirs("XDG_CONFIG_DIRS", dir.filePath("system"));
    ScopedEnv home("XDG_CONFIG_HOME", dir.filePath("user"));
    QCOMPARE(RegistryStore::systemFiles(), QStringList{system});
    QCOMPARE(RegistryStore::userFile(), user);
    std::unique_ptr<RegistryStore> store = RegistryStore::standard();
    QCOMPARE(ownerOf(*store), QString("Me"));
    // The files are merged value by value: the user's file replaces the owner, while the
    // organisation, which it does not mention, still comes from the system file.
    QCOMPARE(organisationOf(*store), QString("Machine Org"));
  }

  void systemFoldersInOrderOfImportance() {
    QTemporaryDir dir;
    ScopedEnv dirs("XDG_CONFIG_DIRS", dir.filePath("first") + ":" + dir.filePath("second"));
    ScopedEnv home("XDG_CONFIG_HOME", dir.filePath("user"));
    // The first folder is the more important one, so it is read last.
    QCOMPARE(RegistryStore::systemFiles(),
             QStringList({dir.filePath("second/Tagwright/registry.reg"),
                          dir.filePath("first/Tagwright/registry.reg")}));
  }

  void accountStandsInWhereNoFileSays() {
    QTemporaryDir dir;
    // Neither folder exists in the new temporary one, so the standard store starts without any
    // file, whatever is configured on the machine that runs the test.
    ScopedEnv dirs("XDG_CONFIG_DIRS", dir.filePath("system"));
    ScopedEnv home("XDG_CONFIG_HOME", dir.filePath("user"));
    const QString account = RegistryStore::accountOwnerName();
    QVERIFY(!account.isEmpty());

    std::unique_ptr<RegistryStore> fresh = RegistryStore::standard();
    QCOMPARE(ownerOf(*fresh), account);
    // The organisation is there but empty; were the value missing, the reader would answer
    // "Error".
    QCOMPARE(organisationOf(*fresh), QString(""));

    // Once there is a file, it says what there is: what it leaves out is missing.
    const QString user = dir.filePath("user/Tagwright/registry.reg");
    QVERIFY(testing::writeFileBytes(user, regedit4(ownerSection("\"RegisteredOrganization\"=\"Acme\"\r\n"))));
    QCOMPARE(ownerOf(*fresh), QString("Error"));
    QCOMPARE(organisationOf(*fresh), QString("Acme"));
    // A file with a header and no keys is still a file, so even then the account does not stand
    // in. The same store object is used throughout and notices each change at its next read.
    QVERIFY(testing::writeFileBytes(user, regedit4("")));
    QCOMPARE(ownerOf(*fresh), QString("Error"));
    QCOMPARE(organisationOf(*fresh), QString("Error"));
    // And without one again, the account stands in.
    QVERIFY(QFile::remove(user));
    QCOMPARE(ownerOf(*fresh), account);
    QCOMPARE(organisationOf(*fresh), QString(""));

  }

  // U+FEFF at the start of a key path, a value name or a value is a character like any other.
  void aLeadingByteOrderMarkIsText() {
    const QString bom(QChar(0xFEFF));
    // The key U and the key whose name starts with the mark are two different keys, each with its
    // own values. In the hex(1) line the bytes are UTF-16, low byte first: ff,fe is U+FEFF, 41,00
    // is A and 00,00 the terminator, so the value reads as the mark followed by A.
    QString text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\U]\r\n"
                   "\"N\"=\"plain\"\r\n\r\n[HKEY_CURRENT_USER\\" + bom + "U]\r\n\"" + bom +
                   "N\"=\"" + bom + "marked\"\r\n\"H\"=hex(1):ff,fe,41,00,00,00\r\n";
    // This first mark belongs to the file and states its byte order; the ones inside the text must
    // survive it.
    QByteArray bytes("\xFF\xFE");
    // Writes each UTF-16 unit with its low byte first, to match the mark above: A, 0041, becomes
    // 41 00.
    for (QChar c : text) bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    RegistryStore store;
    store.loadBytes(bytes);
    QCOMPARE(read(store, "HKEY_CURRENT_USER\\U", "N"), QString("plain"));
    QCOMPARE(read(store, "HKEY_CURRENT_USER\\" + bom + "U", bom + "N"), bom + "marked");
    QCOMPARE(read(store, "HKEY_CURRENT_USER\\" + bom + "U", "H"), bom + "A");
    // The unmarked name does not exist in the marked key. If the mark were dropped on loading,
    // this would find a value.
    QCOMPARE(read(store, "HKEY_CURRENT_USER\\" + bom + "U", "N"), QString("Error"));
  }

  void editedFileShowsInTheNextRead() {
    QTemporaryDir dir;
    const QString path = dir.filePath("registry.reg");
    QVERIFY(testing::writeFileBytes(path, regedit4(ownerSection("\"RegisteredOwner\"=\"before\"\r\n"))));
    RegistryStore store({path}, RegistryStore::AccountDefaults::No);
    QCOMPARE(ownerOf(store), QString("before"));
    // The new value is longer than the old one, so the size of the file changes along with its
    // contents.
    QVERIFY(testing::writeFileBytes(path, regedit4(ownerSection("\"RegisteredOwner\"=\"after, longer\"\r\n"))));
    QCOMPARE(ownerOf(store), QString("after, longer"));

    // A key that goes while it is open reads as deleted.
    HKEY key = 0;
    QCOMPARE(store.RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion",
                                 0, KEY_READ, &key),
             ERROR_SUCCESS);
    QVERIFY(testing::writeFileBytes(path, regedit4("")));
    HKEY other = 0;
    // Opens another key after the file was rewritten, so the store meets the new contents while
    // the first handle is still held.
    QCOMPARE(store.RegOpenKeyExA(HKEY_CURRENT_USER, "", 0, KEY_READ, &other), ERROR_SUCCESS);
    unsigned char buffer[255];
    DWORD length = sizeof buffer;
    // The handle was given out and not closed, so the answer is "deleted" and not "invalid
    // handle", which is kept for closed keys.
    QCOMPARE(store.RegQueryValueExA(key, "RegisteredOwner", nullptr, nullptr, buffer, &length),
             ERROR_KEY_DELETED);
    // A key that reads as deleted still has an open handle, and it is closed like the other.
    store.RegCloseKey(key);
    store.RegCloseKey(other);

    QVERIFY(QFile::remove(path));
    // The store was made without account defaults, so with its file gone the value is simply
    // missing.
    QCOMPARE(ownerOf(store), QString("Error"));
  }
};

TAGWRIGHT_TEST_MAIN(RegistryStoreTest)
#include "tst_registry_store.moc"
