// Help > About: the one About dialog, filled from the registry each time and shown modeless.
#include <pwd.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

#include <memory>

#include "app/main_window.h"
#include "platform/registry.h"
#include "platform/settings_store.h"
#include "platform/twips.h"
#include "support/scripted_dialogs.h"
#include "support/test_main.h"
#include "support/file_bytes.h"
#include "system/about_dialog.h"

using namespace tagwright;
using platform::RegistryStore;
using platform::TwipsToPixelsRect;
using system::frmAbout;

namespace {

QByteArray OwnerFile(const QByteArray& values) {
  return "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion]\r\n" +
         values;
}

// The account's name as the user database gives it: the full name, else the login name.
QString AccountName() {
  const passwd* entry = getpwuid(getuid());
  if (entry == nullptr) return qEnvironmentVariable("USER");
  const QString full = QString::fromLocal8Bit(entry->pw_gecos).section(',', 0, 0).trimmed();
  return full.isEmpty() ? QString::fromLocal8Bit(entry->pw_name) : full;
}

int AboutDialogsAlive() {
  int count = 0;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == QLatin1String("frmAbout")) ++count;
  return count;
}

}  // namespace

class AboutTest : public QObject {
  Q_OBJECT

  platform::IniSettingsStore settings_;
  testing::ScriptedDialogs dialogs_;
  std::unique_ptr<QTemporaryDir> dir_;
  QString regFile_;
  std::unique_ptr<RegistryStore> store_;
  std::unique_ptr<app::frmMain> main_;

  void NewMainWindow(bool withStore = true) {
    main_ = std::make_unique<app::frmMain>(settings_, dialogs_);
    if (withStore) {
      store_ = std::make_unique<RegistryStore>(QStringList{regFile_},
                                               RegistryStore::AccountDefaults::No);
      main_->UseRegistry(*store_);
    }
    main_->show();
    QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
  }

  frmAbout* About() {
    main_->MenuItem("mnuHelp_cmdAbout")->trigger();
    frmAbout* about = main_->About();
    if (about && !QTest::qWaitForWindowExposed(about)) qWarning("About dialog not exposed");
    return about;
  }

 private slots:
  void init() {
    dialogs_.Reset();
    dir_ = std::make_unique<QTemporaryDir>();
    regFile_ = dir_->filePath("registry.reg");
    QVERIFY(testing::WriteFileBytes(regFile_, OwnerFile("\"RegisteredOwner\"=\"  Ann Example\"\r\n"
                                          "\"RegisteredOrganization\"=\"Example Works\"\r\n")));
  }

  void cleanup() {
    main_.reset();
    store_.reset();
    QVERIFY2(dialogs_.Unexpected().isEmpty(), qPrintable(dialogs_.Unexpected().join("; ")));
    QVERIFY(dialogs_.Asked().isEmpty());  // the fixed key path is never reported
    QCOMPARE(AboutDialogsAlive(), 0);
  }

