// The main window: placement and view options across runs, the shutdown sequence, menus,
// toolbar, status bar and the Window menu.
#include <QAccessible>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolBar>

#include <memory>

#include "app/child_windows.h"
#include "app/commands.h"
#include "app/main_window.h"
#include "app/main_status_bar.h"
#include "editor/editor_component.h"
#include "documents/editor_window.h"
#include "platform/app_info.h"
#include "platform/keyboard_indicators.h"
#include "platform/settings_store.h"
#include "platform/twips.h"
#include "support/scripted_dialogs.h"
#include "support/scroll_lock_light.h"
#include "support/settings_stores.h"
#include "support/test_child_window.h"
#include "support/test_main.h"
#include "support/fixtures.h"

using namespace tagwright;
using platform::twipsToPixelsX;
using platform::twipsToPixelsY;
using testing::TestChildWindow;

namespace {

using testing::kApp;

// Returns an empty array when the file can't be opened, so a missing file and an empty one look
// alike. A before-and-after comparison only means something if a setting was saved first.
QByteArray settingsBytes() {
  QFile file(platform::IniSettingsStore::filePath(kApp));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps the matching lines in their logged order, so a caller can check the order as well as the
// count. The log mixes "get" and "save" entries, and the prefix picks one kind.
QStringList filtered(const QStringList& log, const QString& prefix) {
  QStringList out;
  for (const QString& line : log)
    if (line.startsWith(prefix)) out << line;
  return out;
}

}  // namespace

// Each test slot seeds the ini file through disk_, builds a window over a recording store that
// wraps disk_, then checks the window, the recorded log or the file itself. Run-to-run behaviour
// is tested by building a second window over the same file within one slot.
class MainWindowTest : public QObject {
  Q_OBJECT

  platform::IniSettingsStore disk_;
  // Handed to each window by reference, so it has to outlive them; as a member it does, since the
  // windows are locals of the slots.
  testing::ScriptedDialogs dialogs_;
  // Holds the store of the latest window only. It is declared after disk_, which it wraps, and so
  // is destroyed before it.
  std::unique_ptr<testing::RecordingSettingsStore> store_;

  // Null, with a warning, when the window is not on screen in time: the caller QVERIFYs it.
  [[nodiscard]] std::unique_ptr<app::MainWindow> newMainWindow(bool show = true) {
    // A new store per window makes the log start with that window's own reads. Replacing it
    // destroys the previous store, to which the earlier window was given a reference, so that
    // window must be gone before this is called again.
    store_ = std::make_unique<testing::RecordingSettingsStore>(disk_);
    auto window = std::make_unique<app::MainWindow>(*store_, dialogs_);
    if (show) {
      window->show();
      // QVERIFY can't be used here because on failure it returns without a value. Null is returned
      // instead, which also destroys the window, and the caller's QVERIFY ends the slot.
      if (!QTest::qWaitForWindowExposed(window.get())) {
        qWarning("main window not exposed");
        return nullptr;
      }
    }
    return window;
  }

  // Writes through disk_ and not store_, so seeding a value never shows up in the log a test
  // compares.
  void save(const char* section, const char* key, const QString& value) {
    disk_.saveSetting(kApp, section, key, value);
  }

  // Takes twips as text in the order top, left, height, width. QRect takes left, top, width,
  // height, so the expected rectangles below list the same numbers in another order.
  void savePlacement(const QString& top, const QString& left, const QString& height,
                     const QString& width) {
    save("Main", "Top", top);
    save("Main", "Left", left);
    save("Main", "Height", height);
    save("Main", "Width", width);
  }

  // Closes the main window as the close box does; true when it went.
  static bool closeMain(app::MainWindow& window) { return window.close(); }

 private slots:
  // Qt Test runs this before each slot and each data row, so no row sees settings or dialog
  // records left by the one before.
  void init() {
    testing::clearIniSettings(kApp);
    dialogs_.reset();
  }

  // Runs after each slot and row. A dialog the test did not expect fails it here, even if the
  // slot's own checks passed.
  void cleanup() { QVERIFY2(dialogs_.unexpected().isEmpty(), qPrintable(dialogs_.unexpected().join("; "))); }

