// The menus' and the toolbar's enabled states and the routing of the Edit commands and the
// toolbar, in the real main window with real editor and browser windows.
#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <memory>

#include <Qsci/qsciscintilla.h>

#include "app/actions.h"
#include "app/child_windows.h"
#include "app/commands.h"
#include "app/main_window.h"
#include "browser/browser_window.h"
#include "documents/editor_window.h"
#include "editor/editor_component.h"
#include "editor/editor_dialogs.h"
#include "platform/settings_store.h"
#include "support/editor_harness.h"
#include "support/file_bytes.h"
#include "support/fixtures.h"
#include "support/main_window_fixture.h"
#include "support/main_window_harness.h"
#include "support/scripted_dialogs.h"
#include "support/settings_stores.h"
#include "support/test_main.h"

using namespace tagwright;
using documents::EditorWindow;

namespace {

using testing::kApp;
const QStringList kFileItems = {"mnuFile_cmdNew",  "mnuFile_cmdOpen",  "mnuFile_cmdClose",
                                "mnuFile_cmdSave", "mnuFile_cmdSaveAs", "mnuFile_cmdPrint",
                                "mnuFile_cmdExit"};
const QStringList kEditItems = {
    "mnuEdit_cmdUndo",      "mnuEdit_cmdRedo", "mnuEdit_cmdCut",      "mnuEdit_cmdCopy",
    "mnuEdit_cmdPaste",     "mnuEdit_cmdSelectAll", "mnuEdit_cmdFind", "mnuEdit_cmdFindNext",
    "mnuEdit_cmdReplace",   "mnuEdit_cmdGoto"};
// Toolbar entries 1..14; separators are left out of the comparisons.
const QList<int> kButtons = {1, 2, 3, 5, 6, 7, 9, 10, 12, 13, 14};

}  // namespace

class CommandsTest : public QObject, testing::MainWindowFixture {
  Q_OBJECT

  app::Commands& commands() { return main_->commands(); }

  // The File and Edit items enabled as their menus open ("mnuFile_cmdNew" as "File New").
  QStringList enabledItems() {
    QStringList enabled;
    for (const char* menu : {"mnuFile", "mnuEdit"}) emit main_->menu(menu)->aboutToShow();
    for (const QString& item : kFileItems + kEditItems)
      if (main_->menuItem(item)->isEnabled())
        enabled << item.mid(3).replace(QStringLiteral("_cmd"), QStringLiteral(" "));
    return enabled;
  }

  // The toolbar's enabled buttons, by their texts.
  QStringList enabledButtons() {
    QStringList enabled;
    for (int i : kButtons)
      if (main_->toolbarButton(i)->isEnabled()) enabled << main_->toolbarButton(i)->text();
    return enabled;
  }

  // The poll has followed the last change and gone quiet.
  void settle() {
    QTRY_VERIFY(!main_->commands().toolbarPoll().isActive());
  }

 private slots:
  void init() {
    startFresh();
    QApplication::clipboard()->clear();
    QVERIFY(showMain());
    settle();
  }

  void cleanup() {
    main_.reset();
    TAGWRIGHT_VERIFY_ALL_ANSWERED(dialogs_);
  }

  void enabledCommands_data() {
    QTest::addColumn<QString>("active");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("buttons");
    const QStringList always = {"File New", "File Open", "File Exit"};
    QTest::newRow("no window") << "" << always << QStringList{"New", "Open"};
    QTest::newRow("a browser window")
        << "browser" << QStringList{"File New", "File Open", "File Close", "File Exit"}
        << QStringList{"New", "Open"};
    QTest::newRow("a new empty page")
        << "page" << QStringList{"File New",    "File Open",     "File Close",   "File Save",
                                 "File SaveAs", "File Print",    "File Exit",    "Edit SelectAll",
                                 "Edit Find",   "Edit FindNext", "Edit Replace", "Edit Goto"}
        << QStringList{"New", "Open", "Save", "Print", "Preview", "Find"};
    QTest::newRow("a browser window closed")
        << "closed browser" << always << QStringList{"New", "Open"};
  }

