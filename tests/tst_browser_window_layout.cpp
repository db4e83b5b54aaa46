// Browser windows inside the real main window: the layout in twips, the design size, the
// toolbar and its pictures, the icon, closing without a question, minimising, the keys of the
// address box and the keys of a browser.
#include <QAccessible>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QToolBar>
#include <QWebEngineView>

#include <utility>

#include "platform/twips.h"
#include "support/browser_window_harness.h"
#include "support/test_main.h"

using namespace tagwright;
using testing::kLoadTimeoutMs;
using platform::twipsToPixelsX;
using platform::twipsToPixelsY;

// Drives a browser window inside the real main window and checks what a user sees and can press,
// mostly without judging page content. The harness starts the program before each test row and
// tears it down after it, so no window or setting of a row is left to the next. Tests of geometry,
// icons and minimising open a window without a page and compare it at once or after a resize.
// Tests of keys load a page first and wait for the window to be idle before the next step, because
// loads run asynchronously in the engine. Functions ending in _data supply the rows for the test
// of the same name.
class BrowserWindowLayoutTest : public testing::BrowserWindowHarness {
  Q_OBJECT

 private slots:
  // A failure here makes Qt Test skip the tests of the class, so a server that cannot listen is
  // reported once and not as many timeouts.
  void initTestCase() { QVERIFY(server_.isListening()); }
  void init() { startUp(); }
  void cleanup() { tearDown(); }

  void controlsArePlacedInTwips() {
    BrowserWindow* window = openWithoutAPage();
    subWindowOf(window)->resize(700, 500);
    QTRY_VERIFY(window->width() < 700);
    // The subwindow's frame takes part of the 700 by 500 pixels, so the expected values below come
    // from the inner window's own size.
    const int w = window->width();
    const int h = window->height();
    QCOMPARE(window->toolBar()->geometry(), QRect(0, 0, w, twipsToPixelsY(540)));
    // The panel starts where the toolbar ends, at 540, and is 675 high. Their sum, 1215, is the
    // top of the page view below.
    QCOMPARE(window->addressPanel()->geometry(),
             QRect(0, twipsToPixelsY(540), w, twipsToPixelsY(675)));
    QCOMPARE(window->addressLabel()->geometry(), platform::twipsToPixelsRect(45, 60, 3075, 255));
    const double width = platform::pixelsToTwipsX(w);
    const double height = platform::pixelsToTwipsY(h);
    // Moved under the label by Load: 60 + 255 + 15; as wide as the window less 100.
    QCOMPARE(window->addressBox()->geometry(),
             platform::twipsToPixelsRect(50, 330, width - 100, 315));
    // A margin of 50 on each side takes 100 from the width, and 100 stays free at the bottom. A
    // window of 6540 by 5130 twips would have a view of 6440 by 3815, since 5130 - 1215 - 100 =
    // 3815.
    QCOMPARE(window->webView().geometry(),
             platform::twipsToPixelsRect(50, 1215, width - 100, height - 1215 - 100));
    QCOMPARE(window->addressLabel()->text(), QStringLiteral("&Address:"));
    // The ampersand in the label's text works as an access key for another widget only through the
    // buddy.
    QCOMPARE(window->addressLabel()->buddy(), window->addressBox());
    QVERIFY(window->addressBox()->isEditable());
    QCOMPARE(window->busyPoll().interval(), 5);
  }

  void designSize() {
    BrowserWindow* window = openWithoutAPage();
    QCOMPARE(window->size(), platform::twipsToPixels(6540, 5130));
  }