  void firstRunUsesTheDefaults() {
    auto window = newMainWindow();
    QVERIFY(window);
    // The whole log is compared, so an extra, missing or reordered read fails. WindowState comes
    // before the position because its value decides whether the position is read at all.
    QCOMPARE(store_->log, QStringList({"get View/Toolbar", "get View/Statusbar",
                                       "get Main/WindowState", "get Main/Top", "get Main/Left",
                                       "get Main/Height", "get Main/Width"}));
    QCOMPARE(window->windowTitle(), QString("Tagwright 4.3"));
    QVERIFY(window->toolbar()->isVisible());
    QVERIFY(window->mainStatusBar()->isVisible());
    QVERIFY(window->menuItem("mnuView_cmdTB")->isChecked());
    QVERIFY(window->menuItem("mnuView_cmdSB")->isChecked());
    QVERIFY(!window->isMaximized());
    // Where a pixel is 15 twips (96 dpi), 105 twips are 7 pixels and the 7680 by 6045 frame is 512
    // by 403. The conversion functions are used so that the test also holds at other densities.
    QCOMPARE(window->frameGeometry().topLeft(), QPoint(twipsToPixelsX(105), twipsToPixelsY(105)));
    QCOMPARE(window->frameGeometry().size(), QSize(twipsToPixelsX(7680), twipsToPixelsY(6045)));
    QCOMPARE(window->windowStateAtLoad(), 0);
    QVERIFY(window->commonDialog().cancelIsError());
    QCOMPARE(window->commands().toolbarPoll().interval(), 1);
    // The toolbar poll settles by itself: an idle window has no timer running.
    QTRY_VERIFY(!window->commands().toolbarPoll().isActive());
  }

  void maximisedStateReadsNoPosition() {
    save("Main", "WindowState", "2");
    // Saved so that there is a position to find: the log below must still end at WindowState, with
    // no read of Main/Top.
    save("Main", "Top", "3000");
    auto window = newMainWindow();
    QVERIFY(window);
    QCOMPARE(store_->log, QStringList({"get View/Toolbar", "get View/Statusbar",
                                       "get Main/WindowState"}));
    // The state is a set of flags, so the maximised bit is tested by itself and not by equality.
    QVERIFY(window->windowState() & Qt::WindowMaximized);
    QCOMPARE(window->windowStateAtLoad(), 2);
  }

  // A saved state of 1 counts as a normal window: the placement is read and applied, and the
  // window comes up neither minimised nor maximised.
  void minimisedStateRestoresPlacementWithoutMinimising() {
    save("Main", "WindowState", "1");
    savePlacement("1500", "3000", "4500", "6000");
    auto window = newMainWindow();
    QVERIFY(window);
    QVERIFY(!window->isMinimized());
    QVERIFY(!window->isMaximized());
    // At 15 twips to the pixel this is left 200, top 100, width 400 and height 300.
    QCOMPARE(window->frameGeometry(), QRect(twipsToPixelsX(3000), twipsToPixelsY(1500),
                                            twipsToPixelsX(6000), twipsToPixelsY(4500)));
  }

  // Rows are in twips. They cover positions beyond opposite corners, a frame reachable except for
  // its title bar (-3000 is 200 pixels up at 96 dpi), a size larger than the screen, negative
  // sizes, and a 15 twip size, a single pixel, that is less than the frame needs.
  void placementOffEveryScreenComesBack_data() {
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("width");
    QTest::newRow("far left and up") << "-90000" << "-90000" << "6045" << "7680";
    QTest::newRow("far right and down") << "900000" << "900000" << "6045" << "7680";
    QTest::newRow("title bar above the screen") << "-3000" << "105" << "6045" << "7680";
    QTest::newRow("larger than the screen") << "-150" << "-150" << "900000" << "900000";
    QTest::newRow("negative height") << "105" << "105" << "-3000" << "7680";
    QTest::newRow("negative width") << "105" << "105" << "6045" << "-3000";
    QTest::newRow("smaller than the frame") << "105" << "105" << "15" << "15";
  }

  // Checks only that the result lies wholly on the screen, not where, so the way a bad placement
  // is corrected can change without touching the rows.
  void placementOffEveryScreenComesBack() {
    QFETCH(QString, top);
    QFETCH(QString, left);
    QFETCH(QString, height);
    QFETCH(QString, width);
    savePlacement(top, left, height, width);
    auto window = newMainWindow();
    QVERIFY(window);
    const QRect screen = window->screen()->availableGeometry();
    // The frame is tested and not the client area, because a title bar off the screen would leave
    // nothing to drag the window back by. The available geometry also leaves out panels and docks.
    QVERIFY2(screen.contains(window->frameGeometry()),
             qPrintable(QString("frame %1,%2 %3x%4")
                            .arg(window->frameGeometry().x())
                            .arg(window->frameGeometry().y())
                            .arg(window->frameGeometry().width())
                            .arg(window->frameGeometry().height())));
  }