  void enabledCommands() {
    QFETCH(QString, active);
    QFETCH(QStringList, items);
    QFETCH(QStringList, buttons);
    if (active == "page") newPage();
    if (active.contains("browser")) commands().openBrowser(writePage("b.htm", "<title>B</title>"));
    if (active == "closed browser") {
      settle();
      main_->menuItem("mnuFile_cmdClose")->trigger();
      QVERIFY(windows().childWindows().isEmpty());
    }
    settle();
    QCOMPARE(enabledItems(), items);
    QCOMPARE(enabledButtons(), buttons);
    // The menu item is there to use with no page: it says what it needs.
    QVERIFY(main_->menuItem("mnuView_cmdIB")->isEnabled());
  }

  // Each kind of change reaches the toolbar within a tick of the poll, with no menu opened,
  // and the poll goes quiet again afterwards.
  void toolbarFollowsEveryKindOfChange() {
    const QStringList onAPage = {"New", "Open", "Save", "Print", "Preview", "Find"};
    EditorWindow* page = newPage();
    settle();
    // Typing: Undo.
    QTest::keyClicks(page->editor().focusProxy(), "text");
    QTRY_COMPARE(enabledButtons(), (onAPage + QStringList{"Undo"}));
    settle();
    // A selection: Cut and Copy.
    page->editor().ExecuteCmd(documents::EditorComponent::kCmdSelectAll);
    QTRY_COMPARE(enabledButtons(), (onAPage + QStringList{"Undo", "Cut", "Copy"}));
    settle();
    // Copy fills the clipboard: Paste.
    main_->toolbarButton(13)->trigger();
    QTRY_COMPARE(enabledButtons(), (onAPage + QStringList{"Undo", "Cut", "Copy", "Paste"}));
    settle();
    // The clipboard emptied from elsewhere: Paste goes.
    QApplication::clipboard()->clear();
    QTRY_COMPARE(enabledButtons(), (onAPage + QStringList{"Undo", "Cut", "Copy"}));
    settle();
    // Undo: Redo comes.
    page->editor().scintillaForTests().setCursorPosition(0, 0);
    QTRY_COMPARE(enabledButtons(), (onAPage + QStringList{"Undo"}));
    main_->toolbarButton(9)->trigger();
    QTRY_COMPARE(enabledButtons(), (onAPage + QStringList{"Redo"}));
    settle();
    // Another window activated, then closed.
    commands().openBrowser(writePage("c.htm", "<title>C</title>"));
    QTRY_COMPARE(enabledButtons(), QStringList({"New", "Open"}));
    settle();
    main_->windows().activate(page);
    QTRY_COMPARE(enabledButtons(), (onAPage + QStringList{"Redo"}));
    settle();
    main_->windows().closeWindow(main_->windows().findBrowser(path("c.htm")));
    dialogs_.answerMessage(platform::MessageAnswer::No);
    main_->windows().closeWindow(page);
    QTRY_COMPARE(enabledButtons(), QStringList({"New", "Open"}));
    settle();
    // A file loaded: a fresh page with nothing to undo.
    dialogs_.answerOpenFile(writePage("d.htm", "<p>d</p>"));
    dialogs_.answerMessage(platform::MessageAnswer::Yes);
    main_->menuItem("mnuFile_cmdOpen")->trigger();
    QTRY_COMPARE(enabledButtons(), onAPage);
    settle();
  }