  void toolbarButtonsAndImages() {
    BrowserWindow* window = openWithoutAPage();
    const QStringList keys{"Back", "Forward", "Stop", "Refresh", "Home", "Search"};
    QCOMPARE(window->toolBar()->actions().size(), keys.size());
    QCOMPARE(window->icons().count(), keys.size());
    QCOMPARE(window->toolBar()->iconSize(), QSize(24, 24));
    // Buttons and images count from 1, the toolbar's actions and the keys from 0: button 1 is
    // action 0, "Back".
    for (int i = 1; i <= keys.size(); ++i) {
      QAction* button = window->toolbarButton(i);
      QCOMPARE(button, window->toolBar()->actions().at(i - 1));
      QCOMPARE(button->data().toString(), keys[i - 1]);
      QCOMPARE(button->toolTip(), keys[i - 1]);
      QVERIFY(!button->isSeparator());
      QVERIFY(!window->icons().image(i).isNull());
      // Equal cache keys mean that the button shares the icon of the list, which is more than
      // showing a similar picture.
      QCOMPARE(button->icon().cacheKey(), window->icons().image(i).cacheKey());
      // QIcon may return a smaller pixmap than asked for, so the size shows that the picture
      // really fills 24 by 24.
      QCOMPARE(window->icons().image(i).pixmap(24, 24).size(), QSize(24, 24));
    }
  }

  // The pictures drawn for systems without an icon theme.
  void bundledPicturesExist_data() {
    QTest::addColumn<QString>("path");
    for (const char* name : {"back", "forward", "stop", "refresh", "home", "search"})
      QTest::newRow(name) << QStringLiteral(":/icons/browser-%1.svg").arg(QLatin1String(name));
    QTest::newRow("window") << QStringLiteral(":/icons/browser.svg");
  }