  void unreadableValuesFallBackToDefaults() {
    save("View", "Toolbar", "maybe");
    save("View", "Statusbar", "");
    save("Main", "WindowState", "max");
    // These fail in different ways: a word, a decimal comma, and 1e999, which is too large for a
    // double. One bad value must not crash the start or reach the geometry, so the result is the
    // same frame as on a first run.
    savePlacement("top", "1,5", "1e999", "\x01\x02");
    auto window = newMainWindow();
    QVERIFY(window);
    QVERIFY(window->toolbar()->isVisible());
    QVERIFY(window->mainStatusBar()->isVisible());
    QVERIFY(!window->isMaximized());
    QCOMPARE(window->frameGeometry(), QRect(twipsToPixelsX(105), twipsToPixelsY(105),
                                            twipsToPixelsX(7680), twipsToPixelsY(6045)));
  }

  // The inner block ends the first window's life before the second is built, which newMainWindow
  // needs because it replaces the store the first window uses.
  void hiddenBarsStayHiddenInTheNextRun() {
    {
      auto window = newMainWindow();
      QVERIFY(window);
      window->menuItem("mnuView_cmdTB")->trigger();
      window->menuItem("mnuView_cmdSB")->trigger();
      QVERIFY(!window->toolbar()->isVisible());
      QVERIFY(!window->mainStatusBar()->isVisible());
      // Closing is what writes the settings. The checks on the file come after it, and the second
      // window then reads them back.
      QVERIFY(closeMain(*window));
    }
    // Looks at the raw file, so this also pins the stored spelling, False, and not just that the
    // value survives a round trip.
    QVERIFY(settingsBytes().contains("Toolbar=False"));
    QVERIFY(settingsBytes().contains("Statusbar=False"));
    auto window = newMainWindow();
    QVERIFY(window);
    QVERIFY(!window->toolbar()->isVisible());
    QVERIFY(!window->menuItem("mnuView_cmdTB")->isChecked());
    QVERIFY(!window->mainStatusBar()->isVisible());
    QVERIFY(!window->menuItem("mnuView_cmdSB")->isChecked());
  }

  void viewItemsToggleCheckmarkAndVisibilitySeparately() {
    auto window = newMainWindow();
    QVERIFY(window);
    QAction* toolbarItem = window->menuItem("mnuView_cmdTB");
    toolbarItem->trigger();
    QVERIFY(!toolbarItem->isChecked());
    QVERIFY(!window->toolbar()->isVisible());
    toolbarItem->trigger();
    QVERIFY(toolbarItem->isChecked());
    QVERIFY(window->toolbar()->isVisible());
    // Each is inverted on its own: out of step they stay out of step.
    window->toolbar()->hide();
    // Just before this the item is checked and the bar hidden. The trigger flips both, giving
    // unchecked and visible; code that copied the checkmark to the bar would leave it hidden.
    toolbarItem->trigger();
    QVERIFY(!toolbarItem->isChecked());
    QVERIFY(window->toolbar()->isVisible());
  }

  void shutdownWritesTheSevenSettingsInOrder_data() {
    QTest::addColumn<bool>("maximise");
    QTest::newRow("normal") << false;
    QTest::newRow("maximised") << true;
  }

  void shutdownWritesTheSevenSettingsInOrder() {
    QFETCH(bool, maximise);
    auto window = newMainWindow();
    QVERIFY(window);
    window->move(twipsToPixelsX(1500), twipsToPixelsY(900));
    window->resize(twipsToPixelsX(9000), twipsToPixelsY(6000));
    if (maximise) window->showMaximized();
    // The window manager may apply the state later, so this waits. Shutting down sooner could
    // record the frame and state from before the change.
    QTRY_COMPARE(window->isMaximized(), maximise);
    // Drops the reads made at startup, so the comparison below covers the shutdown alone.
    store_->log.clear();
    QSignalSpy shutDown(window.get(), &app::MainWindow::shutDown);
    window->commands().exitProgram();
    QCOMPARE(shutDown.count(), 1);
    // Read from the window after the shutdown, so the expected numbers are the frame it really
    // has, including when it is maximised.
    const QRect frame = window->frameGeometry();
    // The expected text has up to seven significant digits and no trailing zeros, so 60 pixels at
    // 15 twips each become "900".
    auto twipsX = [](int px) { return QString::number(platform::pixelsToTwipsX(px), 'g', 7); };
    auto twipsY = [](int px) { return QString::number(platform::pixelsToTwipsY(px), 'g', 7); };
    // The position and size are saved in the maximised case too, although a start with WindowState
    // 2 does not read them. WindowState is written last.
    QCOMPARE(store_->log,
             QStringList({"save View/Toolbar=True", "save View/Statusbar=True",
                          "save Main/Top=" + twipsY(frame.top()),
                          "save Main/Left=" + twipsX(frame.left()),
                          "save Main/Height=" + twipsY(frame.height()),
                          "save Main/Width=" + twipsX(frame.width()),
                          QString("save Main/WindowState=") + (maximise ? "2" : "0")}));
    // Pins one value as a literal, apart from the conversions used above: a move to 900 twips must
    // come back as exactly 900. When maximised the top is wherever the window manager put it, so
    // the row is left out.
    if (!maximise) QCOMPARE(store_->log[2], QString("save Main/Top=900"));
  }