  void editCommandsReachTheActiveEditor() {
    EditorWindow* page = newPage();
    documents::EditorComponent& editor = page->editor();
    QTest::keyClicks(editor.focusProxy(), "abc");
    main_->menuItem("mnuEdit_cmdSelectAll")->trigger();
    QCOMPARE(editor.scintillaForTests().selectedText(), QString("abc"));
    main_->menuItem("mnuEdit_cmdCut")->trigger();
    QCOMPARE(editor.TextBytes(), QByteArray());
    QCOMPARE(QApplication::clipboard()->text(), QString("abc"));
    main_->menuItem("mnuEdit_cmdPaste")->trigger();
    main_->menuItem("mnuEdit_cmdPaste")->trigger();
    QCOMPARE(editor.TextBytes(), QByteArray("abcabc"));
    main_->menuItem("mnuEdit_cmdUndo")->trigger();
    QCOMPARE(editor.TextBytes(), QByteArray("abc"));
    main_->menuItem("mnuEdit_cmdRedo")->trigger();
    QCOMPARE(editor.TextBytes(), QByteArray("abcabc"));
    main_->menuItem("mnuEdit_cmdSelectAll")->trigger();
    main_->menuItem("mnuEdit_cmdCopy")->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QString("abcabc"));

    // The component's own dialogs.
    main_->menuItem("mnuEdit_cmdFind")->trigger();
    QTRY_VERIFY(editor.FindDialog() && editor.FindDialog()->isVisible());
    editor.FindDialog()->hide();
    main_->menuItem("mnuEdit_cmdGoto")->trigger();
    QTRY_VERIFY(editor.GoToDialog() && editor.GoToDialog()->isVisible());
    editor.GoToDialog()->hide();
    QTRY_VERIFY2(main_->toolbarButton(7)->isEnabled(), "Find button");
    main_->toolbarButton(7)->trigger();  // the toolbar's Find
    QTRY_VERIFY(editor.FindDialog()->isVisible());
    editor.FindDialog()->hide();

