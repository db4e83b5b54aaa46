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

#include "app/commands.h"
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
using system::AboutDialog;

namespace {

// Puts the given value lines under the key in a REGEDIT4 file. Each line brings its own CR LF and
// quotes.
QByteArray ownerFile(const QByteArray& values) {
  return "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion]\r\n" +
         values;
}

// The account's name as the user database gives it: the full name, else the login name.
QString accountName() {
  const passwd* entry = getpwuid(getuid());
  // An account missing from the user database still has a name in the environment.
  if (entry == nullptr) return qEnvironmentVariable("USER");
  // The field is a comma-separated list with the full name first: "Ann Example,Room 1" gives "Ann
  // Example".
  const QString full = QString::fromLocal8Bit(entry->pw_gecos).section(',', 0, 0).trimmed();
  return full.isEmpty() ? QString::fromLocal8Bit(entry->pw_name) : full;
}

// Hidden windows are counted too, because topLevelWidgets lists them whether or not they show. A
// dialog closed with OK therefore still counts as alive.
int aboutDialogsAlive() {
  int count = 0;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == QLatin1String("frmAbout")) ++count;
  return count;
}

}  // namespace

// Each test gets a new folder with a registry file in it, changes that file as it needs, opens a
// main window and asks it for the dialog through the menu. The members are declared so that the
// window is destroyed before the store, settings and dialogs it was given by reference.
class AboutTest : public QObject {
  Q_OBJECT

  platform::IniSettingsStore settings_;
  // Stands in for the message boxes; cleanup fails a test in which one was asked for.
  testing::ScriptedDialogs dialogs_;
  std::unique_ptr<QTemporaryDir> dir_;
  // Lies inside dir_, so it goes with the folder. Tests rewrite it between two About commands to
  // see whether the values are read again.
  QString regFile_;
  // Stays null when newMainWindow is told to do without it; the window then uses its own registry
  // with the standard files.
  std::unique_ptr<RegistryStore> store_;
  std::unique_ptr<app::MainWindow> main_;

  // Called once the registry file is as the test wants it. Without a store the window looks in the
  // standard places, which the XDG variables can move.
  void newMainWindow(bool withStore = true) {
    main_ = std::make_unique<app::MainWindow>(settings_, dialogs_);
    if (withStore) {
      // With No, a value that is not there shows as "Error". The window's own registry falls back
      // to the account's name instead, as freshMachineShowsTheAccount checks.
      store_ = std::make_unique<RegistryStore>(QStringList{regFile_},
                                               RegistryStore::AccountDefaults::No);
      main_->commands().useRegistry(*store_);
    }
    main_->show();
    QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
  }

  // Help > About; the dialog, on screen, or null, with a warning, when it is not in time. The
  // caller QVERIFYs it.
  [[nodiscard]] AboutDialog* aboutDialog() {
    // Goes through the menu item, so the wiring from menu to command is tested as well. The slot
    // runs within trigger, so the dialog can be asked for right after.
    main_->menuItem("mnuHelp_cmdAbout")->trigger();
    AboutDialog* about = main_->commands().aboutDialog();
    // A null dialog is handed back at once, without the warning, which is meant for a dialog that
    // exists but did not appear.
    if (about == nullptr || QTest::qWaitForWindowExposed(about)) return about;
    qWarning("About dialog not exposed");
    return nullptr;
  }

 private slots:
  void init() {
    dialogs_.reset();
    dir_ = std::make_unique<QTemporaryDir>();
    regFile_ = dir_->filePath("registry.reg");
    // The owner is stored with two leading spaces, while the tests expect "Ann Example": the value
    // is trimmed before it is shown.
    QVERIFY(testing::writeFileBytes(regFile_, ownerFile("\"RegisteredOwner\"=\"  Ann Example\"\r\n"
                                          "\"RegisteredOrganization\"=\"Example Works\"\r\n")));
  }

  void cleanup() {
    // The window goes before the store, because useRegistry was given a reference to it.
    main_.reset();
    store_.reset();
    QVERIFY2(dialogs_.unexpected().isEmpty(), qPrintable(dialogs_.unexpected().join("; ")));
    QVERIFY(dialogs_.asked().isEmpty());  // the fixed key path is never reported
    // The dialog has no parent to delete it, so this shows that it goes away with the main window.
    QCOMPARE(aboutDialogsAlive(), 0);
  }

