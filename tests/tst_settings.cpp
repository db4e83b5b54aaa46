// The settings store on disk and the reading and writing rules of the main window's settings.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryFile>

#include "app/settings.h"
#include "platform/app_info.h"
#include "platform/settings_store.h"
#include "support/as_nobody.h"
#include "support/settings_check.h"
#include "support/settings_stores.h"
#include "support/test_main.h"

using namespace tagwright;

namespace {

// Asks the store itself for the path, so the helpers below write and read the very file that the
// stores in these tests open.
QString iniPath() { return platform::IniSettingsStore::filePath("Tagwright"); }

// The folder is made first because QFile::open does not create missing parent folders. A failed
// open or a short write both give false, which callers turn into a test failure with QVERIFY.
bool writeIni(const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(iniPath()).absolutePath());
  QFile file(iniPath());
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened gives the same empty array as an empty file, so comparing the
// result with non-empty bytes also fails when the file is gone.
QByteArray iniBytes() {
  QFile file(iniPath());
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the main window writes at exit.
const QList<platform::Setting> kExitValues = {
    {"View", "Toolbar", "False"}, {"View", "Statusbar", "True"}, {"Main", "Top", "900"},
    {"Main", "Left", "1200"},     {"Main", "Height", "6045"},    {"Main", "Width", "7680"},
    {"Main", "WindowState", "0"}};

// A file's encoding as the table names it: "" for bytes, else a UTF-16 form.
QStringConverter::Encoding utf16Form(const QString& encoding) {
  // Every name but "UTF-16BE" falls to little-endian, the empty one included, so callers must rule
  // out "" before they ask.
  return encoding == "UTF-16BE" ? QStringConverter::Utf16BE : QStringConverter::Utf16LE;
}

// The lines of a file as its own bytes (code units for UTF-16, the mark left out).
QList<QByteArray> rawLines(const QByteArray& bytes, const QString& encoding) {
  // Splitting at '\n' alone leaves any '\r' at the end of its line, so a changed CRLF ending shows
  // up as a lost line.
  if (encoding.isEmpty()) return bytes.split('\n');
  const bool big = encoding == "UTF-16BE";
  QList<QByteArray> out(1);
  for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
    const QByteArray unit = bytes.mid(i, 2);
    // The length is passed because each literal holds a NUL. Comparing whole units keeps a 0x0A
    // byte inside another character, such as U+0A05, from ending a line.
    if (unit == (big ? QByteArray("\0\n", 2) : QByteArray("\n\0", 2))) out.append(QByteArray());
    else out.back() += unit;
  }
  return out;
}

// Goes by the key alone and ignores the section: "Top = 300\r" counts because the text before '='
// trims to "Top". These lines are let off the survival check since a save may give them a new
// value.
bool writtenByTheStore(const QByteArray& raw, const QString& encoding) {
  QByteArray line = raw;
  if (!encoding.isEmpty()) {
    // A lone surrogate does not survive this decoding, which does no harm here: only the key is
    // looked at, and the lines themselves are compared as raw bytes.
    QStringDecoder decode(utf16Form(encoding));
    line = QString(decode(raw)).toUtf8();
  }
  const qsizetype eq = line.indexOf('=');
  // With no '=' the index is -1 and with '=' first it is 0. Neither line has a key, so neither is
  // let off.
  for (const platform::Setting& setting : kExitValues)
    if (eq > 0 && line.left(eq).trimmed() == setting.key.toUtf8()) return true;
  return false;
}

// The lines of `before` the store did not write, each found in `after` in the same order.
QString missingLine(const QList<QByteArray>& before, const QList<QByteArray>& after,
                    const QString& encoding) {
  // Moves only forward through `after`, which is what enforces the order. Lines added in between
  // are skipped.
  qsizetype at = 0;
  for (const QByteArray& line : before) {
    if (writtenByTheStore(line, encoding)) continue;
    while (at < after.size() && after[at] != line) ++at;
    // Given as hex because the line may be junk or UTF-16, which would not print readably in the
    // failure message.
    if (at == after.size()) return QString::fromLatin1(line.toHex(' '));
    // Uses up the matched line, so a line that stood twice in `before` must also stand twice in
    // `after`.
    ++at;
  }
  return QString();
}

// UTF-16 from code units, so that a table can hold what no QString conversion gives back.
QByteArray utf16Units(const QList<char16_t>& units, bool bigEndian = false) {
  // The mark goes in the same byte order as the units after it. U+00EB becomes EB 00 after FF FE,
  // and 00 EB after FE FF.
  QByteArray out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t u : units) {
    const char hi = char(u >> 8), lo = char(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}
// Copies the code units as they stand, so U+1F600 gives the two units D83D DE00 and a U+FEFF in
// the text is kept.
QList<char16_t> unitsOf(const QString& text) { return {text.utf16(), text.utf16() + text.size()}; }

// What the program writes to its standard error meanwhile.
class StandardError {
 public:
  // Keeps a duplicate of descriptor 2 to go back to, and flushes first so that text buffered
  // earlier still goes to the old target and is not counted as captured.
  StandardError() : saved_(::dup(2)) {
    std::fflush(stderr);
    file_.open();
    ::dup2(file_.handle(), 2);
  }
  // QVERIFY and QCOMPARE return from the test when they fail, so the destructor must put the real
  // standard error back for a test that never reached text().
  ~StandardError() { restore(); }
  // Ends the capture before reading; whatever is written later goes to the real standard error.
  QByteArray text() {
    restore();
    // Descriptor 2 shared its file position with this handle, so without the seek reading would
    // start after the captured text.
    file_.seek(0);
    return file_.readAll();
  }

 private:
  // Runs its work once: saved_ becomes -1 afterwards, so the destructor does nothing after text().
  // The flush comes before the switch so that pending output still lands in the file.
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }
  int saved_;
  QTemporaryFile file_;
};

// The same size and seed give the same bytes, so a failing row can be repeated. With seed 1 the
// first two are 11 and 48. The i >> 3 term keeps the run from repeating every 256 bytes.
QByteArray junk(int size, int seed) {
  QByteArray bytes(size, '\0');
  for (int i = 0; i < size; ++i) bytes[i] = char((i * 37 + seed * 11 + (i >> 3)) & 0xFF);
  return bytes;
}

}  // namespace