    // With a browser active nothing happens and nothing is asked.
    commands().openBrowser(writePage("e.htm", "<p>e</p>"));
    for (const QString& item : kEditItems) main_->menuItem(item)->trigger();
    QCOMPARE(editor.TextBytes(), QByteArray("abcabc"));
  }

  // A search goes on in the page the user turns to, not in the one left behind it.
  void theFindDialogFollowsTheActivePage() {
    EditorWindow* first = newPage();
    testing::setText(first->editor(), "alpha beta\n");
    EditorWindow* second = newPage();
    testing::setText(second->editor(), "beta gamma GAMMA\n");
    main_->windows().activate(first);
    main_->menuItem("mnuEdit_cmdReplace")->trigger();
    documents::FindReplaceDialog* left = first->editor().FindDialog();
    QTRY_VERIFY(left && left->isVisible());
    left->findWhatEdit->setText("GAMMA");
    left->replaceWithEdit->setText("G");
    left->matchCaseBox->setChecked(true);
    left->findNextButton->click();
    QVERIFY(!left->statusLabel->text().isEmpty());  // not in the first page
    left->move(left->pos() + QPoint(40, 30));
    const QPoint place = left->pos();

    main_->windows().activate(second);
    documents::FindReplaceDialog* taken = second->editor().FindDialog();
    QVERIFY(taken && taken->isVisible());
    QVERIFY(!left->isVisible());
    QVERIFY(taken->isReplace());
    QCOMPARE(taken->windowTitle(), QString("Replace"));
    QCOMPARE(taken->findWhatEdit->text(), QString("GAMMA"));
    QCOMPARE(taken->replaceWithEdit->text(), QString("G"));
    QVERIFY(taken->matchCaseBox->isChecked());
    QVERIFY(taken->wrapAroundBox->isChecked());
    QVERIFY(taken->downButton->isChecked());
    QVERIFY(taken->statusLabel->text().isEmpty());
    QCOMPARE(taken->pos(), place);
    taken->findNextButton->click();
    QCOMPARE(second->editor().scintillaForTests().selectedText(), QString("GAMMA"));
    QVERIFY(taken->statusLabel->text().isEmpty());

    // Nothing to search in a browser: the dialog goes away while it is active, and comes back
    // with the next page, the same one too.
    commands().openBrowser(writePage("f.htm", "<p>f</p>"));
    QVERIFY(!taken->isVisible());
    main_->windows().activate(second);
    QVERIFY(taken->isVisible());
    main_->windows().activate(main_->windows().childWindows().last());
    QVERIFY(!taken->isVisible());
    main_->windows().activate(first);
    QVERIFY(left->isVisible() && !taken->isVisible());
    QCOMPARE(left->findWhatEdit->text(), QString("GAMMA"));
    // Closed by the user, it stays closed.
    left->close();
    main_->windows().activate(second);
    QVERIFY(!left->isVisible() && !taken->isVisible());

    // A page closed with its dialog open hands the search on to the page that comes up.
    main_->windows().activate(first);
    main_->menuItem("mnuEdit_cmdFind")->trigger();
    QTRY_VERIFY(left->isVisible());
    dialogs_.answerMessage(platform::MessageAnswer::No);  // the page was typed into
    QVERIFY(main_->windows().closeWindow(first));
    QCOMPARE(main_->windows().childWindows().size(), 2);
    QCOMPARE(main_->windows().activeChild(), second);  // the page used before it
    QVERIFY(taken->isVisible());
    QTest::keyClicks(second->editor().focusProxy(), "x");
    QVERIFY(second->editor().TextBytes().contains('x'));

    // With the dialog closed, Find Next in another page finds what was looked for last.
    taken->close();
    EditorWindow* third = newPage();
    testing::setText(third->editor(), "gamma GAMMA\n");
    QTest::keyClick(third->editor().focusProxy(), Qt::Key_F3);
    QCOMPARE(third->editor().scintillaForTests().selectedText(), QString("GAMMA"));
    QCOMPARE(third->editor().FindDialog(), nullptr);
  }

  // A command is found by its handler, so a handler given to two rows would make one of them
  // unreachable.
  void noTwoRowsShareAHandler() {
    const std::span<const app::CommandRow> rows = app::commandRows();
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].isSeparator()) continue;
      for (size_t j = i + 1; j < rows.size(); ++j)
        QVERIFY2(rows[i].run != rows[j].run,
                 qPrintable(QString("%1 and %2").arg(rows[i].objectName, rows[j].objectName)));
    }
  }

  // A key with Alt, Meta or Super held types nothing into a page; AltGr's characters go in, and
  // Alt with a menu's access letter opens the menu.
  void aKeyWithAltOrSuperTypesNothing() {
    EditorWindow* page = newPage();
    QWidget* text = page->editor().focusProxy();
    main_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main_.get()));
    text->setFocus();
    struct Key {
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
      QString text;
    };
    const QList<Key> keys = {{Qt::Key_Q, Qt::AltModifier, "q"},
                             {Qt::Key_Z, Qt::AltModifier, "z"},
                             {Qt::Key_K, Qt::AltModifier, "k"},
                             {Qt::Key_N, Qt::AltModifier | Qt::ShiftModifier, "N"},
                             {Qt::Key_Y, Qt::MetaModifier, "y"},
                             {Qt::Key_E, Qt::GroupSwitchModifier, QStringLiteral("€")},
                             {Qt::Key_B, Qt::NoModifier, "b"}};
    for (const Key& key : keys)
      QTest::sendKeyEvent(QTest::Click, text, key.key, key.text, key.modifiers);
    QCOMPARE(page->editor().TextBytes(), QStringLiteral("€b").toUtf8());

    QTest::keyClick(text, Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(main_->menu("mnuFile")->isVisible());
    QTest::keyClick(main_->menu("mnuFile"), Qt::Key_Escape);
    QCOMPARE(page->editor().TextBytes(), QStringLiteral("€b").toUtf8());
  }

  void toolbarNewMakesNumberedPages() {
    const qint64 before = documents::newPageCount();
    main_->toolbarButton(1)->trigger();
    main_->toolbarButton(1)->trigger();
    QCOMPARE(main_->windows().childWindows().size(), 2);
    QCOMPARE(main_->windows().activeChild()->identity(), QString("Web Page %1").arg(before + 2));
    // The toolbar's Open is File > Open.
    dialogs_.cancelOpenFile();
    main_->toolbarButton(2)->trigger();
    QCOMPARE(dialogs_.asked().size(), 1);
  }
};

TAGWRIGHT_TEST_MAIN(CommandsTest)
#include "tst_commands.moc"