  void refusedChildStopsTheShutdownAndWritesNothing() {
    // Puts something in the file first, so that the later comparison is not between two empty
    // arrays.
    save("View", "Toolbar", "True");
    const QByteArray before = settingsBytes();
    auto window = newMainWindow();
    QVERIFY(window);
    auto* first = new TestChildWindow(platform::WindowKind::Editor, "Web Page 1");
    auto* second = new TestChildWindow(platform::WindowKind::Editor, "Web Page 2");
    auto* third = new TestChildWindow(platform::WindowKind::Browser, "/tmp/page.htm");
    // The refusing child sits in the middle: the one before it shows that closing had begun, the
    // one after it that closing stopped at the refusal.
    second->refuseClose = true;
    for (auto* child : {first, second, third}) window->windows().add(child);
    store_->log.clear();
    QSignalSpy shutDown(window.get(), &app::MainWindow::shutDown);

    QVERIFY(!closeMain(*window));
    QVERIFY(window->isVisible());
    QCOMPARE(shutDown.count(), 0);
    // Children are asked in the order they were added. The first has closed and does not come back
    // when the second refuses; the third was never asked.
    QCOMPARE(window->windows().childWindows(),
             QList<platform::ChildWindow*>({second, third}));
    QCOMPARE(third->closeRequests, 0);
    // Settings are written only after the children have agreed to close, so a cancelled shutdown
    // leaves neither a logged save nor a changed file.
    QVERIFY(filtered(store_->log, "save").isEmpty());
    QCOMPARE(settingsBytes(), before);

    // Once the child lets go, the shutdown runs to its end.
    second->refuseClose = false;
    QVERIFY(closeMain(*window));
    QCOMPARE(shutDown.count(), 1);
    QVERIFY(window->windows().childWindows().isEmpty());
    // The seven are the two view options, the four placement values and WindowState.
    QCOMPARE(filtered(store_->log, "save").size(), 7);
    QCOMPARE(store_->batches, 1);  // one write of the file, however large
  }

  // The window is never shown, since the menus are complete once it is constructed. The Window
  // menu has just its four fixed items here; the separator and the child list are added when the
  // list is updated.
  void menuBarHasEveryItem() {
    auto window = newMainWindow(false);
    QVERIFY(window);
    struct Item {
      const char* name;
      const char* caption;
    };
    // Each entry pairs a menu with its items in display order. A caption of "-" marks a separator,
    // whatever the name says, as with mnuFile_cmdSep3. The ampersands are part of the text
    // compared.
    const QList<QPair<Item, QList<Item>>> menus = {
        {{"mnuFile", "&File"},
         {{"mnuFile_cmdNew", "&New"}, {"mnuFile_cmdOpen", "&Open"}, {"mnuFile_cmdClose", "&Close"},
          {"mnuFile_Sep1", "-"}, {"mnuFile_cmdSave", "&Save"}, {"mnuFile_cmdSaveAs", "Save &As..."},
          {"mnuFile_Sep2", "-"}, {"mnuFile_cmdPrint", "&Print"}, {"mnuFile_cmdSep3", "-"},
          {"mnuFile_cmdExit", "E&xit"}}},
        {{"mnuEdit", "&Edit"},
         {{"mnuEdit_cmdUndo", "&Undo"}, {"mnuEdit_cmdRedo", "&Redo"}, {"mnuEdit_Sep1", "-"},
          {"mnuEdit_cmdCut", "Cu&t"}, {"mnuEdit_cmdCopy", "&Copy"}, {"mnuEdit_cmdPaste", "&Paste"},
          {"mnuEdit_cmdSelectAll", "Select &All"}, {"mnuEdit_Sep2", "-"},
          {"mnuEdit_cmdFind", "&Find"}, {"mnuEdit_cmdFindNext", "Find &Next"},
          {"mnuEdit_cmdReplace", "&Replace"}, {"mnuEdit_cmdGoto", "&Goto"}}},
        {{"mnuView", "&View"},
         {{"mnuView_cmdTB", "&Toolbar"}, {"mnuView_cmdSB", "&Statusbar"}, {"mnuView_Sep1", "-"},
          {"mnuView_cmdIB", "&In Browser"}}},
        {{"mnuWindow", "&Window"},
         {{"mnuWindow_cmdCascade", "&Cascade"}, {"mnuWindow_cmdTV", "Tile &Vertical"},
          {"mnuWindow_cmdTH", "Tile &Horizontal"}, {"mnuWindow_cmdAI", "&Arrange Icons"}}},
        {{"mnuHelp", "&Help"}, {{"mnuHelp_cmdAbout", "&About"}}},
    };
    const QList<QAction*> bar = window->menuBar()->actions();
    // The sizes are compared before the loops index by position, so a missing menu or item fails
    // here and does not read past the end.
    QCOMPARE(bar.size(), menus.size());
    for (int m = 0; m < menus.size(); ++m) {
      QMenu* menu = bar[m]->menu();
      QVERIFY(menu);
      QCOMPARE(menu->objectName(), QString(menus[m].first.name));
      QCOMPARE(bar[m]->text(), QString(menus[m].first.caption));
      const QList<QAction*> items = menu->actions();
      QCOMPARE(items.size(), menus[m].second.size());
      for (int i = 0; i < items.size(); ++i) {
        const Item& expected = menus[m].second[i];
        QCOMPARE(items[i]->objectName(), QString(expected.name));
        if (QString(expected.caption) == "-")
          QVERIFY(items[i]->isSeparator());
        else
          QCOMPARE(items[i]->text(), QString(expected.caption));
        // No item may carry a shortcut of its own, so a key added to a menu action fails this
        // test.
        QVERIFY2(items[i]->shortcut().isEmpty(), expected.name);
        const bool viewToggle = QString(expected.name) == "mnuView_cmdTB" ||
                                QString(expected.name) == "mnuView_cmdSB";
        QCOMPARE(items[i]->isCheckable(), viewToggle);
        // The two view toggles are the only checkable items, and both start checked because no
        // settings are saved and the bars default to shown.
        QCOMPARE(items[i]->isChecked(), viewToggle);
      }
    }
  }