  void bundledPicturesExist() {
    QFETCH(QString, path);
    const QImage image = QIcon(path).pixmap(24, 24).toImage();
    // A missing resource gives a null pixmap and an image of size 0 by 0, which ends the test here
    // before any pixel is read.
    QCOMPARE(image.size(), QSize(24, 24));
    // Counts the pixels that are not fully transparent. Of the 576 in the image more than 40 must
    // be painted, so a file that loads but draws next to nothing fails.
    int painted = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) painted += qAlpha(image.pixel(x, y)) > 0;
    QVERIFY2(painted > 40, qPrintable(QString::number(painted)));
  }

  void windowIconAndNoClosePrompt() {
    BrowserWindow* window = openWithoutAPage();
    // Icons made separately have different cache keys even for the same file, so the rendered
    // pictures are compared instead.
    const QImage own = QIcon(":/icons/browser.svg").pixmap(16, 16).toImage();
    QCOMPARE(window->windowIcon().pixmap(16, 16).toImage(), own);
    QCOMPARE(subWindowOf(window)->windowIcon().pixmap(16, 16).toImage(), own);
    // Without this difference the two comparisons above would also pass for a window that merely
    // showed the program's icon.
    QVERIFY(own != QIcon(":/icons/tagwright.svg").pixmap(16, 16).toImage());
    QVERIFY(windows().closeWindow(window));
    QVERIFY(windows().childWindows().isEmpty());
  }

  // Only Enter navigates; other keys are the box's own, and Enter still reaches the box.
  void otherKeysOnlyEdit() {
    BrowserWindow* window = openLoaded(fixture("first.htm"), "First Page");
    QVERIFY(window);
    QComboBox* box = window->addressBox();
    box->setFocus();
    // Moves the cursor to the end without selecting, so that Backspace removes one character and
    // not a whole selection.
    box->lineEdit()->end(false);
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Tab);
    // Tab has moved the focus on, so the box needs it again before more is typed.
    box->setFocus();
    // Backspace left "first.ht" and this makes it "first.htm" again. The identity below matches
    // only if Tab changed nothing and the new letter went to the end.
    QTest::keyClicks(box, "m");
    QCOMPARE(window->identity(), fixture("first.htm"));
    QVERIFY(!window->busyPoll().isActive());
    QCOMPARE(window->webView().LocationName(), QStringLiteral("First Page"));
    QSignalSpy returned(box->lineEdit(), &QLineEdit::returnPressed);
    pressEnter(window);
    QCOMPARE(returned.count(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(idle(window), kLoadTimeoutMs);
    QCOMPARE(window->addressBox()->count(), 1);
  }

  void theAccessKeyFocusesTheAddressBox() {
    BrowserWindow* window = openLoaded(fixture("first.htm"), "First Page");
    QVERIFY(window);
    // The focus has to be elsewhere first, or the last check would pass without the access key
    // doing anything.
    window->webView().setFocus();
    QTRY_VERIFY(!window->addressBox()->hasFocus());
    // Qt matches shortcuts only in the active window, so the key waits until the main window is
    // active.
    main_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main_.get()));
    QTest::keyClick(main_.get(), Qt::Key_A, Qt::AltModifier);
    QTRY_VERIFY(window->addressBox()->hasFocus());
  }

  void layoutFollowsTheWindowAndSkipsNegativeSizes_data() {
    QTest::addColumn<QSize>("size");  // the window's inner size in pixels
    QTest::newRow("large") << QSize(900, 600);
    // At 15 twips to the pixel, 4 pixels are 60 twips, and 60 - 100 is negative. Likewise 60
    // pixels of height are 900 twips, less than the 1315 that the view leaves free.
    QTest::newRow("too narrow") << QSize(4, 600);
    QTest::newRow("too low") << QSize(900, 60);
    QTest::newRow("tiny") << QSize(2, 2);
  }

  void layoutFollowsTheWindowAndSkipsNegativeSizes() {
    QFETCH(QSize, size);
    BrowserWindow* window = openWithoutAPage();
    // The geometry before the resize is what a control must keep in a direction where its new size
    // would be negative.
    const QRect box = window->addressBox()->geometry();
    const QSize view = window->webView().size();
    window->resize(size);
    const double width = platform::pixelsToTwipsX(window->width());
    const double height = platform::pixelsToTwipsY(window->height());
    // Width and height are judged apart: the "too narrow" row keeps the old width of the view but
    // still takes the new height.
    const bool wide = width - 100 >= 0;
    const bool high = height - 1215 - 100 >= 0;
    QCOMPARE(window->addressBox()->width(),
             wide ? twipsToPixelsX(width - 100) : box.width());
    // Only sizes depend on the window. The positions stay the same in every row, even where a size
    // is skipped.
    QCOMPARE(window->addressBox()->pos(), box.topLeft());
    QCOMPARE(window->webView().width(),
             wide ? twipsToPixelsX(width - 100) : view.width());
    QCOMPARE(window->webView().height(),
             high ? twipsToPixelsY(height - 1315) : view.height());
    QCOMPARE(window->webView().pos(), platform::twipsToPixelsPoint(50, 1215));
  }

  void minimisingAndRestoringKeepsTheWindowUsable() {
    BrowserWindow* window = openWithoutAPage();
    QMdiSubWindow* sub = subWindowOf(window);
    sub->resize(600, 450);
    QTRY_VERIFY(window->height() < 450);
    const QSize view = window->webView().size();
    sub->showMinimized();
    QTRY_VERIFY(sub->isMinimized());
    // Gives layout events that follow the minimising time to arrive before the sizes are read.
    QTest::qWait(50);
    QVERIFY(window->webView().width() >= 0);
    QVERIFY(window->webView().height() >= 0);
    sub->showNormal();
    // The size must return to exactly what it was, so sizes seen while minimised may not stick.
    // The load after it shows that the window still navigates.
    QTRY_COMPARE(window->webView().size(), view);
    typeAddress(window, fixture("second.htm"));
    pressEnter(window);
    QTRY_VERIFY_WITH_TIMEOUT(idle(window), kLoadTimeoutMs);
    QCOMPARE(window->windowTitle(), QStringLiteral("Second Page"));
  }

  // The keys of every browser, sent as real key events to the window's address box and to
  // its page; the main window's menus get none.
  void browserKeysDoWhatTheirButtonsDo() {
    BrowserWindow* window = openLoaded(fixture("first.htm"), "First Page");
    QVERIFY(window);
    // A second page gives the history two entries, so that Alt+Left and then Alt+Right have
    // somewhere to go.
    typeAddress(window, fixture("second.htm"));
    pressEnter(window);
    QTRY_VERIFY_WITH_TIMEOUT(idle(window) && window->windowTitle() == "Second Page", kLoadTimeoutMs);
    // Keys go to the active window, as the user's do.
    window->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window->window()));
    QWidget* box = window->addressBox();
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Left, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QString("First Page"), kLoadTimeoutMs);
    // Each local page has an origin of its own, and so a render widget of its own: the one
    // in front now.
    QWebEngineView& view = window->webView().viewForTests();
    QWidget* page = view.focusProxy() ? view.focusProxy() : &view;
    QTest::keyClick(page, Qt::Key_Right, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QString("Second Page"), kLoadTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(idle(window), kLoadTimeoutMs);
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_F5, Qt::NoModifier},
                                         std::pair{Qt::Key_R, Qt::ControlModifier}}) {
      // The title is the same after a reload, so the signal is the evidence. A new spy for each
      // key keeps the completion of F5 from counting for Ctrl+R.
      QSignalSpy loads(&window->webView(), &browser::BrowserComponent::DownloadComplete);
      QTest::keyClick(box, key, modifiers);
      QTRY_VERIFY_WITH_TIMEOUT(loads.count() >= 1, kLoadTimeoutMs);
    }
    QTRY_VERIFY_WITH_TIMEOUT(idle(window), kLoadTimeoutMs);
    QTest::keyClick(box, Qt::Key_Home, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QString("Tagwright Home"), kLoadTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(idle(window), kLoadTimeoutMs);
    // Escape stops a slow load.
    typeAddress(window, server_.url("/slow/Slow"));
    pressEnter(window);
    // The server holds this answer back and the test never releases it, so the load is surely
    // still under way when Escape comes.
    QTRY_VERIFY_WITH_TIMEOUT(window->webView().Busy() && window->windowTitle() == kWorking,
                             kLoadTimeoutMs);
    QTest::keyClick(box, Qt::Key_Escape);
    QTRY_VERIFY(idle(window));
    QVERIFY(window->windowTitle() != kWorking);
    // And at once after Enter, before the engine has said that the load started.
    typeAddress(window, server_.url("/slow/Slower"));
    pressEnter(window);
    // Neither this check nor the one after Escape turns the event loop: Enter must set the busy
    // state and Escape must clear it within the key event itself.
    QVERIFY(window->webView().Busy());
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(!window->webView().Busy());
    QTRY_VERIFY(idle(window));
    // What a screen reader reads.
    QAccessibleInterface* address = QAccessible::queryAccessibleInterface(window->addressBox());
    QVERIFY(address);
    const auto labels = address->relations(QAccessible::Label);
    QVERIFY(!labels.isEmpty());
    // The relation leads from the box to its label, whose accessible name is the text without the
    // ampersand.
    QCOMPARE(labels.first().first->text(QAccessible::Name), QString("Address:"));
    for (const auto& [widget, expected] :
         {std::pair<QObject*, QString>{window->webView().focusProxy(), "Page"},
          std::pair<QObject*, QString>{window->toolBar(), "Browser toolbar"}}) {
      QAccessibleInterface* item = QAccessible::queryAccessibleInterface(widget);
      QVERIFY(item);
      QCOMPARE(item->text(QAccessible::Name), expected);
    }
    // Tab reaches the toolbar's buttons.
    const QWidget* back = window->toolBar()->widgetForAction(window->toolbarButton(1));
    // The policy is a set of flags, and Qt::StrongFocus for one contains Qt::TabFocus, so only
    // that bit is compared.
    QCOMPARE(back->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
  }
};

TAGWRIGHT_TEST_MAIN(BrowserWindowLayoutTest)
#include "tst_browser_window_layout.moc"
