// The registry key path reader: the root key names, the split of a path into root and key
// path, and whole reads over a store loaded from the export fixtures, call by call.
#include <QFile>

#include "platform/registry.h"
#include "support/registry_cases.h"
#include "support/scripted_dialogs.h"
#include "support/test_main.h"
#include "support/fixtures.h"
#include "system/registry_reader.h"

using namespace tagwright;
using namespace tagwright::platform;
using testing::kCases;
using testing::kCurrentVersion;
namespace mod = tagwright::system;

namespace {

// Passes each call on and logs it, with what the reader handed over.
class RecordingRegistry final : public Registry {
 public:
  // Holds a reference, so the inner registry must outlive this object.
  explicit RecordingRegistry(Registry& inner) : inner_(inner) {}

  LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, REGSAM samDesired,
                     HKEY* result) override {
    const LONG status = inner_.RegOpenKeyExA(key, subKey, options, samDesired, result);
    // The line is written after the call because it ends in the status. Key and access rights are
    // in hexadecimal without a prefix: HKEY_CURRENT_USER with KEY_READ gives "open 80000001", the
    // sub-key, then "0 20019".
    log << QStringLiteral("open %1 \"%2\" %3 %4 -> %5")
               .arg(key, 0, 16)
               .arg(QString::fromUtf8(subKey))
               .arg(options)
               .arg(samDesired, 0, 16)
               .arg(status);
    // A failed open leaves the handle of the last successful one in place. Query and close are
    // later logged as "opened" or "other" by comparing with it, since the number of a handle is
    // not something a test can expect.
    if (status == 0) opened = *result;
    return status;
  }

  LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type,
                        unsigned char* data, DWORD* length) override {
    // Looked at before the call is passed on, because the inner call may overwrite both buffer and
    // length. The null checks come first so that neither pointer is followed when it is null. The
    // buffer counts as blank when all 255 bytes are spaces and the length says 255.
    const bool blanks =
        length && *length == 255 && data &&
        QByteArray(reinterpret_cast<const char*>(data), 255) == QByteArray(255, ' ');
    const QString entry = QStringLiteral("query %1 \"%2\" %3 %4")
                              .arg(key == opened ? "opened" : "other")
                              .arg(QString::fromUtf8(valueName))
                              .arg(reserved ? "reserved" : "no-reserved")
                              .arg(blanks ? "255-blanks" : "other-buffer");
    const LONG status = inner_.RegQueryValueExA(key, valueName, reserved, type, data, length);
    log << entry + QStringLiteral(" -> %1").arg(status);
    return status;
  }

  LONG RegCloseKey(HKEY key) override {
    const LONG status = inner_.RegCloseKey(key);
    // The handle is not forgotten here, so a second close of the same key would also be logged as
    // "opened", with whatever status the inner registry gives.
    log << QStringLiteral("close %1 -> %2").arg(key == opened ? "opened" : "other").arg(status);
    return status;
  }

  QStringList log;
  HKEY opened = 0;

 private:
  Registry& inner_;
};

}  // namespace

// The scripted dialogs that the checks below use are shared by all the tests of the class, which
// is why init() resets them.
class RegistryReaderTest : public QObject, private testing::RegistryReads {
  Q_OBJECT

  void checkFormatMessage(const QString& text) {
    // Checked first, because first() below needs a list that is not empty. A failing QCOMPARE
    // returns from this helper alone; the test that called it runs on to its own next line, though
    // it is marked as failed.
    QCOMPARE(dialogs_.asked().size(), 1);
    const testing::AskedQuestion& asked = dialogs_.asked().first();
    QCOMPARE(asked.kind, testing::AskedQuestion::Kind::Message);
    QCOMPARE(asked.text, text);
    QCOMPARE(asked.buttons, MessageButtons::OK);
    QCOMPARE(asked.icon, MessageIcon::None);
    QCOMPARE(asked.caption, QString("Tagwright"));
  }

 private slots:
  // Qt Test calls init() and cleanup() around each data row as well, so a question asked in one
  // row is not seen by the next.
  void init() { dialogs_.reset(); }
  void cleanup() {
    QVERIFY2(dialogs_.unexpected().isEmpty(), qPrintable(dialogs_.unexpected().join("; ")));
  }

  // ---- The reader's three operations ----

