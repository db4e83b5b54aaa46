// The registry key path reader over a store loaded from registry export files, and the
// store's own contract: the three calls, both file encodings, the system and user files and
// the account defaults.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>

#include "platform/registry.h"
#include "support/scripted_dialogs.h"
#include "support/test_main.h"
#include "support/file_bytes.h"
#include "support/fixtures.h"
#include "system/registry_reader.h"

using namespace tagwright;
using namespace tagwright::platform;
namespace mod = tagwright::system;

namespace {

const QString kCurrentVersion =
    QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion");
// The key in the two cases-*.reg fixtures under which most of the special values are stored.
const QString kCases = QStringLiteral("HKEY_CURRENT_USER\\Software\\Tagwright\\Cases");

// The body is taken byte for byte. Under this header the store reads it as windows-1252, so
// letters beyond ASCII must be given as bytes of that code page.
QByteArray Regedit4(const QByteArray& body) { return "REGEDIT4\r\n\r\n" + body; }

// The section names the same key as kCurrentVersion, so Owner() and Organisation() find what is
// put here. The value lines must bring their own line ends; with none, the key exists but is
// empty.
QByteArray OwnerSection(const QByteArray& values) {
  return "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion]\r\n" + values;
}

// Passes each call on and logs it, with what the reader handed over.
class RecordingRegistry final : public Registry {
 public:
  // Keeps a reference only, so the wrapped registry must outlive this object.
  explicit RecordingRegistry(Registry& inner) : inner_(inner) {}

  LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, REGSAM samDesired,
                     HKEY* result) override {
    const LONG status = inner_.RegOpenKeyExA(key, subKey, options, samDesired, result);
    // Written after the call so that the status can be logged. Key and access are in hex: a read
    // of the current user's root gives "open 80000001", then the path, "0 20019" and the status.
    log << QStringLiteral("open %1 \"%2\" %3 %4 -> %5")
               .arg(key, 0, 16)
               .arg(QString::fromUtf8(subKey))
               .arg(options)
               .arg(samDesired, 0, 16)
               .arg(status);
    // A failed open leaves the earlier handle in place, since there is no new key to compare with.
    if (status == 0) opened = *result;
    return status;
  }

  LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type,
                        unsigned char* data, DWORD* length) override {
    // Has to be worked out before the call is passed on, because the store overwrites the buffer.
    // The length is tested first, so that 255 bytes are read only when the caller says that many
    // are there.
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

  // Logs whether the handle is the one from the last successful open, so a reader that closed some
  // other key would show as "other".
  LONG RegCloseKey(HKEY key) override {
    const LONG status = inner_.RegCloseKey(key);
    log << QStringLiteral("close %1 -> %2").arg(key == opened ? "opened" : "other").arg(status);
    return status;
  }

  // One line per call, in order. The tests compare the whole list, so an extra, missing or swapped
  // call fails them.
  QStringList log;
  // The handle from the last successful open. Log lines say "opened" or "other" rather than its
  // number, so expected lists do not depend on how the store numbers its handles.
  HKEY opened = 0;

 private:
  Registry& inner_;
};

// Sets an environment variable for one test and puts it back afterwards.
class ScopedEnv {
 public:
  // Members are initialised before the body runs, so had_ and old_ hold the state from before the
  // change.
  ScopedEnv(const char* name, const QString& value)
      : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    qputenv(name, value.toLocal8Bit());
  }
  ~ScopedEnv() {
    // qgetenv() gives empty bytes both for an unset variable and for one set to nothing. had_
    // tells the two apart, so an unset variable is removed again and not left empty.
    if (had_)
      qputenv(name_, old_);
    else
      qunsetenv(name_);
  }

 private:
  // The pointer is kept, not the text, so the name must live as long as the object. The tests pass
  // literals.
  const char* name_;
  bool had_;
  QByteArray old_;
};

}  // namespace

