// The settings store on disk and the reading and writing rules of the main window's settings.
#include <QFile>
#include <QSettings>

#include "app/settings.h"
#include "platform/app_info.h"
#include "platform/settings_store.h"
#include "support/settings_stores.h"
#include "support/test_main.h"

using namespace tagwright;

class SettingsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { testing::ClearIniSettings(platform::appTitle()); }

  void storeLivesInTheUserConfigFolder() {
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
    QCOMPARE(store.getSetting("Tagwright", "Main", "Left", "105"), QString("105"));

    // Written to disk at once, as the exact texts.
    QFile file(platform::IniSettingsStore::filePath("Tagwright"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.contains("[View]"));
    QVERIFY(bytes.contains("Toolbar=False"));
    QVERIFY(bytes.contains("[Main]"));
    QVERIFY(bytes.contains("Top=1575"));
  }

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
    QTest::newRow("overflow") << "1e400" << true << 105.0f;
    QTest::newRow("nan") << "nan" << true << 105.0f;
    QTest::newRow("list") << "1, 2" << true << 105.0f;
    QTest::newRow("beyond int") << "1e30" << true << 105.0f;
    QTest::newRow("far below int") << "-3e38" << true << 105.0f;
    QTest::newRow("just past int") << "2147483648" << true << 105.0f;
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
    testing::RecordingSettingsStore store(inner);
    app::settings::writeBool(store, "View", "Statusbar", false);
    app::settings::writeBool(store, "View", "Toolbar", true);
    app::settings::writeNumber(store, "Main", "Top", 105);
    app::settings::writeNumber(store, "Main", "Width", 7680.0);
    app::settings::writeNumber(store, "Main", "Left", 1574.5);
    app::settings::writeNumber(store, "Main", "WindowState", 2);
    QCOMPARE(store.log, QStringList({"save View/Statusbar=False", "save View/Toolbar=True",
                                     "save Main/Top=105", "save Main/Width=7680",
                                     "save Main/Left=1574.5", "save Main/WindowState=2"}));
  }

  void aHandWrittenFileWithOddLinesStillReads() {
    const QString path = platform::IniSettingsStore::filePath("Tagwright");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("garbage line without equals\n[View]\nToolbar=False\n\x01\x02\xff\xfe\n[Main\nTop=abc\n");
    file.close();
    platform::IniSettingsStore store;
    QCOMPARE(app::settings::readBool(store, "View", "Toolbar", true), false);
    QCOMPARE(app::settings::readNumber(store, "Main", "Top", 105), 105.0f);
  }
};

TAGWRIGHT_TEST_MAIN(SettingsTest)
#include "tst_settings.moc"