  void menuItemsShowTheirImages() {
    auto window = newMainWindow(false);
    QVERIFY(window);
    // The numbers are positions in the window's image list, which counts from 1. An item not named
    // here, separators included, must have no icon.
    const QMap<QString, int> expected = {
        {"mnuFile_cmdNew", 1},  {"mnuFile_cmdOpen", 2},  {"mnuFile_cmdSave", 3},
        {"mnuFile_cmdPrint", 4}, {"mnuEdit_cmdUndo", 7}, {"mnuEdit_cmdRedo", 8},
        {"mnuEdit_cmdCut", 9},   {"mnuEdit_cmdCopy", 10}, {"mnuEdit_cmdPaste", 11},
        {"mnuEdit_cmdFind", 6},  {"mnuView_cmdIB", 5}};
    QCOMPARE(window->imageList().count(), 11);
    for (int i = 1; i <= 11; ++i) QVERIFY2(!window->imageList().image(i).isNull(), "theme icon missing");
    for (QAction* menu : window->menuBar()->actions()) {
      for (QAction* item : menu->menu()->actions()) {
        const QString name = item->objectName();
        // Equal cache keys mean both are the same shared icon, not merely alike. An icon loaded a
        // second time from the same source would fail.
        if (expected.contains(name))
          QCOMPARE(item->icon().cacheKey(), window->imageList().image(expected[name]).cacheKey());
        else
          QVERIFY2(item->icon().isNull(), qPrintable(name));
      }
    }
  }

  void toolbarHasItsFourteenEntries() {
    auto window = newMainWindow(false);
    QVERIFY(window);
    // A blank key marks a separator, at positions 4, 8 and 11. The 0 at the same place in the
    // image list is a filler that is never looked up, because the loop continues before reaching
    // it.
    const QStringList keys = {"New", "Open", "Save", "", "Print", "Preview", "Find",
                              "",    "Undo", "Redo", "", "Cut",   "Copy",    "Paste"};
    const QList<int> images = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 0, 9, 10, 11};
    QCOMPARE(window->toolbar()->actions().size(), keys.size());
    for (int i = 1; i <= keys.size(); ++i) {
      // toolbarButton counts from 1 while the action list counts from 0; both must give the same
      // action. One past the last, 15, gives null.
      QAction* button = window->toolbarButton(i);
      QCOMPARE(window->toolbar()->actions()[i - 1], button);
      if (keys[i - 1].isEmpty()) {
        QVERIFY2(button->isSeparator(), qPrintable(QString::number(i)));
        continue;
      }
      // The command key is stored as the action's data and is also the tooltip, so renaming one
      // without the other fails.
      QCOMPARE(button->data().toString(), keys[i - 1]);
      QCOMPARE(button->toolTip(), keys[i - 1]);
      QCOMPARE(button->icon().cacheKey(), window->imageList().image(images[i - 1]).cacheKey());
    }
    QVERIFY(window->toolbarButton(15) == nullptr);
  }