  void dialogAsDesigned() {
    // Made directly, without a main window or registry, so the two value labels are still empty
    // below.
    AboutDialog about;
    QCOMPARE(about.windowTitle(), QString("About "));
    QVERIFY(about.isWindow());
    QCOMPARE(about.parentWidget(), nullptr);
    // CustomizeWindowHint switches off the default title bar buttons, leaving just those asked
    // for. The mask test further down fails if even one of the four hints is set.
    const Qt::WindowFlags flags = about.windowFlags();
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(!(flags & (Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                       Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(about.minimumSize() != about.maximumSize());  // a sizable border
    // A twip is 1/1440 inch. At 96 dots per inch a pixel is 15 twips, and the size comes to 392 by
    // 273 pixels.
    QCOMPARE(about.size(), platform::twipsToPixels(5880, 4095));

    struct Control {
      QWidget* widget;
      QString text;
    };
    // The list serves twice: for the expected texts, and as the set of neighbours that each
    // control is checked against for overlap. The picture is in it with an empty text, since it
    // shows a pixmap.
    const QList<Control> controls = {
        {about.image(), ""},
        {about.description(),
         "Tagwright features color syntax highlighting, a built in web browser, can open and save "
         "files, as well as access the internet directly."},
        {about.versionLabel(), "Version:"},
        {about.version(), "4.3"},
        {about.licenceFrame(), "Licensed to:"},
        {about.nameLabel(), "Name:"},
        {about.ownerName(), ""},
        {about.organisationLabel(), "Organization:"},
        {about.organisation(), ""},
        {about.okButton(), "&OK"},
    };
    for (const Control& c : controls) {
      const QString name = c.widget->objectName();
      // Labels, the frame and the button keep their text under different getters. The casts give
      // null for the wrong kind, so one of them fills the text.
      QString text;
      if (auto* label = qobject_cast<QLabel*>(c.widget)) text = label->text();
      if (auto* frame = qobject_cast<QGroupBox*>(c.widget)) text = frame->title();
      if (auto* button = qobject_cast<QPushButton*>(c.widget)) text = button->text();
      QCOMPARE(text, c.text);
      // The four labels of the frame sit in it; the others on the dialog. Each is whole inside
      // what holds it, and over none of its neighbours.
      const bool inFrame =
          name == "Label3" || name == "lblName" || name == "Label4" || name == "lblOrg";
      // Positions are measured from the frame for its own labels and from the dialog for the rest.
      // The ancestor check comes before the first use of placed, because mapTo needs an ancestor.
      QWidget* owner = inFrame ? static_cast<QWidget*>(about.licenceFrame()) : &about;
      QVERIFY2(owner->isAncestorOf(c.widget), qPrintable(name));
      // The control's rectangle in the owner's coordinates. Plain geometry is relative to the
      // direct parent, so rectangles of controls nested at different depths could not be compared.
      const auto placed = [owner](QWidget* w) {
        return QRect(w->mapTo(owner, QPoint(0, 0)), w->size());
      };
      QVERIFY2(owner->rect().contains(placed(c.widget)), qPrintable(name));
      // Skips the control itself, what lies outside the owner, and pairs where one contains the
      // other: the frame rightly covers its own labels.
      for (const Control& other : controls)
        if (other.widget != c.widget && owner->isAncestorOf(other.widget) &&
            !other.widget->isAncestorOf(c.widget) && !c.widget->isAncestorOf(other.widget))
          QVERIFY2(!placed(c.widget).intersects(placed(other.widget)),
                   qPrintable(name + " over " + other.widget->objectName()));
      // Its text shows whole.
      if (auto* label = qobject_cast<QLabel*>(c.widget); label && !text.isEmpty()) {
        // A wrapped label has to be tall enough for its text at its present width; a single-line
        // one has to be wide enough.
        const QFontMetrics metrics(label->font());
        if (label->wordWrap())
          QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(name));
        else
          QVERIFY2(metrics.horizontalAdvance(text) <= label->width(), qPrintable(name));
      }
    }
    QVERIFY(about.description()->wordWrap());
    // The size is taken without the device pixel ratio, so a 64 by 64 pixmap with a ratio of 2
    // passes as well.
    QCOMPARE(about.image()->pixmap().deviceIndependentSize().toSize(), QSize(32, 32));
    QVERIFY(about.okButton()->isDefault());
    // Comparing two truth values checks both ways: OK takes the focus, and no other child does.
    // The search also goes down into the frame.
    for (QWidget* child : about.findChildren<QWidget*>())
      QCOMPARE(child->focusPolicy() != Qt::NoFocus, child == about.okButton());
  }

  void dialogReadsAsAForm() {
    AboutDialog about;
    // Each label on the line of its value and left of it, Name above Organization, the
    // version above the frame, OK at the bottom right below it.
    const auto sameLine = [](QWidget* label, QWidget* value) {
      // Both widgets need the same parent, since geometry is relative to it. The pairs compared
      // here sit together in the frame or together on the dialog.
      return label->geometry().top() == value->geometry().top() &&
             label->geometry().right() < value->geometry().left();
    };
    QVERIFY(sameLine(about.versionLabel(), about.version()));
    QVERIFY(sameLine(about.nameLabel(), about.ownerName()));
    QVERIFY(sameLine(about.organisationLabel(), about.organisation()));
    QVERIFY(about.nameLabel()->geometry().bottom() < about.organisationLabel()->geometry().top());
    QVERIFY(about.version()->geometry().bottom() < about.licenceFrame()->geometry().top());
    QVERIFY(about.licenceFrame()->geometry().bottom() < about.okButton()->geometry().top());
    QVERIFY(about.okButton()->geometry().right() >= about.licenceFrame()->geometry().right());
  }

  // What a screen reader reads: every label as what it shows, an empty one as empty.
  void screenReadersReadTheLabels() {
    AboutDialog about;
    // The first two are empty here, as no registry has filled them, and cover the empty case; the
    // other two have fixed texts.
    for (QLabel* label : {about.ownerName(), about.organisation(), about.nameLabel(), about.organisationLabel()}) {
      // Qt keeps and owns the interface, so it is not deleted here.
      QAccessibleInterface* item = QAccessible::queryAccessibleInterface(label);
      QVERIFY(item);
      QCOMPARE(item->text(QAccessible::Name), label->text());
    }
  }

  void aboutShowsTheRegisteredValues() {
    newMainWindow();
    AboutDialog* about = aboutDialog();
    QVERIFY(about);
    QVERIFY(about->isVisible());
    QCOMPARE(about->ownerName()->text(), QString("Ann Example"));
    QCOMPARE(about->organisation()->text(), QString("Example Works"));
    // Modeless and of its own: nothing blocks the main window, and it is no child window.
    QVERIFY(!about->isModal());
    // A modal dialog would show up here even if it were not the About dialog itself.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(about->parentWidget(), nullptr);
    QVERIFY(main_->mdiArea()->subWindowList().isEmpty());
    QVERIFY(main_->isEnabled());
    // Centred on the screen the first time.
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // The distance is the sum of both offsets: 25 across and 15 down just passes. The slack leaves
    // room for the window manager's frame and rounding.
    QVERIFY2((about->frameGeometry().center() - centre).manhattanLength() <= 40,
             qPrintable(QString("centre %1,%2")
                            .arg(about->frameGeometry().center().x())
                            .arg(about->frameGeometry().center().y())));
    // With the focus on OK, the keyboard can close the dialog straight away.
    QCOMPARE(about->focusWidget(), about->okButton());
  }

  void aboutTwiceIsOneDialogRefreshed() {
    newMainWindow();
    AboutDialog* first = aboutDialog();
    QVERIFY(first);
    // Moved off the centre, so that a second About that centred the dialog again would be noticed.
    first->move(first->pos() + QPoint(37, 23));
    // Read back instead of computed, because the window system may not grant the exact position
    // asked for.
    const QPoint moved = first->pos();
    // Written after the store was made and the dialog filled, so the new names can appear only if
    // the file is read again.
    QVERIFY(testing::writeFileBytes(regFile_, ownerFile("\"RegisteredOwner\"=\"Bo Changed\"\r\n"
                                          "\"RegisteredOrganization\"=\"New Org\"\r\n")));
    AboutDialog* second = aboutDialog();
    // The same pointer and a count of one together rule out a second dialog left behind the first.
    QCOMPARE(second, first);
    QCOMPARE(aboutDialogsAlive(), 1);
    QCOMPARE(second->ownerName()->text(), QString("Bo Changed"));
    QCOMPARE(second->organisation()->text(), QString("New Org"));
    QCOMPARE(second->pos(), moved);
  }

  void okHidesAndAboutBringsTheSameDialogBack() {
    newMainWindow();
    AboutDialog* about = aboutDialog();
    QVERIFY(about);
    about->move(about->pos() + QPoint(-31, 17));
    const QPoint moved = about->pos();
    // OK hides the dialog without deleting it, which is why the pointer may still be used below.
    QTest::mouseClick(about->okButton(), Qt::LeftButton);
    QVERIFY(!about->isVisible());
    QCOMPARE(main_->commands().aboutDialog(), about);
    QCOMPARE(about->ownerName()->text(), QString("Ann Example"));  // kept while hidden

    // This file has no organization line. The label must turn to "Error" and not keep "Example
    // Works" from the first showing.
    QVERIFY(testing::writeFileBytes(regFile_, ownerFile("\"RegisteredOwner\"=\"Cy Later\"\r\n")));
    QCOMPARE(aboutDialog(), about);
    QVERIFY(about->isVisible());
    QCOMPARE(about->ownerName()->text(), QString("Cy Later"));
    QCOMPARE(about->organisation()->text(), QString("Error"));
    QCOMPARE(about->pos(), moved);
  }

  void enterPressesOk() {
    newMainWindow();
    AboutDialog* about = aboutDialog();
    QVERIFY(about);
    QVERIFY(QTest::qWaitForWindowActive(about));
    QTest::keyClick(about, Qt::Key_Escape);  // there is no Cancel button
    QVERIFY(about->isVisible());
    QTest::keyClick(about, Qt::Key_Return);
    QVERIFY(!about->isVisible());
    // The dialog is hidden after Return and has to be brought back for the second key. Enter on
    // the number pad has a key code of its own, so it is tried separately.
    QCOMPARE(aboutDialog(), about);
    QVERIFY(QTest::qWaitForWindowActive(about));
    QTest::keyClick(about, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(!about->isVisible());
  }

  void missingValuesShowError_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("organisation");
    QTest::newRow("organisation missing")
        << ownerFile("\"RegisteredOwner\"=\"Ann Example\"\r\n") << "Ann Example"
        << "Error";
    // A value that exists but is empty shows as empty; "Error" is for one that cannot be had.
    QTest::newRow("organisation stored empty")
        << ownerFile("\"RegisteredOwner\"=\"Ann Example\"\r\n\"RegisteredOrganization\"=\"\"\r\n")
        << "Ann Example"
        << "";
    // 255 characters are already too many, and the owner shows as "Error". The organization from
    // the same file is not affected.
    QTest::newRow("owner of 255 characters")
        << ownerFile("\"RegisteredOwner\"=\"" + QByteArray(255, 'n') +
                     "\"\r\n\"RegisteredOrganization\"=\"Org\"\r\n")
        << "Error"
        << "Org";
    // The file can be read but holds no key, unlike the next row, where there is no file.
    QTest::newRow("no such key") << QByteArray("REGEDIT4\r\n") << "Error"
                                 << "Error";
    // The empty bytes are a sign to the test to delete the file that init wrote.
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
      QVERIFY(testing::writeFileBytes(regFile_, file));
    // The window is made after the file is in place or gone, so its store starts from that state.
    newMainWindow();
    AboutDialog* about = aboutDialog();
    QVERIFY(about && about->isVisible());
    QCOMPARE(about->ownerName()->text(), name);
    QCOMPARE(about->organisation()->text(), organisation);
  }

  void valuesShownAsTextNotMarkup() {
    QVERIFY(testing::writeFileBytes(regFile_, ownerFile("\"RegisteredOwner\"=\"<b>Bold</b> & Co\"\r\n"
                                          "\"RegisteredOrganization\"=\"AT&T <i>x\"\r\n")));
    newMainWindow();
    AboutDialog* about = aboutDialog();
    QVERIFY(about);
    // A QLabel left to guess the format would take "<b>" for markup and show the name in bold. The
    // text getter returns the raw string either way, so the format has to be checked as well.
    QCOMPARE(about->ownerName()->textFormat(), Qt::PlainText);
    QCOMPARE(about->organisation()->textFormat(), Qt::PlainText);
    QCOMPARE(about->ownerName()->text(), QString("<b>Bold</b> & Co"));
    QCOMPARE(about->organisation()->text(), QString("AT&T <i>x"));
  }

  // No registry file anywhere: the account's name and an empty organisation.
  void freshMachineShowsTheAccount() {
    // The old values are kept because the variables belong to the whole process, and later tests
    // run in it too.
    const QByteArray oldDirs = qgetenv("XDG_CONFIG_DIRS");
    const QByteArray oldHome = qgetenv("XDG_CONFIG_HOME");
    // Neither folder exists in the temporary directory, so no registry file can be found through
    // them.
    qputenv("XDG_CONFIG_DIRS", dir_->filePath("etc-xdg").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir_->filePath("home-config").toLocal8Bit());
    newMainWindow(false);
    AboutDialog* about = aboutDialog();
    // Put back before the checks: a QVERIFY that fails leaves the function, and the lines after it
    // would not run.
    qputenv("XDG_CONFIG_HOME", oldHome);
    // qgetenv gives an empty result for a variable that is not set, so an empty one is unset
    // again.
    if (oldDirs.isEmpty())
      qunsetenv("XDG_CONFIG_DIRS");
    else
      qputenv("XDG_CONFIG_DIRS", oldDirs);
    QVERIFY(about);
    // Without this, an empty label would match an empty account name and the next check would
    // prove nothing.
    QVERIFY(!accountName().isEmpty());
    QCOMPARE(about->ownerName()->text(), accountName());
    QCOMPARE(about->organisation()->text(), QString(""));
  }

  // The standard files: the user's file in the config folder is read on the next About.
  void userFileInTheConfigFolder() {
    const QByteArray oldDirs = qgetenv("XDG_CONFIG_DIRS");
    const QByteArray oldHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_DIRS", dir_->filePath("etc-xdg").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir_->filePath("home-config").toLocal8Bit());
    // The machine-wide file comes first, alone, with both values; the user's file does not exist
    // yet.
    QVERIFY(testing::writeFileBytes(dir_->filePath("etc-xdg/Tagwright/registry.reg"),
                      ownerFile("\"RegisteredOwner\"=\"Machine\"\r\n"
                                "\"RegisteredOrganization\"=\"Machine Org\"\r\n")));
    newMainWindow(false);
    AboutDialog* about = aboutDialog();
    QVERIFY(about);
    QCOMPARE(about->ownerName()->text(), QString("Machine"));
    QCOMPARE(about->organisation()->text(), QString("Machine Org"));
    // Has an owner but no organization, and is written while the window is open.
    QVERIFY(testing::writeFileBytes(dir_->filePath("home-config/Tagwright/registry.reg"),
                      ownerFile("\"RegisteredOwner\"=\"Me Myself\"\r\n")));
    // The variables are still redirected during this second About, which has to find the new file
    // through them.
    AboutDialog* again = aboutDialog();
    qputenv("XDG_CONFIG_HOME", oldHome);
    if (oldDirs.isEmpty())
      qunsetenv("XDG_CONFIG_DIRS");
    else
      qputenv("XDG_CONFIG_DIRS", oldDirs);
    QCOMPARE(again, about);
    // The two files are merged value by value: the owner comes from the user's file, while the
    // organization it lacks still comes from the machine's.
    QCOMPARE(about->ownerName()->text(), QString("Me Myself"));
    QCOMPARE(about->organisation()->text(), QString("Machine Org"));
  }
};

TAGWRIGHT_TEST_MAIN(AboutTest)
#include "tst_about.moc"