class SettingsTest : public QObject {
  Q_OBJECT

 private slots:
  // QtTest runs this before each test function and each data row. Tests that expect a default
  // depend on it, since a Toolbar value left by an earlier row would be read instead.
  void init() { testing::clearIniSettings(platform::appTitle()); }

  void storeLivesInTheUserConfigFolder() {
    // XDG_CONFIG_HOME must be set when the tests run, because an unset variable reads as empty and
    // the expected path would start at the root.
    const QString expected = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Tagwright/Tagwright.ini";
    QCOMPARE(platform::IniSettingsStore::filePath("Tagwright"), expected);
  }

  void storeRoundTripsTextAndGivesDefaultsForAbsentKeys() {
    platform::IniSettingsStore store;
    QCOMPARE(store.getSetting("Tagwright", "View", "Toolbar", "True"), QString("True"));
    store.saveSetting("Tagwright", "View", "Toolbar", "False");
    store.saveSetting("Tagwright", "Main", "Top", "1575");
    QCOMPARE(store.getSetting("Tagwright", "View", "Toolbar", "True"), QString("False"));
    QCOMPARE(store.getSetting("Tagwright", "Main", "Top", "105"), QString("1575"));
    // [Main] exists by now but Left does not, so the default must be chosen by key and not by
    // section.
    QCOMPARE(store.getSetting("Tagwright", "Main", "Left", "105"), QString("105"));

    // Written to disk at once, as the exact texts.
    QFile file(platform::IniSettingsStore::filePath("Tagwright"));
    // The store is still alive here, so one that wrote only when destroyed would fail.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.contains("[View]"));
    QVERIFY(bytes.contains("Toolbar=False"));
    QVERIFY(bytes.contains("[Main]"));
    QVERIFY(bytes.contains("Top=1575"));
  }