  // The wider rows are the window width less 5200 twips: 7680 gives 2480 and 15000 gives 9800. At
  // 5205 only 5 twips would be left, less than a pixel at 96 dpi, and 3000 would go negative; both
  // expect a width of 0.
  void statusPanelOneFollowsTheWindowWidth_data() {
    QTest::addColumn<int>("widthTwips");
    QTest::addColumn<int>("panelTwips");
    QTest::newRow("default width") << 7680 << 2480;
    QTest::newRow("wide") << 15000 << 9800;
    QTest::newRow("exactly the reserve") << 5205 << 0;
    QTest::newRow("narrower than the reserve") << 3000 << 0;
  }

  void statusPanelOneFollowsTheWindowWidth() {
    QFETCH(int, widthTwips);
    QFETCH(int, panelTwips);
    auto window = newMainWindow();
    QVERIFY(window);
    window->resize(twipsToPixelsX(widthTwips), window->height());
    // resize() sets the size without the frame, while frameGeometry() includes it, so this wait
    // ends only where the frame adds no width at the sides.
    QTRY_COMPARE(window->frameGeometry().width(), twipsToPixelsX(widthTwips));
    QCOMPARE(window->mainStatusBar()->panelWidthPixels(1), twipsToPixelsX(panelTwips));
    // Panels 2 to 4 keep their 950 twips at every width, so the first panel alone takes up the
    // change.
    for (int i = 2; i <= 4; ++i)
      QCOMPARE(window->mainStatusBar()->panelWidthPixels(i), twipsToPixelsX(950));
  }

  // What a screen reader reads of the main window's controls: names in the program's words.
  void screenReadersHearTheProgramsWords() {
    auto window = newMainWindow();
    QVERIFY(window);
    auto name = [](QObject* object) {
      QAccessibleInterface* item = QAccessible::queryAccessibleInterface(object);
      return item ? item->text(QAccessible::Name) : QString("<none>");
    };
    QCOMPARE(name(window->findChild<QToolBar*>("Toolbar1")), QString("Main toolbar"));
    QToolBar* toolbar = window->findChild<QToolBar*>("Toolbar1");
    for (const char* command : {"New", "Open", "Save", "Print", "Preview", "Find", "Undo", "Redo",
                                "Cut", "Copy", "Paste"}) {
      QAction* action = window->findChild<QAction*>(QString("Toolbar1_") + command);
      QVERIFY2(action, command);
      // The name is read from the button widget the toolbar made for the action, since that is
      // what a screen reader meets, not the action.
      QCOMPARE(name(toolbar->widgetForAction(action)), QString(command));
    }
    window->commands().newPage();
    auto* page = window->findChild<documents::EditorWindow*>();
    QVERIFY(page);
    // The text, where the focus is.
    QCOMPARE(name(page->editor().focusProxy()), QString("HTML source of ") + page->windowTitle());
  }

  // A screen reader hears what each panel of the status bar is, and its state or value as the
  // description, also while an indicator is off and shows nothing.
  void screenReadersHearWhatEachStatusPanelIs() {
    auto window = newMainWindow();
    QVERIFY(window);
    app::MainStatusBar* bar = window->mainStatusBar();
    auto read = [](QObject* object, QAccessible::Text text) {
      QAccessibleInterface* item = QAccessible::queryAccessibleInterface(object);
      return item ? item->text(text) : QString("<none>");
    };
    QCOMPARE(read(bar, QAccessible::Name), QString("Status bar"));
    // Panels count from 1 and this array from 0. It needs one name per panel, so a larger
    // kPanelCount requires a new entry here.
    const char* names[] = {"Status", "Scroll Lock", "Caps Lock", "Insert mode", "Time", "Date"};
    for (int i = 1; i <= app::MainStatusBar::kPanelCount; ++i)
      QCOMPARE(read(bar->panel(i), QAccessible::Name), QString(names[i - 1]));

    // One object shared by the whole process. The lock states depend on the machine, so they are
    // read and not assumed; insert mode can be set, so both values are tried, ending with on.
    auto& keyboard = platform::KeyboardIndicators::instance();
    auto state = [](bool on) { return on ? QString("on") : QString("off"); };
    QCOMPARE(read(bar->panel(2), QAccessible::Description), state(keyboard.scrollLock()));
    QCOMPARE(read(bar->panel(3), QAccessible::Description), state(keyboard.capsLock()));
    for (bool on : {false, true}) {
      keyboard.setInsertMode(on);
      QCOMPARE(read(bar->panel(4), QAccessible::Description), state(on));
    }
    // The clock may turn a minute between the two reads.
    QTRY_COMPARE(read(bar->panel(5), QAccessible::Description), app::MainStatusBar::timeText());
    QTRY_COMPARE(read(bar->panel(6), QAccessible::Description), app::MainStatusBar::dateText());
  }