  void dialogAsDesigned() {
    frmAbout about;
    QCOMPARE(about.windowTitle(), QString("About "));
    QVERIFY(about.isWindow());
    QCOMPARE(about.parentWidget(), nullptr);
    const Qt::WindowFlags flags = about.windowFlags();
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(!(flags & (Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                       Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(about.minimumSize() != about.maximumSize());  // a sizable border
    QCOMPARE(about.size(), platform::TwipsToPixels(5880, 4095));

    struct Control {
      QWidget* widget;
      QRect twips;
      QString text;
    };
    const QList<Control> controls = {
        {about.Image1(), {120, 120, 480, 480}, ""},
        {about.Label1(),
         {720, 120, 4935, 735},
         "Tagwright features color syntax highlighting, a built in web browser, can open and save "
         "files, as well as access the internet directly."},
        {about.Label2(), {120, 1080, 735, 255}, "Version:"},
        {about.lblVersion(), {960, 1080, 1215, 255}, "4.3"},
        {about.Frame1(), {120, 1560, 5655, 1575}, "Licensed to:"},
        {about.Label3(), {240, 360, 1095, 255}, "Name:"},
        {about.lblName(), {1440, 360, 4095, 255}, ""},
        {about.Label4(), {240, 720, 1095, 255}, "Organization:"},
        {about.lblOrg(), {1440, 720, 4095, 255}, ""},
        {about.Command1(), {4560, 3480, 1215, 495}, "&OK"},
    };
    for (const Control& c : controls) {
      const QString name = c.widget->objectName();
      QVERIFY2(c.widget->geometry() ==
                   TwipsToPixelsRect(c.twips.x(), c.twips.y(), c.twips.width(), c.twips.height()),
               qPrintable(name));
      QString text;
      if (auto* label = qobject_cast<QLabel*>(c.widget)) text = label->text();
      if (auto* frame = qobject_cast<QGroupBox*>(c.widget)) text = frame->title();
      if (auto* button = qobject_cast<QPushButton*>(c.widget)) text = button->text();
      QCOMPARE(text, c.text);
      // The four labels of the frame sit in it, at their places in it; the others on the dialog.
      const bool inFrame =
          name == "Label3" || name == "lblName" || name == "Label4" || name == "lblOrg";
      QWidget* owner = inFrame ? static_cast<QWidget*>(about.Frame1()) : &about;
      QVERIFY2(owner->isAncestorOf(c.widget), qPrintable(name));
      QCOMPARE(c.widget->mapTo(owner, QPoint(0, 0)), TwipsToPixelsRect(c.twips.x(), c.twips.y(),
                                                                       c.twips.width(),
                                                                       c.twips.height())
                                                         .topLeft());
    }
    QVERIFY(about.Label1()->wordWrap());
    QCOMPARE(about.Image1()->pixmap().deviceIndependentSize().toSize(), QSize(32, 32));
    QVERIFY(about.Command1()->isDefault());
    for (QWidget* child : about.findChildren<QWidget*>())
      QCOMPARE(child->focusPolicy() != Qt::NoFocus, child == about.Command1());
  }

  // What a screen reader reads: every label as what it shows, an empty one as empty.
  void screenReadersReadTheLabels() {
    frmAbout about;
    for (QLabel* label : {about.lblName(), about.lblOrg(), about.Label3(), about.Label4()}) {
      QAccessibleInterface* item = QAccessible::queryAccessibleInterface(label);
      QVERIFY(item);
      QCOMPARE(item->text(QAccessible::Name), label->text());
    }
  }

  void aboutShowsTheRegisteredValues() {
    NewMainWindow();
    frmAbout* about = About();
    QVERIFY(about);
    QVERIFY(about->isVisible());
    QCOMPARE(about->lblName()->text(), QString("Ann Example"));
    QCOMPARE(about->lblOrg()->text(), QString("Example Works"));
    // Modeless and of its own: nothing blocks the main window, and it is no child window.
    QVERIFY(!about->isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(about->parentWidget(), nullptr);
    QVERIFY(main_->MdiArea()->subWindowList().isEmpty());
    QVERIFY(main_->isEnabled());
    // Centred on the screen the first time.
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    QVERIFY2((about->frameGeometry().center() - centre).manhattanLength() <= 40,
             qPrintable(QString("centre %1,%2")
                            .arg(about->frameGeometry().center().x())
                            .arg(about->frameGeometry().center().y())));
    QCOMPARE(about->focusWidget(), about->Command1());
  }

  void aboutTwiceIsOneDialogRefreshed() {
    NewMainWindow();
    frmAbout* first = About();
    QVERIFY(first);
    first->move(first->pos() + QPoint(37, 23));
    const QPoint moved = first->pos();
    QVERIFY(testing::WriteFileBytes(regFile_, OwnerFile("\"RegisteredOwner\"=\"Bo Changed\"\r\n"
                                          "\"RegisteredOrganization\"=\"New Org\"\r\n")));
    frmAbout* second = About();
    QCOMPARE(second, first);
    QCOMPARE(AboutDialogsAlive(), 1);
    QCOMPARE(second->lblName()->text(), QString("Bo Changed"));
    QCOMPARE(second->lblOrg()->text(), QString("New Org"));
    QCOMPARE(second->pos(), moved);
  }

  void okHidesAndAboutBringsTheSameDialogBack() {
    NewMainWindow();
    frmAbout* about = About();
    QVERIFY(about);
    about->move(about->pos() + QPoint(-31, 17));
    const QPoint moved = about->pos();
    QTest::mouseClick(about->Command1(), Qt::LeftButton);
    QVERIFY(!about->isVisible());
    QCOMPARE(main_->About(), about);
    QCOMPARE(about->lblName()->text(), QString("Ann Example"));  // kept while hidden

    QVERIFY(testing::WriteFileBytes(regFile_, OwnerFile("\"RegisteredOwner\"=\"Cy Later\"\r\n")));
    QCOMPARE(About(), about);
    QVERIFY(about->isVisible());
    QCOMPARE(about->lblName()->text(), QString("Cy Later"));
    QCOMPARE(about->lblOrg()->text(), QString("Error"));
    QCOMPARE(about->pos(), moved);
  }

  void enterPressesOk() {
    NewMainWindow();
    frmAbout* about = About();
    QVERIFY(about);
    QVERIFY(QTest::qWaitForWindowActive(about));
    QTest::keyClick(about, Qt::Key_Escape);  // there is no Cancel button
    QVERIFY(about->isVisible());
    QTest::keyClick(about, Qt::Key_Return);
    QVERIFY(!about->isVisible());
    About();
    QVERIFY(QTest::qWaitForWindowActive(about));
    QTest::keyClick(about, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(!about->isVisible());
  }

  void missingValuesShowError_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("organisation");
    QTest::newRow("organisation missing")
        << OwnerFile("\"RegisteredOwner\"=\"Ann Example\"\r\n") << "Ann Example"
        << "Error";
    QTest::newRow("organisation stored empty")
        << OwnerFile("\"RegisteredOwner\"=\"Ann Example\"\r\n\"RegisteredOrganization\"=\"\"\r\n")
        << "Ann Example"
        << "";
    QTest::newRow("owner of 255 characters")
        << OwnerFile("\"RegisteredOwner\"=\"" + QByteArray(255, 'n') +
                     "\"\r\n\"RegisteredOrganization\"=\"Org\"\r\n")
        << "Error"
        << "Org";
    QTest::newRow("no such key") << QByteArray("REGEDIT4\r\n") << "Error"
                                 << "Error";
    QTest::newRow("no file at all") << QByteArray() << "Error"
                                    << "Error";
  }
  void missingValuesShowError() {
    QFETCH(QByteArray, file);
    QFETCH(QString, name);
    QFETCH(QString, organisation);
    if (file.isEmpty())
      QVERIFY(QFile::remove(regFile_));
    else
      QVERIFY(testing::WriteFileBytes(regFile_, file));
    NewMainWindow();
    frmAbout* about = About();
    QVERIFY(about && about->isVisible());
    QCOMPARE(about->lblName()->text(), name);
    QCOMPARE(about->lblOrg()->text(), organisation);
  }

  void valuesShownAsTextNotMarkup() {
    QVERIFY(testing::WriteFileBytes(regFile_, OwnerFile("\"RegisteredOwner\"=\"<b>Bold</b> & Co\"\r\n"
                                          "\"RegisteredOrganization\"=\"AT&T <i>x\"\r\n")));
    NewMainWindow();
    frmAbout* about = About();
    QVERIFY(about);
    QCOMPARE(about->lblName()->textFormat(), Qt::PlainText);
    QCOMPARE(about->lblOrg()->textFormat(), Qt::PlainText);
    QCOMPARE(about->lblName()->text(), QString("<b>Bold</b> & Co"));
    QCOMPARE(about->lblOrg()->text(), QString("AT&T <i>x"));
  }

  // No registry file anywhere: the account's name and an empty organisation.
  void freshMachineShowsTheAccount() {
    const QByteArray oldDirs = qgetenv("XDG_CONFIG_DIRS");
    const QByteArray oldHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_DIRS", dir_->filePath("etc-xdg").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir_->filePath("home-config").toLocal8Bit());
    NewMainWindow(false);
    frmAbout* about = About();
    qputenv("XDG_CONFIG_HOME", oldHome);
    if (oldDirs.isEmpty())
      qunsetenv("XDG_CONFIG_DIRS");
    else
      qputenv("XDG_CONFIG_DIRS", oldDirs);
    QVERIFY(about);
    QVERIFY(!AccountName().isEmpty());
    QCOMPARE(about->lblName()->text(), AccountName());
    QCOMPARE(about->lblOrg()->text(), QString(""));
  }

  // The standard files: the user's file in the config folder is read on the next About.
  void userFileInTheConfigFolder() {
    const QByteArray oldDirs = qgetenv("XDG_CONFIG_DIRS");
    const QByteArray oldHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_DIRS", dir_->filePath("etc-xdg").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir_->filePath("home-config").toLocal8Bit());
    QVERIFY(testing::WriteFileBytes(dir_->filePath("etc-xdg/Tagwright/registry.reg"),
                      OwnerFile("\"RegisteredOwner\"=\"Machine\"\r\n"
                                "\"RegisteredOrganization\"=\"Machine Org\"\r\n")));
    NewMainWindow(false);
    frmAbout* about = About();
    QVERIFY(about);
    QCOMPARE(about->lblName()->text(), QString("Machine"));
    QCOMPARE(about->lblOrg()->text(), QString("Machine Org"));
    QVERIFY(testing::WriteFileBytes(dir_->filePath("home-config/Tagwright/registry.reg"),
                      OwnerFile("\"RegisteredOwner\"=\"Me Myself\"\r\n")));
    About();
    qputenv("XDG_CONFIG_HOME", oldHome);
    if (oldDirs.isEmpty())
      qunsetenv("XDG_CONFIG_DIRS");
    else
      qputenv("XDG_CONFIG_DIRS", oldDirs);
    QCOMPARE(about->lblName()->text(), QString("Me Myself"));
    QCOMPARE(about->lblOrg()->text(), QString("Machine Org"));
  }
};

TAGWRIGHT_TEST_MAIN(AboutTest)
#include "tst_about.moc"