  // Each text is tried by both readers. Text that neither can use gives the defaults, true and
  // 105, so "banana" expects both.
  void valuesAreReadAsTheirTypes_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("asBool");   // default True
    QTest::addColumn<float>("asNumber");  // default 105

    QTest::newRow("True") << "True" << true << 105.0f;
    QTest::newRow("False") << "False" << false << 105.0f;
    QTest::newRow("lower case false") << "false" << false << 105.0f;
    QTest::newRow("number") << "1575" << true << 1575.0f;
    QTest::newRow("zero") << "0" << false << 0.0f;
    QTest::newRow("negative") << "-120" << true << -120.0f;
    QTest::newRow("fraction") << "1574.5" << true << 1574.5f;
    QTest::newRow("blanks around") << "  2  " << true << 2.0f;
    QTest::newRow("garbage") << "banana" << true << 105.0f;
    QTest::newRow("empty") << "" << true << 105.0f;
    // Too large even for a double, so it counts as no number and gives the default.
    QTest::newRow("overflow") << "1e400" << true << 105.0f;
    QTest::newRow("nan") << "nan" << true << 105.0f;
    // The text must be one number as a whole; reading just the leading 1 would be wrong.
    QTest::newRow("list") << "1, 2" << true << 105.0f;
    // Fits a float but not an int, and numbers outside the int range give the default.
    QTest::newRow("beyond int") << "1e30" << true << 105.0f;
    QTest::newRow("far below int") << "-3e38" << true << 105.0f;
    // This is 2^31, one more than the largest int. As a float 2147483647 rounds to the same value,
    // so the limit cannot be told apart once the number is a float.
    QTest::newRow("just past int") << "2147483648" << true << 105.0f;
    // -2^31 is itself a valid int and exact as a float, so the lower limit is included.
    QTest::newRow("int's lowest") << "-2147483648" << true << -2147483648.0f;
  }

  void valuesAreReadAsTheirTypes() {
    QFETCH(QString, stored);
    QFETCH(bool, asBool);
    QFETCH(float, asNumber);
    platform::IniSettingsStore store;
    store.saveSetting("Tagwright", "View", "Toolbar", stored);
    store.saveSetting("Tagwright", "Main", "Top", stored);
    QCOMPARE(app::settings::readBool(store, "View", "Toolbar", true), asBool);
    QCOMPARE(app::settings::readNumber(store, "Main", "Top", 105), asNumber);
  }

  void valuesAreWrittenAsTheirTexts() {
    platform::IniSettingsStore inner;
    // The recording store wraps a real one and its log shows the texts handed over, one entry for
    // each setting in the order of the list. Whole numbers lose their fraction, 7680.0 becoming
    // "7680", while 1574.5 keeps it.
    testing::RecordingSettingsStore store(inner);
    using app::settings::boolSetting;
    using app::settings::numberSetting;
    store.saveSettings("Tagwright", {boolSetting("View", "Statusbar", false),
                                     boolSetting("View", "Toolbar", true),
                                     numberSetting("Main", "Top", 105),
                                     numberSetting("Main", "Width", 7680.0),
                                     numberSetting("Main", "Left", 1574.5),
                                     numberSetting("Main", "WindowState", 2)});
    QCOMPARE(store.log, QStringList({"save View/Statusbar=False", "save View/Toolbar=True",
                                     "save Main/Top=105", "save Main/Width=7680",
                                     "save Main/Left=1574.5", "save Main/WindowState=2"}));
  }

  // A file people edit by hand: whatever the store cannot make sense of, it reads around and
  // writes back untouched, and the keys it does not own survive the exit.
  void linesTheStoreDidNotWriteSurviveASave_data() {
    // A row is a file, the HomePage to be read from it, and the encoding by which rawLines splits
    // it into lines.
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QString>("homePage");
    QTest::addColumn<QString>("encoding");  // "" for a file of bytes

    // A reader that let quoted text run on past the line end would swallow both sections below.
    QTest::newRow("lone quote on the first line")
        << QByteArray("\"\n[Browser]\nHomePage=file:///home/ann/index.htm\n[View]\nToolbar=True\n")
        << "file:///home/ann/index.htm" << "";
    QTest::newRow("4 KB of junk first")
        << junk(4096, 1) + "\n[Browser]\nHomePage=https://home.example/\n"
        << "https://home.example/" << "";
    QTest::newRow("unmatched quote in a value")
        << QByteArray("[Browser]\nSearchPage=\"https://search.example/?q=\n"
                      "HomePage=https://home.example/\n[Main]\nTop=105\nLeft=105\n")
        << "https://home.example/" << "";
    QTest::newRow("binary, NUL bytes included")
        << junk(1024, 2) + "\n[Browser]\nHomePage=/home/ann/a.htm\n" + junk(1024, 3)
        << "/home/ann/a.htm" << "";
    // The quotes guard the blanks: the value keeps its two spaces at each end but neither the
    // quotes nor the '\r'.
    QTest::newRow("comments, blanks, quotes and CRLF")
        << QByteArray("; my settings\r\n\r\n[Main]\r\n# keep this\r\nTop = 300\r\n\r\n"
                      "[Browser]\r\nHomePage = \"  /home/ann/spaced.htm  \"\r\n")
        << "  /home/ann/spaced.htm  " << "";
    // Whatever is added after the last line needs a line end first, or it would become part of
    // HomePage.
    QTest::newRow("no line end at the end")
        << QByteArray("[View]\nStatusbar=False\n[Browser]\nHomePage=/h.htm") << "/h.htm" << "";
    // The mark must not hide the [Browser] header. For byte files rawLines leaves the mark in the
    // first line, so its survival is checked too.
    QTest::newRow("UTF-8 byte-order mark")
        << QByteArray("\xEF\xBB\xBF[Browser]\nHomePage=/home/zo\xC3\xAB/index.htm\n")
        << "/home/zo\u00EB/index.htm" << "";
    // Away from the start of the file these three bytes belong to the value and are not a mark.
    QTest::newRow("a value starting with U+FEFF")
        << QByteArray("[Browser]\nHomePage=\xEF\xBB\xBF/a.htm\nSearchPage=\xEF\xBB\xBF\n")
        << QStringLiteral("\uFEFF/a.htm") << "";
    QTest::newRow("UTF-16, as Windows editors write it")
        << utf16Units(unitsOf("; from Notepad\r\n[Browser]\r\nHomePage=/home/zo\u00EB/a.htm\r\n"
                              "[Main]\r\nTop=105\r\n"))
        << "/home/zo\u00EB/a.htm" << "UTF-16LE";
    // Unpaired surrogates do not survive conversion to UTF-8 and back, so keeping these lines
    // means keeping their own units.
    QTest::newRow("UTF-16, lone surrogates in lines of its own")
        << utf16Units(unitsOf("; high ") + QList<char16_t>{0xD800} + unitsOf("\r\n; low ") +
                      QList<char16_t>{0xDFFF, 'x'} + unitsOf("\r\n[Browser]\r\nHomePage=/a.htm\r\n"))
        << "/a.htm" << "UTF-16LE";
    // Only the first FEFF is the mark. The second stays in the first line as rawLines gives it, so
    // it must be written back although the header is still recognised.
    QTest::newRow("UTF-16, the mark and then U+FEFF")
        << utf16Units(QList<char16_t>{0xFEFF} + unitsOf("[Browser]\r\nHomePage=/a.htm\r\n"))
        << "/a.htm" << "UTF-16LE";
    QTest::newRow("UTF-16BE, a pair, a lone one, a value starting with U+FEFF")
        << utf16Units(unitsOf("; \U0001F600 ") + QList<char16_t>{0xDC00} +
                          unitsOf("\n[Browser]\nHomePage=\uFEFF/b.htm\n"),
                      true)
        << QStringLiteral("\uFEFF/b.htm") << "UTF-16BE";
  }

  void linesTheStoreDidNotWriteSurviveASave() {
    QFETCH(QByteArray, original);
    QFETCH(QString, homePage);
    QFETCH(QString, encoding);
    QVERIFY(writeIni(original));
    {
      // This store is gone before the file is read, and a new one is made below, so the later
      // checks see what is on disk and not values held in memory.
      platform::IniSettingsStore store;
      QCOMPARE(store.getSetting("Tagwright", "Browser", "HomePage", "none"), homePage);
      store.saveSettings("Tagwright", kExitValues);
    }
    const QByteArray after = iniBytes();
    const QString missing = missingLine(rawLines(original, encoding), rawLines(after, encoding), encoding);
    QVERIFY2(missing.isEmpty(), qPrintable("line lost: " + missing));
    // rawLines leaves the mark out, so it is compared on its own.
    if (!encoding.isEmpty()) QCOMPARE(after.first(2), original.first(2));

    platform::IniSettingsStore again;
    QCOMPARE(again.getSetting("Tagwright", "Browser", "HomePage", "none"), homePage);
    for (const platform::Setting& setting : kExitValues)
      QCOMPARE(again.getSetting("Tagwright", setting.section, setting.key, "none"), setting.value);
    // A second save changes only its own lines: nothing grows.
    again.saveSettings("Tagwright", kExitValues);
    QCOMPARE(iniBytes(), after);
  }

  // Values the store writes come back as they were given, whatever their ends hold.
  void valuesComeBackExactly_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("blanks at both ends") << "  spaced  ";
    QTest::newRow("a tab at the end") << "tab\t";
    QTest::newRow("quotes") << "\"quoted\"";
    QTest::newRow("a backslash before a quote") << "a\\\"b";
    // Written raw, these would cut the entry into several lines of the file.
    QTest::newRow("line breaks") << "one\r\ntwo\n";
    QTest::newRow("U+FEFF first") << QStringLiteral("\uFEFFmarked");
    QTest::newRow("U+FEFF alone") << QStringLiteral("\uFEFF");
    // QString::trimmed takes U+00A0 for a blank too, so such ends need the same care as spaces.
    QTest::newRow("no-break spaces at the ends") << "\u00A0x\u00A0";
  }
  void valuesComeBackExactly() {
    QFETCH(QString, value);
    // Each value goes once into an empty file and once into a UTF-16 one, since the text is
    // encoded differently in each.
    for (const QByteArray& file : {QByteArray(), utf16Units(unitsOf("[Main]\r\n"))}) {
      QVERIFY(writeIni(file));
      platform::IniSettingsStore store;
      store.saveSetting("Tagwright", "Browser", "HomePage", value);
      platform::IniSettingsStore again;
      QCOMPARE(again.getSetting("Tagwright", "Browser", "HomePage", "none"), value);
    }
  }

  void aFileThatCannotBeReadIsNotWrittenOver() {
    const QByteArray original = "[Browser]\nHomePage=/home/ann/index.htm\n";
    QVERIFY(writeIni(original));
    // Open to the user the test runs as below, the file itself only to its owner.
    const QString folder = QFileInfo(iniPath()).absolutePath();
    QVERIFY(::chmod(QFile::encodeName(qEnvironmentVariable("XDG_CONFIG_HOME")).constData(), 0755) == 0);
    // The folder is open to all, so a store that wrote a new file and renamed it over the old one
    // would succeed here. Only its own refusal to replace what it could not read keeps the file.
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
    QVERIFY(::chmod(QFile::encodeName(iniPath()).constData(), 0600) == 0);
    {
      // Declared before the store, so it is destroyed after it and the store's destructor still
      // runs as the other user.
      testing::AsNobody nobody;
      platform::IniSettingsStore store;
      QCOMPARE(store.getSetting("Tagwright", "View", "Toolbar", "True"), QString("True"));
      store.saveSettings("Tagwright", kExitValues);
      store.saveSetting("Tagwright", "Main", "Top", "1");
    }
    QCOMPARE(iniBytes(), original);
    // Hidden files are listed as well, so a temporary file left behind would fail the test.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList("Tagwright.ini"));
  }

  // Files the store can read but not write back exactly, or cannot read at all: never written
  // over, said once on standard error.
  void aFileTheStoreCannotKeepIsLeftAlone_data() {
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<qint64>("size");  // past the bytes, a file with a hole this long
    QTest::addColumn<QString>("homePage");  // as read
    QTest::addColumn<QByteArray>("said");
    // The extra 'x' is half a code unit: the text before it can be read, but no decoded text can
    // hold that byte.
    const QByteArray odd = utf16Units(unitsOf("[Browser]\r\nHomePage=/a.htm\r\n")) + 'x';
    QTest::newRow("UTF-16 of an odd length") << odd << qint64(odd.size()) << "/a.htm"
                                             << QByteArray("cannot be written back as it is");
    QTest::newRow("larger than 512 MB") << QByteArray("[Browser]\nHomePage=/a.htm\n")
                                        << (qint64(513) << 20) << "none" << QByteArray("cannot be read");
  }
  void aFileTheStoreCannotKeepIsLeftAlone() {
    QFETCH(QByteArray, original);
    QFETCH(qint64, size);
    QFETCH(QString, homePage);
    QFETCH(QByteArray, said);
    QVERIFY(writeIni(original));
    // Leaves the odd-length file at its own size and stretches the other with zeros to 513 MB,
    // which takes little disk space where the file system keeps holes.
    QVERIFY(::truncate(QFile::encodeName(iniPath()).constData(), size) == 0);
    // Must come before the store is made, so that a message given while loading is caught.
    StandardError error;
    {
      platform::IniSettingsStore store;
      QCOMPARE(store.getSetting("Tagwright", "Browser", "HomePage", "none"), homePage);
      store.saveSettings("Tagwright", kExitValues);
      store.saveSetting("Tagwright", "Main", "Top", "1");
    }
    const QByteArray text = error.text();
    // One read and two saves all meet the same file, yet the message may come only once. The count
    // of line ends shows that nothing else was said.
    QCOMPARE(text.count(said), 1);
    QCOMPARE(text.count('\n'), 1);
    QCOMPARE(QFileInfo(iniPath()).size(), size);
    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.read(original.size()), original);
  }

  // What the fuzz target found (tests/fuzz/settings/, tools/test --fuzz) stays fixed.
  void theFuzzersFindsStayFixed_data() {
    QTest::addColumn<QString>("path");
    const QDir cases(QStringLiteral(TAGWRIGHT_FIXTURES "/../fuzz/settings"));
    for (const QString& name : cases.entryList(QDir::Files))
      QTest::newRow(qPrintable(name)) << cases.filePath(name);
    // Fails on a missing or empty folder, which would otherwise leave the test without rows and
    // unnoticed.
    QVERIFY(!cases.isEmpty());
  }
  void theFuzzersFindsStayFixed() {
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString wrong = testing::checkSettingsBytes(file.readAll());
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
  }

  void aHandWrittenFileWithOddLinesStillReads() {
    const QString path = platform::IniSettingsStore::filePath("Tagwright");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("garbage line without equals\n[View]\nToolbar=False\n\x01\x02\xff\xfe\n[Main\nTop=abc\n");
    // Closing flushes QFile's buffer, so the store finds the whole text.
    file.close();
    platform::IniSettingsStore store;
    QCOMPARE(app::settings::readBool(store, "View", "Toolbar", true), false);
    // The broken "[Main" header does not matter for this result: even if it were accepted, "abc"
    // is no number and the default stands.
    QCOMPARE(app::settings::readNumber(store, "Main", "Top", 105), 105.0f);
  }
};

// The class is declared in a .cpp file, so its moc output has to be included below for the slots
// to be found and linked.
TAGWRIGHT_TEST_MAIN(SettingsTest)
#include "tst_settings.moc"