// The tests share only dialogs_, which init() resets. Each builds its own store, from a fixture,
// from files in a temporary folder or from bytes in memory.
class RegistryTest : public QObject {
  Q_OBJECT

  testing::ScriptedDialogs dialogs_;

  // Three outcomes are told apart below: the value; "Error" when the key or the value cannot be
  // read; and empty text when the root is unknown or the path is badly formed, the latter with a
  // message.
  QString Read(Registry& registry, const QString& path, const QString& name) {
    return mod::ReadRegistryString(registry, dialogs_, path, name);
  }

  // The value as the About dialog reads it from a store.
  QString Owner(Registry& registry) { return Read(registry, kCurrentVersion, "RegisteredOwner"); }
  QString Organisation(Registry& registry) {
    return Read(registry, kCurrentVersion, "RegisteredOrganization");
  }

  void CheckFormatMessage(const QString& text) {
    // Comes before first(), which must not be called on an empty list. A failed QCOMPARE returns
    // only from this helper: the test is marked as failed, but its caller runs on.
    QCOMPARE(dialogs_.Asked().size(), 1);
    const testing::AskedQuestion& asked = dialogs_.Asked().first();
    QCOMPARE(asked.kind, testing::AskedQuestion::Kind::Message);
    QCOMPARE(asked.text, text);
    QCOMPARE(asked.buttons, MessageButtons::OK);
    QCOMPARE(asked.icon, MessageIcon::None);
    QCOMPARE(asked.caption, QString("Tagwright"));
  }

 private slots:
  void init() { dialogs_.Reset(); }
  void cleanup() {
    // Runs after every test, so anything listed as unexpected fails even a test whose body never
    // looks at the dialogs.
    QVERIFY2(dialogs_.Unexpected().isEmpty(), qPrintable(dialogs_.Unexpected().join("; ")));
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
    // From here on the rows expect 0, which stands for no known root. The whole name must match,
    // in upper case and without blanks.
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
    // Only the first backslash is cut away. The second stays at the front of the key path, and the
    // store later refuses such a path as a bad path name.
    QTest::newRow("two backslashes after the root")
        << "HKEY_CURRENT_USER\\\\Software" << 0x80000001u << "\\Software";
    QTest::newRow("further backslashes kept")
        << "HKEY_CLASSES_ROOT\\.htm\\\\ShellNew" << 0x80000000u << ".htm\\\\ShellNew";
    // An unknown root is not a format error: the handle becomes 0, no message is shown, and the
    // path is split all the same.
    QTest::newRow("unknown root keeps its key path") << "HKEY_FOO\\Bar" << 0u << "Bar";
    QTest::newRow("lower-case root after the prefix")
        << "HKEY_local_machine\\Software" << 0u << "Software";
    QTest::newRow("prefix alone") << "HKEY_" << 0u << "";
  }
  void pathsSplitAtTheFirstBackslash() {
    QFETCH(QString, path);
    QFETCH(uint, root);
    QFETCH(QString, keyPath);
    // A value that no row expects, so a root of 0 below proves that SplitKeyPath() wrote it. The
    // path argument is changed in place, from the full path to the part below the root.
    HKEY gotRoot = 0x1234;
    mod::SplitKeyPath(dialogs_, path, gotRoot);
    QCOMPARE(gotRoot, root);
    QCOMPARE(path, keyPath);
    QVERIFY(dialogs_.Asked().isEmpty());
  }

  void badlyFormedPathsAreReportedAndLeftAlone_data() {
    QTest::addColumn<QString>("path");
    // A path is refused if it does not begin with "HKEY_" in exactly that case or if it ends in a
    // backslash. "HKEY_" alone meets both rules and is therefore among the accepted paths above.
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
    dialogs_.AnswerMessage(MessageAnswer::OK);
    QString inOut = path;
    // Both arguments must come back as they were when the path is refused; the odd starting value
    // shows whether the root was touched.
    HKEY root = 0x1234;
    mod::SplitKeyPath(dialogs_, inOut, root);
    QCOMPARE(inOut, path);
    QCOMPARE(root, HKEY(0x1234));
    CheckFormatMessage(QStringLiteral("Incorrect Format:\n\n") + path);
  }

