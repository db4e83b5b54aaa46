// The registry of child windows over a real QMdiArea.
#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/child_windows.h"
#include "support/test_child_window.h"
#include "support/test_main.h"

using namespace tagwright;
using platform::WindowKind;
using testing::TestChildWindow;

class ChildWindowsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QMdiArea> area_;
  // Declared after area_, whose pointer it is given, so it is destroyed first even where cleanup()
  // has not run.
  std::unique_ptr<app::MdiChildWindows> children_;

  // The tests never delete the returned window. After a close, the pointer stays good only until
  // the event loop runs.
  TestChildWindow* openWindow(WindowKind kind, const QString& identity) {
    auto* window = new TestChildWindow(kind, identity);
    children_->add(window);
    return window;
  }

 private slots:
  void init() {
    area_ = std::make_unique<QMdiArea>();
    area_->resize(800, 600);
    area_->show();
    QVERIFY(QTest::qWaitForWindowExposed(area_.get()));
    children_ = std::make_unique<app::MdiChildWindows>(area_.get());
  }

  // The registry goes before the area it was built on; keep this order.
  void cleanup() {
    children_.reset();
    area_.reset();
  }

  void nothingOpenFindsNothing() {
    QVERIFY(children_->childWindows().isEmpty());
    QVERIFY(children_->activeChild() == nullptr);
    QVERIFY(children_->findEditor("Web Page 1") == nullptr);
    QVERIFY(children_->findBrowser("") == nullptr);
    // With nothing open there is nothing to refuse, so closing all counts as success.
    QVERIFY(children_->closeAll());
  }

  void findComparesIdentityExactly_data() {
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("found");
    QTest::newRow("same text") << "/home/ann/Site/index.htm" << true;
    QTest::newRow("other letter case") << "/home/ann/site/index.htm" << false;
    QTest::newRow("trailing blank") << "/home/ann/Site/index.htm " << false;
    QTest::newRow("doubled separator") << "/home/ann//Site/index.htm" << false;
    QTest::newRow("dot segment") << "/home/ann/./Site/index.htm" << false;
    QTest::newRow("empty") << "" << false;
  }

  // An editor and a browser share one identity, so each row also shows that a search does not
  // return the window of the other kind.
  void findComparesIdentityExactly() {
    QFETCH(QString, asked);
    QFETCH(bool, found);
    TestChildWindow* editor = openWindow(WindowKind::Editor, "/home/ann/Site/index.htm");
    TestChildWindow* browser = openWindow(WindowKind::Browser, "/home/ann/Site/index.htm");
    QCOMPARE(children_->findEditor(asked), found ? editor : nullptr);
    QCOMPARE(children_->findBrowser(asked), found ? browser : nullptr);
  }

  void findLooksAtKindAndTakesTheFirstOpened() {
    openWindow(WindowKind::Editor, "Web Page 1");
    TestChildWindow* firstBrowser = openWindow(WindowKind::Browser, "/srv/a.htm");
    TestChildWindow* secondBrowser = openWindow(WindowKind::Browser, "/srv/a.htm");
    QVERIFY(children_->findBrowser("Web Page 1") == nullptr);
    QVERIFY(children_->findEditor("/srv/a.htm") == nullptr);
    // The later window is active; the search still goes by opening order.
    QCOMPARE(children_->activeChild(), secondBrowser);
    QCOMPARE(children_->findBrowser("/srv/a.htm"), firstBrowser);
    // A browser is found by the text its address box holds now.
    firstBrowser->setWindowTitle("http://127.0.0.1/typed");
    // The first browser no longer matches its old address, so the search passes over it to the
    // second one.
    QCOMPARE(children_->findBrowser("/srv/a.htm"), secondBrowser);
    QCOMPARE(children_->findBrowser("http://127.0.0.1/typed"), firstBrowser);
  }

  void activeChildFollowsActivationAndClosing() {
    TestChildWindow* a = openWindow(WindowKind::Editor, "Web Page 1");
    QCOMPARE(children_->activeChild(), a);
    TestChildWindow* b = openWindow(WindowKind::Browser, "/srv/b.htm");
    QCOMPARE(children_->activeChild(), b);
    children_->activate(a);
    QCOMPARE(children_->activeChild(), a);
    // Opening order does not change with activation.
    QCOMPARE(children_->childWindows(), QList<platform::ChildWindow*>({a, b}));
    // The active window is closed here, so activity has to pass to b, the only one left.
    QVERIFY(children_->closeWindow(a));
    QCOMPARE(children_->activeChild(), b);
    QCOMPARE(children_->childWindows(), QList<platform::ChildWindow*>({b}));
    QVERIFY(children_->closeWindow(b));
    QVERIFY(children_->activeChild() == nullptr);
    // Minimised windows come back when activated.
    TestChildWindow* c = openWindow(WindowKind::Editor, "Web Page 2");
    // The minimised state belongs to the frame in the area, not to the child itself, hence
    // subWindowOf().
    children_->subWindowOf(c)->showMinimized();
    children_->activate(c);
    QVERIFY(!children_->subWindowOf(c)->isMinimized());
  }

  void closeCanBeRefused() {
    TestChildWindow* a = openWindow(WindowKind::Editor, "Web Page 1");
    a->refuseClose = true;
    QVERIFY(!children_->closeWindow(a));
    QCOMPARE(children_->childWindows(), QList<platform::ChildWindow*>({a}));
    // A refusal must leave the frame on screen as well as the entry in the registry.
    QVERIFY(children_->subWindowOf(a)->isVisible());
    a->refuseClose = false;
    // Nothing may run the event loop between this close and the second attempt below, which still
    // passes the pointer a.
    QVERIFY(children_->closeWindow(a));
    QVERIFY(children_->childWindows().isEmpty());
    // A window already gone cannot be closed again.
    QVERIFY(!children_->closeWindow(a));
  }

  // Closing goes in opening order: a closes, b refuses, and c is never asked, so its request count
  // stays 0. The refusal does not bring a back.
  void closeAllStopsAtTheFirstRefusal() {
    TestChildWindow* a = openWindow(WindowKind::Editor, "Web Page 1");
    TestChildWindow* b = openWindow(WindowKind::Editor, "Web Page 2");
    TestChildWindow* c = openWindow(WindowKind::Editor, "Web Page 3");
    b->refuseClose = true;
    QVERIFY(!children_->closeAll());
    QCOMPARE(children_->childWindows(), QList<platform::ChildWindow*>({b, c}));
    QCOMPARE(c->closeRequests, 0);
    Q_UNUSED(a);
    b->refuseClose = false;
    QVERIFY(children_->closeAll());
    QVERIFY(children_->childWindows().isEmpty());
    // Closed windows are deleted once the event loop runs.
    QPointer<TestChildWindow> gone(c);
    // QTRY_VERIFY processes events while it waits, which lets the deferred deletion happen and
    // clears the QPointer. A plain QVERIFY would check too early.
    QTRY_VERIFY(gone.isNull());
  }

  // Builds its window by hand instead of through openWindow(), because the icon has to be set
  // before the window is added.
  void theFrameShowsTheWindowsOwnIcon() {
    auto* window = new TestChildWindow(WindowKind::Editor, "Web Page 1");
    window->setWindowIcon(QIcon(":/icons/editor.svg"));
    children_->add(window);
    // QIcon has no equality operator, so both icons are rendered at 16 by 16 and compared as
    // images.
    QCOMPARE(children_->subWindowOf(window)->windowIcon().pixmap(16, 16).toImage(),
             QIcon(":/icons/editor.svg").pixmap(16, 16).toImage());
  }

  void closingFromTheWindowsOwnCloseBoxLeavesTheRegistry() {
    TestChildWindow* a = openWindow(WindowKind::Browser, "/srv/a.htm");
    // Closes the frame directly, bypassing closeWindow(), so the registry has to notice the
    // closing by itself.
    QVERIFY(children_->subWindowOf(a)->close());
    QVERIFY(children_->childWindows().isEmpty());
    QVERIFY(children_->findBrowser("/srv/a.htm") == nullptr);
  }
};

TAGWRIGHT_TEST_MAIN(ChildWindowsTest)
#include "tst_child_windows.moc"