  // At the default size the panels together are wider than the window: the first gives way
  // and the time and the date show whole.
  void theClockShowsWholeAtTheDefaultSize() {
    auto window = newMainWindow();
    QVERIFY(window);
    window->resize(twipsToPixelsX(7680), window->height());
    QTRY_COMPARE(window->frameGeometry().width(), twipsToPixelsX(7680));
    QStatusBar* bar = window->mainStatusBar();
    QLabel* date = window->mainStatusBar()->panel(6);
    QWidget* strip = date->parentWidget();
    QTRY_VERIFY(strip->width() > 0);
    for (int i : {5, 6}) {
      QLabel* panel = window->mainStatusBar()->panel(i);
      // right() is the last pixel inside the panel, x + width - 1, so being less than the strip's
      // width means the panel is not cut off at the edge.
      QVERIFY2(panel->geometry().right() < strip->width(), qPrintable(panel->text()));
      QVERIFY(panel->width() >= panel->fontMetrics().horizontalAdvance(panel->text()));
    }
    QVERIFY(bar->isVisible());
  }

  void insertKeyTogglesTheInsIndicator() {
    auto window = newMainWindow();
    QVERIFY(window);
    QLabel* ins = window->mainStatusBar()->panel(4);
    auto& keyboard = platform::KeyboardIndicators::instance();
    // Insert mode is shared and may have been left either way by an earlier slot, so it is set
    // before the first key.
    keyboard.setInsertMode(true);
    QCOMPARE(ins->text(), QString("INS"));
    QWindow* target = window->windowHandle();
    // The key goes to the native window and so takes Qt's usual route to the focused widget. From
    // here the panel reads INS, blank, still blank after Shift+Insert, then INS again.
    QTest::keyClick(target, Qt::Key_Insert);
    QCOMPARE(ins->text(), QString());
    QVERIFY(!keyboard.insertMode());
    // Shift+Insert is paste, not the toggle.
    QTest::keyClick(target, Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(ins->text(), QString());
    QTest::keyClick(target, Qt::Key_Insert);
    QCOMPARE(ins->text(), QString("INS"));
  }

  void lockIndicatorsFollowTheKeyboard() {
    if (QGuiApplication::platformName() != "xcb") QSKIP("needs an X display");
    const QString xdotool = QStandardPaths::findExecutable("xdotool");
    if (xdotool.isEmpty()) QSKIP("xdotool is not installed");
    auto window = newMainWindow();
    QVERIFY(window);
    QLabel* caps = window->mainStatusBar()->panel(3);
    QLabel* scroll = window->mainStatusBar()->panel(2);
    const bool capsBefore = platform::KeyboardIndicators::instance().capsLock();
    QCOMPARE(caps->text(), capsBefore ? QString("CAPS") : QString());
    // xdotool sends the key through the X server, so the real lock state changes. Each lock is
    // pressed twice, which returns it to how it was found. The panels follow by events, hence the
    // waits.
    QCOMPARE(QProcess::execute(xdotool, {"key", "Caps_Lock"}), 0);
    QTRY_COMPARE(caps->text(), capsBefore ? QString() : QString("CAPS"));
    QCOMPARE(QProcess::execute(xdotool, {"key", "Caps_Lock"}), 0);
    QTRY_COMPARE(caps->text(), capsBefore ? QString("CAPS") : QString());
    // Scroll Lock lights only where the keymap gives the key a modifier to lock: this display
    // is the test's own, and is given one for the while.
    testing::ScrollLockLight light;
    QVERIFY(light.ready());
    // Read only once the light is in place, because without a modifier for the key the press would
    // have nothing to lock.
    const bool scrollBefore = platform::KeyboardIndicators::instance().scrollLock();
    QCOMPARE(scroll->text(), scrollBefore ? QString("SCRL") : QString());
    QCOMPARE(QProcess::execute(xdotool, {"key", "Scroll_Lock"}), 0);
    QTRY_COMPARE(scroll->text(), scrollBefore ? QString() : QString("SCRL"));
    QCOMPARE(QProcess::execute(xdotool, {"key", "Scroll_Lock"}), 0);
    QTRY_COMPARE(scroll->text(), scrollBefore ? QString("SCRL") : QString());
  }

  void clockPanelsShowTimeAndDate() {
    auto window = newMainWindow();
    QVERIFY(window);
    // Both sides are evaluated again on each try, so a minute or a midnight passing between them
    // only costs another attempt.
    QTRY_COMPARE(window->mainStatusBar()->panel(5)->text(), app::MainStatusBar::timeText());
    QTRY_COMPARE(window->mainStatusBar()->panel(6)->text(), app::MainStatusBar::dateText());
    QVERIFY(!window->mainStatusBar()->panel(6)->text().isEmpty());
    // The whole text fits its panel.
    for (int i : {5, 6}) {
      QLabel* panel = window->mainStatusBar()->panel(i);
      // contentsRect() leaves out the label's frame and margins, so this is the room the text
      // really has.
      QVERIFY(panel->fontMetrics().horizontalAdvance(panel->text()) <= panel->contentsRect().width());
    }
  }

  void windowMenuListsTheChildWindows() {
    auto window = newMainWindow();
    QVERIFY(window);
    auto* first = new TestChildWindow(platform::WindowKind::Editor, "Web Page 1");
    auto* second = new TestChildWindow(platform::WindowKind::Browser, "/tmp/R&D.htm");
    window->windows().add(first);
    window->windows().add(second);
    window->updateWindowList();
    QList<QAction*> items = window->menu("mnuWindow")->actions();
    // Four fixed items, one separator and two children.
    QCOMPARE(items.size(), 7);
    QVERIFY(items[4]->isSeparator());
    QCOMPARE(items[5]->text(), QString("&1 Web Page 1"));
    // A single ampersand in a menu text would underline the next letter, so the one in the path is
    // doubled. The one before the number is meant to be the mnemonic.
    QCOMPARE(items[6]->text(), QString("&2 /tmp/R&&D.htm"));
    QVERIFY(!items[5]->isChecked());
    // The child added last is the active one, and the checkmark follows the active child.
    QVERIFY(items[6]->isChecked());

    // Choosing an entry activates its child, which closing the second window then leaves as the
    // only one.
    items[5]->trigger();
    QCOMPARE(window->windows().activeChild(), first);

    // Rebuilt, not appended, each time the menu opens.
    window->windows().closeWindow(second);
    window->updateWindowList();
    // The actions are fetched again after each update, as the old pointers may belong to entries
    // that were removed.
    items = window->menu("mnuWindow")->actions();
    QCOMPARE(items.size(), 6);
    QCOMPARE(items[5]->text(), QString("&1 Web Page 1"));
    QVERIFY(items[5]->isChecked());
    window->windows().closeWindow(first);
    window->updateWindowList();
    // With no children left the separator goes as well, leaving the four fixed items.
    QCOMPARE(window->menu("mnuWindow")->actions().size(), 4);
  }

  void windowMenuArrangesTheChildren() {
    auto window = newMainWindow();
    QVERIFY(window);
    QList<TestChildWindow*> children;
    for (int i = 1; i <= 3; ++i) {
      children << new TestChildWindow(platform::WindowKind::Editor, QString("Web Page %1").arg(i));
      window->windows().add(children.last());
    }
    auto sub = [&](int i) { return window->windows().subWindowOf(children[i]); };
    // The viewport is the area inside the MDI area's frame, and the children's geometry is
    // relative to it, so the two can be compared directly.
    const QRect area = window->mdiArea()->viewport()->rect();

    window->menuItem("mnuWindow_cmdTH")->trigger();
    for (int i = 0; i < 3; ++i) {
      QCOMPARE(sub(i)->geometry().width(), area.width());
      // The product is divided last, so rounding does not add up: with a height of 400 the tops
      // are 0, 133 and 266.
      QCOMPARE(sub(i)->geometry().top(), area.height() * i / 3);
    }
    window->menuItem("mnuWindow_cmdTV")->trigger();
    for (int i = 0; i < 3; ++i) {
      QCOMPARE(sub(i)->geometry().height(), area.height());
      QCOMPARE(sub(i)->geometry().left(), area.width() * i / 3);
    }
    window->menuItem("mnuWindow_cmdCascade")->trigger();
    // Only the direction is checked, each window further down or right than the one before, so the
    // cascade step itself may vary.
    QVERIFY(sub(1)->geometry().top() > sub(0)->geometry().top());
    QVERIFY(sub(2)->geometry().left() > sub(1)->geometry().left());

    // Minimised windows line up along the bottom edge.
    sub(0)->showMinimized();
    sub(2)->showMinimized();
    // Moves one icon off the bottom edge, so that arranging has something to do. The middle child
    // stays unminimised and must not take up a place in the row.
    sub(0)->move(100, 10);
    window->menuItem("mnuWindow_cmdAI")->trigger();
    QCOMPARE(sub(0)->geometry().bottom(), area.bottom());
    QCOMPARE(sub(2)->geometry().bottom(), area.bottom());
    QCOMPARE(sub(0)->geometry().left(), 0);
    // right() is the last pixel inside, so the next icon starts at right() + 1, with no gap and no
    // overlap.
    QCOMPARE(sub(2)->geometry().left(), sub(0)->geometry().right() + 1);
  }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included after it, or its meta-object code would be missing at link time.
TAGWRIGHT_TEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