  // Every row runs on the same keys exported both ways.
  void readerOverBothExports_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("message");

    // message marks the rows whose path is badly formed. They need a scripted answer and expect
    // empty text.
    struct Row {
      const char* tag;
      QString path;
      QString name;
      QString expected;
      bool message;
    };
    // What the reader returns when the open or the query fails, whether the key is missing, the
    // value is missing or the value is too long.
    const QString error = QStringLiteral("Error");
    // Ends in a backslash, so that rows can add a key name directly. Adding "\\Cases" to it gives
    // the doubled backslash that one row needs.
    const QString tw = QStringLiteral("HKEY_CURRENT_USER\\Software\\Tagwright\\");
    // The length rows follow from a buffer of 255 bytes that must also hold the terminator: 254
    // characters and a nul fit, 255 and a nul make 256 and fail. The count is in UTF-8 bytes, so
    // 127 letters of two bytes each (254) pass and 128 (256) do not. The number row gives three
    // characters because the last of its four bytes is taken as the terminator.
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
    // Each row runs once per file, so both fixtures must hold the same keys and values. The file
    // name in the tag tells which encoding failed.
    for (const char* file : {"cases-ansi.reg", "cases-unicode.reg"})
      for (const Row& row : rows)
        QTest::addRow("%s: %s", file, row.tag) << testing::Fixture("registry", QString::fromLatin1(file)) << row.path
                                               << row.name << row.expected << row.message;
  }
  void readerOverBothExports() {
    QFETCH(QString, file);
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QFETCH(bool, message);
    // A store without its file would return "Error" for every value, and the many rows that expect
    // just that would pass without testing anything.
    QVERIFY(QFile::exists(file));
    // With the account defaults on, a name could come from the account instead of the file.
    RegistryStore store({file}, RegistryStore::AccountDefaults::No);
    if (message) dialogs_.AnswerMessage(MessageAnswer::OK);
    QCOMPARE(Read(store, path, name), expected);
    if (message)
      CheckFormatMessage(QStringLiteral("Incorrect Format:\n\n") + path);
    else
      QVERIFY(dialogs_.Asked().isEmpty());
    // The reader must close what it opened, also when the query failed.
    QCOMPARE(store.OpenKeyCount(), 0);
  }

  void readerCallsTheRegistryInItsOrder_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("calls");
    // The open that most rows begin with. The trailing numbers are options 0, access 20019 in hex,
    // which is KEY_READ, and status 0.
    const QString open =
        QStringLiteral("open 80000001 \"Software\\Tagwright\\Cases\" 0 20019 -> 0");
    QTest::newRow("value read") << kCases << "Max"
                                << QStringList{open,
                                               "query opened \"Max\" no-reserved 255-blanks -> 0",
                                               "close opened -> 0"};
    // 234 is ERROR_MORE_DATA: "TooLong" needs 256 bytes and the reader offers 255. The close still
    // has to follow.
    QTest::newRow("value too long: closed all the same")
        << kCases << "TooLong"
        << QStringList{open, "query opened \"TooLong\" no-reserved 255-blanks -> 234",
                       "close opened -> 0"};
    QTest::newRow("value missing: closed all the same")
        << kCases << "Nothing"
        << QStringList{open, "query opened \"Nothing\" no-reserved 255-blanks -> 2",
                       "close opened -> 0"};
    QTest::newRow("root alone opens the root")
        << "HKEY_CURRENT_USER"
        << "AtRoot"
        << QStringList{"open 80000001 \"\" 0 20019 -> 0",
                       "query opened \"AtRoot\" no-reserved 255-blanks -> 0", "close opened -> 0"};
    // 2 is ERROR_FILE_NOT_FOUND. No handle was handed out, so a query or a close after it would be
    // wrong.
    QTest::newRow("key missing: nothing to query or close")
        << "HKEY_CURRENT_USER\\Software\\Nowhere"
        << "Max" << QStringList{"open 80000001 \"Software\\Nowhere\" 0 20019 -> 2"};
    // 161 is ERROR_BAD_PATHNAME. Splitting removed only the first of the two backslashes, and the
    // reader passes the other one on unchanged.
    QTest::newRow("leading backslash refused as a bad path name")
        << "HKEY_CURRENT_USER\\\\Software"
        << "Max" << QStringList{"open 80000001 \"\\Software\" 0 20019 -> 161"};
    // The root handle is 0, and the reader stops before it reaches the registry, so the log stays
    // empty.
    QTest::newRow("unknown root: no call") << "HKEY_NOWHERE\\Software"
                                           << "Max" << QStringList{};
  }
  void readerCallsTheRegistryInItsOrder() {
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QStringList, calls);
    RegistryStore store({testing::Fixture("registry", "cases-ansi.reg")}, RegistryStore::AccountDefaults::No);
    RecordingRegistry registry(store);
    // The text read is ignored here, as the rows of the previous test cover it. Only the log
    // counts.
    Read(registry, path, name);
    QCOMPARE(registry.log, calls);
  }

  // ---- The store's three calls ----

  void queryWritesTheValueAndLeavesTheRest() {
    RegistryStore store({testing::Fixture("registry", "cases-ansi.reg")}, RegistryStore::AccountDefaults::No);
    HKEY key = 0;
    QCOMPARE(store.RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion",
                                 0, KEY_READ, &key),
             ERROR_SUCCESS);
    unsigned char buffer[255];
    // The filler shows exactly which bytes the store writes: whatever is still '#' afterwards was
    // left alone.
    std::memset(buffer, '#', sizeof buffer);
    DWORD length = sizeof buffer;
    DWORD type = 99;
    QCOMPARE(store.RegQueryValueExA(key, "RegisteredOwner", nullptr, &type, buffer, &length),
             ERROR_SUCCESS);
    QCOMPARE(type, REG_SZ);
    // Eleven letters and the terminator. The comparison below takes 12 bytes of the literal, which
    // include its nul, and the 243 bytes left of 255 must still be filler.
    QCOMPARE(length, DWORD(12));
    QCOMPARE(QByteArray(reinterpret_cast<char*>(buffer), 255),
             QByteArray("Ann Example", 12) + QByteArray(243, '#'));

    // Too long: the room it needs, and the buffer untouched.
    HKEY cases = 0;
    QCOMPARE(
        store.RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tagwright\\Cases", 0, KEY_READ, &cases),
        ERROR_SUCCESS);
    std::memset(buffer, '#', sizeof buffer);
    length = sizeof buffer;
    QCOMPARE(store.RegQueryValueExA(cases, "TooLong", nullptr, nullptr, buffer, &length),
             ERROR_MORE_DATA);
    // 255 characters and the terminator, one byte more than the buffer holds. The length is set
    // although the call fails, so a caller can learn how much room to provide.
    QCOMPARE(length, DWORD(256));
    QCOMPARE(QByteArray(reinterpret_cast<char*>(buffer), 255), QByteArray(255, '#'));
    // Asked for the size alone.
    length = 0;
    // Without a buffer the call succeeds even though the length passed in is 0, and it only
    // reports the size.
    QCOMPARE(store.RegQueryValueExA(cases, "TooLong", nullptr, &type, nullptr, &length),
             ERROR_SUCCESS);
    QCOMPARE(length, DWORD(256));
    // A string stored without terminator gets one; a value with no data writes nothing.
    std::memset(buffer, '#', sizeof buffer);
    length = sizeof buffer;
    QCOMPARE(store.RegQueryValueExA(cases, "unterminated", nullptr, &type, buffer, &length),
             ERROR_SUCCESS);
    // Two letters, the added terminator, then untouched filler. The length of 3 counts the added
    // nul. The value was asked for in lower case, so names match in any case here too.
    QCOMPARE(QByteArray(reinterpret_cast<char*>(buffer), 4), QByteArray("AB\0#", 4));
    QCOMPARE(length, DWORD(3));
    std::memset(buffer, '#', sizeof buffer);
    length = sizeof buffer;
    QCOMPARE(store.RegQueryValueExA(cases, "NoData", nullptr, &type, buffer, &length),
             ERROR_SUCCESS);
    QCOMPARE(type, REG_BINARY);
    QCOMPARE(length, DWORD(0));
    // Nothing is written for an empty value, not even a terminator. A caller has to go by the
    // length of 0.
    QCOMPARE(buffer[0], '#');
    // The reserved argument must be null.
    DWORD reserved = 0;
    length = sizeof buffer;
    QCOMPARE(store.RegQueryValueExA(cases, "Max", &reserved, &type, buffer, &length),
             ERROR_INVALID_PARAMETER);

    // Both keys are still open after the queries that failed; only RegCloseKey() lowers the count.
    QCOMPARE(store.OpenKeyCount(), 2);
    QCOMPARE(store.RegCloseKey(key), ERROR_SUCCESS);
    QCOMPARE(store.RegCloseKey(cases), ERROR_SUCCESS);
    QCOMPARE(store.OpenKeyCount(), 0);
    // A closed key is gone.
    length = sizeof buffer;
    // The handle must be refused after closing, both for a query and for a second close.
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
    // Keys above one named in the file can be opened too, without a section of their own.
    QTest::newRow("parent of a key from the file")
        << 0x80000001u << QByteArray("Software") << 0x20019u << ERROR_SUCCESS;
    QTest::newRow("any case") << 0x80000001u << QByteArray("SOFTWARE\\tagwright\\CASES") << 0x20019u
                              << ERROR_SUCCESS;
    // Doubled backslashes are accepted inside a path but not at its start, as the next row shows.
    QTest::newRow("doubled backslash inside")
        << 0x80000001u << QByteArray("Software\\\\Tagwright") << 0x20019u << ERROR_SUCCESS;
    QTest::newRow("leading backslash")
        << 0x80000001u << QByteArray("\\Software") << 0x20019u << ERROR_BAD_PATHNAME;
    QTest::newRow("empty opens the root")
        << 0x80000004u << QByteArray("") << 0x20019u << ERROR_SUCCESS;
    QTest::newRow("missing") << 0x80000001u << QByteArray("Software\\Nowhere") << 0x20019u
                             << ERROR_FILE_NOT_FOUND;
    // The path exists, but only under the current user. Roots do not share their keys.
    QTest::newRow("same path below another root")
        << 0x80000002u << QByteArray("Software\\Tagwright") << 0x20019u << ERROR_FILE_NOT_FOUND;
    // 0x20006 is KEY_WRITE. The store only lets keys be read, so even an existing key is refused.
    QTest::newRow("write access") << 0x80000001u << QByteArray("Software") << 0x20006u
                                  << ERROR_ACCESS_DENIED;
    QTest::newRow("not a handle") << 0x12345u << QByteArray("Software") << 0x20019u
                                  << ERROR_INVALID_HANDLE;
  }
  void keyPathsOpenAsOnARegistry() {
    QFETCH(uint, root);
    QFETCH(QByteArray, subKey);
    QFETCH(uint, access);
    QFETCH(int, status);
    RegistryStore store({testing::Fixture("registry", "cases-unicode.reg")}, RegistryStore::AccountDefaults::No);
    HKEY key = 0;
    QCOMPARE(store.RegOpenKeyExA(root, subKey.constData(), 0, access, &key), status);
    // A failed open must not leave a key counted as open.
    QCOMPARE(store.OpenKeyCount(), status == ERROR_SUCCESS ? 1 : 0);
    if (status == ERROR_SUCCESS) {
      QVERIFY(key != 0);
      QCOMPARE(store.RegCloseKey(key), ERROR_SUCCESS);
    }
  }

  void keysOpenBelowAnOpenKey() {
    RegistryStore store({testing::Fixture("registry", "cases-ansi.reg")}, RegistryStore::AccountDefaults::No);
    HKEY software = 0, cases = 0;
    QCOMPARE(store.RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &software),
             ERROR_SUCCESS);
    // The path is relative to the handle, so "Tagwright\\Cases" below "Software" is the same key
    // as kCases. The reader then opens and closes that key itself while both handles are held.
    QCOMPARE(store.RegOpenKeyExA(software, "Tagwright\\Cases", 0, KEY_READ, &cases), ERROR_SUCCESS);
    QVERIFY(cases != software);
    QCOMPARE(Read(store, kCases, "Padded"), QString("two blanks each side  "));
    store.RegCloseKey(cases);
    store.RegCloseKey(software);
  }

  // ---- Export files ----

  void filesInEitherFormatAndLineEnding_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("owner");
    // The literal is UTF-8. The UTF-16 rows convert it with fromUtf8() and encode it again, while
    // the windows-1252 row spells its bytes out: 0xEB for ë and 0x80 for the euro sign.
    const QByteArray body = OwnerSection("\"RegisteredOwner\"=\"Zoë €uro\"\r\n");
    const QString zoe = QString::fromUtf8("Zoë €uro");
    QTest::newRow("REGEDIT4, windows-1252")
        << QByteArray("REGEDIT4\r\n\r\n" +
                      OwnerSection("\"RegisteredOwner\"=\"Zo\xEB \x80uro\"\r\n"))
        << zoe;
    // QStringEncoder writes no byte order mark by default, so the marks are put in front by hand:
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
    // There is no byte order mark, so the version 5 header has to be recognised in plain bytes,
    // and what follows is then read as UTF-8.
    QTest::newRow("Unicode header typed as UTF-8")
        << QByteArray("Windows Registry Editor Version 5.00\n\n" +
                      OwnerSection("\"RegisteredOwner\"=\"Zoë €uro\"\n").replace("\r\n", "\n"))
        << zoe;
    QTest::newRow("REGEDIT4 with LF only")
        << QByteArray("REGEDIT4\n" +
                      OwnerSection("\"RegisteredOwner\"=\"plain\"\n").replace("\r\n", "\n"))
        << "plain";
    // A file that does not start with a known header is ignored as a whole, even if the rest is
    // well formed.
    QTest::newRow("no header") << OwnerSection("\"RegisteredOwner\"=\"plain\"\r\n") << "Error";
    QTest::newRow("other header") << QByteArray("REGEDIT5\r\n" +
                                                OwnerSection("\"RegisteredOwner\"=\"x\"\r\n"))
                                  << "Error";
    // The length is given because the text contains nul bytes, at which a plain literal would end.
    QTest::newRow("binary garbage") << QByteArray("\x00\x01\x02\xFF\xFE\x00[\\\"=", 10) << "Error";
    QTest::newRow("empty file") << QByteArray() << "Error";
    // The value line belongs to no key and is dropped. The section after it creates the key
    // without values, so the read fails.
    QTest::newRow("value before any key")
        << Regedit4("\"RegisteredOwner\"=\"nowhere\"\r\n" + OwnerSection("")) << "Error";
    // The section line lacks its closing bracket. The value below it must not fall to the section
    // before, where it would replace "kept".
    QTest::newRow("value after a bad section")
        << Regedit4(OwnerSection("\"RegisteredOwner\"=\"kept\"\r\n") +
                    "[HKEY_LOCAL_MACHINE\\Software\r\n\"RegisteredOwner\"=\"not here\"\r\n")
        << "kept";
    // The two names differ only in case, so they are the same value and the second replaces the
    // first.
    QTest::newRow("later line wins")
        << Regedit4(
               OwnerSection("\"RegisteredOwner\"=\"first\"\r\n\"registeredowner\"=\"second\"\r\n"))
        << "second";
    QTest::newRow("blanks around the equals sign")
        << Regedit4(OwnerSection("  \"RegisteredOwner\" = \"spaced\"  \r\n")) << "spaced";
  }
  void filesInEitherFormatAndLineEnding() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, owner);
    QTemporaryDir dir;
    const QString path = dir.filePath("registry.reg");
    QVERIFY(testing::WriteFileBytes(path, bytes));
    RegistryStore store({path}, RegistryStore::AccountDefaults::No);
    QCOMPARE(Owner(store), owner);
  }

  void userFileOverridesTheSystemFile() {
    QTemporaryDir dir;
    const QString system = dir.filePath("system/Tagwright/registry.reg");
    const QString user = dir.filePath("user/Tagwright/registry.reg");
    QVERIFY(testing::WriteFileBytes(system,
                      Regedit4(OwnerSection("\"RegisteredOwner\"=\"Machine Owner\"\r\n"
                                            "\"RegisteredOrganization\"=\"Machine Org\"\r\n"))));
    QVERIFY(testing::WriteFileBytes(user, Regedit4(OwnerSection("\"RegisteredOwner\"=\"Me\"\r\n"))));
    // The variables are set before the store is asked for its files and stay set until the last
    // read. They go back to their old values when the test ends.
    ScopedEnv dirs("XDG_CONFIG_DIRS", dir.filePath("system"));
    ScopedEnv home("XDG_CONFIG_HOME", dir.filePath("user"));
    QCOMPARE(RegistryStore::SystemFiles(), QStringList{system});
    QCOMPARE(RegistryStore::UserFile(), user);
    std::unique_ptr<RegistryStore> store = RegistryStore::Standard();
    QCOMPARE(Owner(*store), QString("Me"));
    // The files are merged value by value: the user file names the same key but no organisation,
    // so that of the system file remains.
    QCOMPARE(Organisation(*store), QString("Machine Org"));
  }

  void systemFoldersInOrderOfImportance() {
    QTemporaryDir dir;
    // None of these folders exists. SystemFiles() lists the places where a file may be, not the
    // files it finds.
    ScopedEnv dirs("XDG_CONFIG_DIRS", dir.filePath("first") + ":" + dir.filePath("second"));
    ScopedEnv home("XDG_CONFIG_HOME", dir.filePath("user"));
    // The first folder is the more important one, so it is read last.
    QCOMPARE(RegistryStore::SystemFiles(),
             QStringList({dir.filePath("second/Tagwright/registry.reg"),
                          dir.filePath("first/Tagwright/registry.reg")}));
  }

  void accountStandsInWhereNoFileSays() {
    QTemporaryDir dir;
    ScopedEnv dirs("XDG_CONFIG_DIRS", dir.filePath("system"));
    ScopedEnv home("XDG_CONFIG_HOME", dir.filePath("user"));
    const QString account = RegistryStore::AccountOwnerName();
    // An empty name would make the comparisons below say little, so the account must supply one.
    QVERIFY(!account.isEmpty());

    std::unique_ptr<RegistryStore> fresh = RegistryStore::Standard();
    QCOMPARE(Owner(*fresh), account);
    // Empty text and not "Error": the account defaults include an organisation without a name.
    QCOMPARE(Organisation(*fresh), QString(""));

    // Once there is a file, it says what there is: what it leaves out is missing.
    const QString user = dir.filePath("user/Tagwright/registry.reg");
    QVERIFY(testing::WriteFileBytes(user, Regedit4(OwnerSection("\"RegisteredOrganization\"=\"Acme\"\r\n"))));
    // The same store object sees the file that has just appeared. Its owner is missing now,
    // because the account defaults are not mixed with what a file says.
    QCOMPARE(Owner(*fresh), QString("Error"));
    QCOMPARE(Organisation(*fresh), QString("Acme"));
    // A file with only the header still counts as a file, so the account does not stand in for it.
    QVERIFY(testing::WriteFileBytes(user, Regedit4("")));
    QCOMPARE(Owner(*fresh), QString("Error"));
    QCOMPARE(Organisation(*fresh), QString("Error"));
    // And without one again, the account stands in.
    QVERIFY(QFile::remove(user));
    QCOMPARE(Owner(*fresh), account);
    QCOMPARE(Organisation(*fresh), QString(""));

  }

  // U+FEFF at the start of a key path, a value name or a value is a character like any other.
  void aLeadingByteOrderMarkIsText() {
    const QString bom(QChar(0xFEFF));
    // The text holds two keys, "U" and the same name with the mark in front, so a reader that
    // dropped the mark would merge them. The hex(1) value is the string stored as UTF-16LE bytes:
    // the mark, "A" and a terminator.
    QString text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\U]\r\n"
                   "\"N\"=\"plain\"\r\n\r\n[HKEY_CURRENT_USER\\" + bom + "U]\r\n\"" + bom +
                   "N\"=\"" + bom + "marked\"\r\n\"H\"=hex(1):ff,fe,41,00,00,00\r\n";
    // Only this first mark tells the encoding and is not part of the text.
    QByteArray bytes("\xFF\xFE");
    // Writes each code unit low byte first, so U+FEFF becomes FF FE and "U" becomes 55 00.
    for (QChar c : text) bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    RegistryStore store;
    store.LoadBytes(bytes);
    QCOMPARE(Read(store, "HKEY_CURRENT_USER\\U", "N"), QString("plain"));
    QCOMPARE(Read(store, "HKEY_CURRENT_USER\\" + bom + "U", bom + "N"), bom + "marked");
    QCOMPARE(Read(store, "HKEY_CURRENT_USER\\" + bom + "U", "H"), bom + "A");
    // The name without the mark exists only in the other key, so it must not be found here.
    QCOMPARE(Read(store, "HKEY_CURRENT_USER\\" + bom + "U", "N"), QString("Error"));
  }

  void editedFileShowsInTheNextRead() {
    QTemporaryDir dir;
    const QString path = dir.filePath("registry.reg");
    QVERIFY(testing::WriteFileBytes(path, Regedit4(OwnerSection("\"RegisteredOwner\"=\"before\"\r\n"))));
    RegistryStore store({path}, RegistryStore::AccountDefaults::No);
    QCOMPARE(Owner(store), QString("before"));
    // The new text is longer, so the two files differ in size even if they are written within the
    // same tick of the file system's clock.
    QVERIFY(testing::WriteFileBytes(path, Regedit4(OwnerSection("\"RegisteredOwner\"=\"after, longer\"\r\n"))));
    QCOMPARE(Owner(store), QString("after, longer"));

    // A key that goes while it is open reads as deleted.
    HKEY key = 0;
    QCOMPARE(store.RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion",
                                 0, KEY_READ, &key),
             ERROR_SUCCESS);
    QVERIFY(testing::WriteFileBytes(path, Regedit4("")));
    HKEY other = 0;
    // The root opens even though the file now holds no keys. Opening it comes after the edit and
    // before the query on the old handle.
    QCOMPARE(store.RegOpenKeyExA(HKEY_CURRENT_USER, "", 0, KEY_READ, &other), ERROR_SUCCESS);
    unsigned char buffer[255];
    DWORD length = sizeof buffer;
    // The handle itself is still valid and has to be closed, but its key is gone. That gives
    // ERROR_KEY_DELETED, while a closed handle gives ERROR_INVALID_HANDLE.
    QCOMPARE(store.RegQueryValueExA(key, "RegisteredOwner", nullptr, nullptr, buffer, &length),
             ERROR_KEY_DELETED);
    store.RegCloseKey(key);
    store.RegCloseKey(other);

    QVERIFY(QFile::remove(path));
    // This store was made without account defaults, so once its file is removed nothing stands in
    // for the value.
    QCOMPARE(Owner(store), QString("Error"));
  }
};

TAGWRIGHT_TEST_MAIN(RegistryTest)
#include "tst_registry.moc"