  void rootKeyNamesCompareExactly_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<uint>("handle");
    QTest::newRow("classes root") << "HKEY_CLASSES_ROOT" << 0x80000000u;
    QTest::newRow("current user") << "HKEY_CURRENT_USER" << 0x80000001u;
    QTest::newRow("local machine") << "HKEY_LOCAL_MACHINE" << 0x80000002u;
    QTest::newRow("users") << "HKEY_USERS" << 0x80000003u;
    QTest::newRow("performance data") << "HKEY_PERFORMANCE_DATA" << 0x80000004u;
    QTest::newRow("current config") << "HKEY_CURRENT_CONFIG" << 0x80000005u;
    QTest::newRow("dyn data") << "HKEY_DYN_DATA" << 0x80000006u;
    // From here on the names are near misses. The comparison heeds case, length and blanks, and 0
    // is the answer for a name that is not a root.
    QTest::newRow("lower case") << "hkey_local_machine" << 0u;
    QTest::newRow("one letter off in case") << "HKEY_LOCAL_MACHINe" << 0u;
    QTest::newRow("abbreviation") << "HKLM" << 0u;
    QTest::newRow("trailing blank") << "HKEY_USERS " << 0u;
    QTest::newRow("prefix alone") << "HKEY_" << 0u;
    QTest::newRow("empty") << "" << 0u;
  }
  void rootKeyNamesCompareExactly() {
    QFETCH(QString, name);
    QFETCH(uint, handle);
    QCOMPARE(mod::GetRootKey(name), handle);
  }

  void pathsSplitAtTheFirstBackslash_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<uint>("root");
    QTest::addColumn<QString>("keyPath");
    QTest::newRow("registered owner key")
        << kCurrentVersion << 0x80000002u << "Software\\Microsoft\\Windows\\CurrentVersion";
    QTest::newRow("root alone") << "HKEY_CURRENT_USER" << 0x80000001u << "";
    // The split takes away one backslash, the first. The second stays at the head of the key path,
    // which the store later refuses as a bad path name.
    QTest::newRow("two backslashes after the root")
        << "HKEY_CURRENT_USER\\\\Software" << 0x80000001u << "\\Software";
    QTest::newRow("further backslashes kept")
        << "HKEY_CLASSES_ROOT\\.htm\\\\ShellNew" << 0x80000000u << ".htm\\\\ShellNew";
    // An unknown root is not a format error: the path is still cut down to its key path, the root
    // becomes 0 and no message appears.
    QTest::newRow("unknown root keeps its key path") << "HKEY_FOO\\Bar" << 0u << "Bar";
    // The prefix HKEY_ is right, so the path is well formed; it is the name as a whole that
    // matches no root.
    QTest::newRow("lower-case root after the prefix")
        << "HKEY_local_machine\\Software" << 0u << "Software";
    QTest::newRow("prefix alone") << "HKEY_" << 0u << "";
  }
  void pathsSplitAtTheFirstBackslash() {
    QFETCH(QString, path);
    QFETCH(uint, root);
    QFETCH(QString, keyPath);
    // A value that is no root handle, so that a 0 found afterwards must have been written by the
    // call.
    HKEY gotRoot = 0x1234;
    // The path is both input and output: it goes in whole and comes back as the key path without
    // its root.
    mod::SplitKeyPath(dialogs_, path, gotRoot);
    QCOMPARE(gotRoot, root);
    QCOMPARE(path, keyPath);
    QVERIFY(dialogs_.asked().isEmpty());
  }

  // Two things make a path badly formed: a backslash at its end, or a beginning other than HKEY_
  // in capitals. The rows take these in turn, down to paths shorter than the prefix.
  void badlyFormedPathsAreReportedAndLeftAlone_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("ends in a backslash") << "HKEY_CURRENT_USER\\Software\\";
    QTest::newRow("root and backslash") << "HKEY_CURRENT_USER\\";
    QTest::newRow("lower-case prefix") << "hkey_current_user\\Software";
    QTest::newRow("no prefix") << "Software\\Microsoft";
    QTest::newRow("leading blank") << " HKEY_CURRENT_USER";
    QTest::newRow("four characters") << "HKEY";
    QTest::newRow("backslash inside the prefix") << "HKEY\\Software";
    QTest::newRow("a backslash alone") << "\\";
    QTest::newRow("empty") << "";
  }
  void badlyFormedPathsAreReportedAndLeftAlone() {
    QFETCH(QString, path);
    // The answer has to be queued before the call, since SplitKeyPath asks its question while it
    // runs.
    dialogs_.answerMessage(MessageAnswer::OK);
    // The call works on a copy, so the original is at hand to show that neither the path nor the
    // root was touched, and to build the expected message.
    QString inOut = path;
    HKEY root = 0x1234;
    mod::SplitKeyPath(dialogs_, inOut, root);
    QCOMPARE(inOut, path);
    QCOMPARE(root, HKEY(0x1234));
    checkFormatMessage(QStringLiteral("Incorrect Format:\n\n") + path);
  }

  // Every row runs on the same keys exported both ways.
  void readerOverBothExports_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("message");

    // The rows are held in a list of their own so that the loop at the end can add each of them
    // once for each export file.
    struct Row {
      const char* tag;
      QString path;
      QString name;
      QString expected;
      bool message;
    };
    // The word the reader returns when the root is known but the key or value cannot be read. An
    // unknown root or a badly formed path gives an empty string instead, and the latter a message
    // too.
    const QString error = QStringLiteral("Error");
    const QString tw = QStringLiteral("HKEY_CURRENT_USER\\Software\\Tagwright\\");
    // The limits follow from a buffer of 255 bytes that must also hold the closing zero: 254
    // characters fit, 255 need 256 bytes and fail. Bytes count, not letters, so 127 letters of two
    // bytes each are the longest such text. The row "Number" gives its length of 3 explicitly
    // because its text contains zeros, at which a plain literal would end.
    const QList<Row> rows = {
        {"owner", kCurrentVersion, "RegisteredOwner", "Ann Example", false},
        {"organisation", kCurrentVersion, "RegisteredOrganization", "Example Works", false},
        {"escaped backslash", kCurrentVersion, "ProgramFilesDir", "C:\\Program Files", false},
        {"value under the root key", "HKEY_CURRENT_USER", "AtRoot", "directly under the root",
         false},
        {"254 characters whole", kCases, "Max", QString(254, 'x'), false},
        {"255 characters", kCases, "TooLong", error, false},
        {"254 bytes of two-byte letters", kCases, "AccentsMax", QString(127, QChar(0xE9)), false},
        {"256 bytes of two-byte letters", kCases, "AccentsTooLong", error, false},
        {"leading blanks go, trailing stay", kCases, "Padded", "two blanks each side  ", false},
        {"tabs are not blanks", kCases, "Tabs", "\ttab each side\t", false},
        {"empty value", kCases, "Empty", "", false},
        {"code page letters", kCases, "Accents", QString::fromUtf8("Café – 5 €"), false},
        {"quote and backslash escapes", kCases, "Escapes", "say \"hi\" to C:\\temp\\", false},
        {"line break escapes", kCases, "Lines", "one\r\ntwo", false},
        {"default value", kCases, "", "the default value", false},
        {"value name in any case", kCases, "MIXEDCASE", "found whatever the case", false},
        {"key path in any case", "HKEY_CURRENT_USER\\software\\TAGWRIGHT\\cases", "MixedCase",
         "found whatever the case", false},
        {"doubled backslash inside the key path", tw + "\\Cases", "MixedCase",
         "found whatever the case", false},
        {"two backslashes after the root", "HKEY_CURRENT_USER\\\\Software\\Tagwright\\Cases",
         "MixedCase", error, false},
        {"binary value with its terminator", kCases, "Binary", "Hello", false},
        {"number read as its bytes", kCases, "Number", QString::fromLatin1("A\0\0", 3), false},
        {"value with no data", kCases, "NoData", "", false},
        {"string stored without terminator", kCases, "Unterminated", "AB", false},
        {"value continued over lines", kCases, "Expand", "%SystemRoot%\\system32", false},
        {"line after a continued value", kCases, "AfterContinuation", "read after the long value",
         false},
        {"line after malformed lines", kCases, "AfterMalformed", "read after the malformed lines",
         false},
        {"unclosed name skipped", kCases, "Unclosed", error, false},
        {"bad number skipped", kCases, "BadNumber", error, false},
        {"bad byte skipped", kCases, "BadHex", error, false},
        {"dangling continuation skipped", kCases, "Dangling", error, false},
        {"value removed by the file", kCases, "Removed", error, false},
        {"key removed by the file", tw + "Gone", "Value", error, false},
        {"missing value", kCases, "NoSuchValue", error, false},
        {"missing key", tw + "NoSuchKey", "Max", error, false},
        {"known root without the key", "HKEY_CLASSES_ROOT\\.htm", "Content Type", error, false},
        {"known root without the value", "HKEY_USERS", "Anything", error, false},
        {"prefix alone", "HKEY_", "Max", "", false},
        {"misspelt root", "HKEY_CURRENT_USR\\Software", "Max", "", false},
        {"lower-case root after the prefix", "HKEY_current_user\\Software\\Tagwright\\Cases", "Max",
         "", false},
        {"ends in a backslash", kCases + "\\", "Max", "", true},
        {"lower-case prefix", "hkey_current_user\\Software\\Tagwright\\Cases", "Max", "", true},
        {"no prefix", "Software\\Tagwright\\Cases", "Max", "", true},
        {"four characters", "HKEY", "Max", "", true},
        {"empty path", "", "Max", "", true},
    };
    // The file name is part of the tag, which keeps the two rows made from one entry apart in the
    // test output.
    for (const char* file : {"cases-ansi.reg", "cases-unicode.reg"})
      for (const Row& row : rows)
        QTest::addRow("%s: %s", file, row.tag) << testing::fixture("registry", QString::fromLatin1(file)) << row.path
                                               << row.name << row.expected << row.message;
  }
  void readerOverBothExports() {
    QFETCH(QString, file);
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QFETCH(bool, message);
    // A store over a file that does not exist would also answer "Error", so without this check the
    // rows that expect an error would pass for the wrong reason.
    QVERIFY(QFile::exists(file));
    // Without account defaults the result depends on the export file alone and not on the account
    // that runs the test.
    RegistryStore store({file}, RegistryStore::AccountDefaults::No);
    if (message) dialogs_.answerMessage(MessageAnswer::OK);
    QCOMPARE(read(store, path, name), expected);
    if (message)
      checkFormatMessage(QStringLiteral("Incorrect Format:\n\n") + path);
    else
      QVERIFY(dialogs_.asked().isEmpty());
    // Holds for failed reads too: whatever key the reader opened, it has closed again by the time
    // it returns.
    QCOMPARE(store.openKeyCount(), 0);
  }

  void readerCallsTheRegistryInItsOrder_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("calls");
    // Shared by the first three rows, which open the same key: 80000001 is HKEY_CURRENT_USER, 0
    // the options, 20019 the read access and the last 0 success.
    const QString open =
        QStringLiteral("open 80000001 \"Software\\Tagwright\\Cases\" 0 20019 -> 0");
    // The reader fills its buffer with blanks before it queries and passes null for the reserved
    // argument; the log shows both.
    QTest::newRow("value read") << kCases << "Max"
                                << QStringList{open,
                                               "query opened \"Max\" no-reserved 255-blanks -> 0",
                                               "close opened -> 0"};
    // 234 is ERROR_MORE_DATA. The close must follow although the query failed, otherwise the key
    // would stay open.
    QTest::newRow("value too long: closed all the same")
        << kCases << "TooLong"
        << QStringList{open, "query opened \"TooLong\" no-reserved 255-blanks -> 234",
                       "close opened -> 0"};
    // 2 is ERROR_FILE_NOT_FOUND, here given for the value; the key itself was opened and so has to
    // be closed.
    QTest::newRow("value missing: closed all the same")
        << kCases << "Nothing"
        << QStringList{open, "query opened \"Nothing\" no-reserved 255-blanks -> 2",
                       "close opened -> 0"};
    // An empty sub-key is still passed to an open call, and the handle from it is closed like that
    // of any other key.
    QTest::newRow("root alone opens the root")
        << "HKEY_CURRENT_USER"
        << "AtRoot"
        << QStringList{"open 80000001 \"\" 0 20019 -> 0",
                       "query opened \"AtRoot\" no-reserved 255-blanks -> 0", "close opened -> 0"};
    // The open fails, so there is no handle, and a query or close after it would work on a key
    // that was never given out.
    QTest::newRow("key missing: nothing to query or close")
        << "HKEY_CURRENT_USER\\Software\\Nowhere"
        << "Max" << QStringList{"open 80000001 \"Software\\Nowhere\" 0 20019 -> 2"};
    // 161 is ERROR_BAD_PATHNAME. The reader does not look at the second backslash itself but
    // leaves the refusal to the registry.
    QTest::newRow("leading backslash refused as a bad path name")
        << "HKEY_CURRENT_USER\\\\Software"
        << "Max" << QStringList{"open 80000001 \"\\Software\" 0 20019 -> 161"};
    // The root is 0, and the reader stops there before it reaches the registry.
    QTest::newRow("unknown root: no call") << "HKEY_NOWHERE\\Software"
                                           << "Max" << QStringList{};
  }
  void readerCallsTheRegistryInItsOrder() {
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QStringList, calls);
    // Declared before the recorder, which refers to it, so that it is also destroyed after it.
    RegistryStore store({testing::fixture("registry", "cases-ansi.reg")}, RegistryStore::AccountDefaults::No);
    RecordingRegistry registry(store);
    // The value returned is ignored here; what counts is the sequence of calls, compared in full
    // with the statuses they gave.
    read(registry, path, name);
    QCOMPARE(registry.log, calls);
  }
};

TAGWRIGHT_TEST_MAIN(RegistryReaderTest)
#include "tst_registry_reader.moc"
