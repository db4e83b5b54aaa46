// Browser windows on the real web engine: the caption while the first page loads, the address
// box, links, moves without history, Home and Search, and Refresh.
#include <QComboBox>
#include <QFile>
#include <QListView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolBar>
#include <QWebEngineView>

#include "platform/settings_store.h"
#include "support/browser_window_harness.h"
#include "support/test_main.h"

using namespace tagwright;
using testing::kApp;
using testing::kLoadTimeoutMs;

// Follows a browser window through its navigations on the real engine, with pages from local files
// and from the harness's server. Three things are watched side by side: the caption, the identity
// by which the window is found, and the poll that runs while a navigation of the user is under
// way. Typing changes the identity, Enter or a toolbar button starts the poll, and the caption
// takes the page's name when the load ends. Links, Back, Forward, Home and Search leave the
// identity alone. Slow addresses are answered only when a test releases them, which keeps a load
// in progress long enough to be observed.
class BrowserWindowNavigationTest : public testing::BrowserWindowHarness {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(server_.isListening()); }
  void init() { startUp(); }
  void cleanup() { tearDown(); }

  void openingShowsNoCaptionUntilTheFirstLoadEnds_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("title");
    QTest::newRow("file path") << fixture("first.htm") << "First Page";
    QTest::newRow("web page") << server_.url("/page/Fast") << "Fast";
    QTest::newRow("slow web page") << server_.url("/slow/Slow") << "Slow";
    QTest::newRow("missing file") << fixture("missing.htm") << "";
  }

  void openingShowsNoCaptionUntilTheFirstLoadEnds() {
    QFETCH(QString, address);
    QFETCH(QString, title);
    BrowserWindow* window = open(address);
    // The load is still running when open returns, so the spy is in place before the first caption
    // is set.
    QSignalSpy captions(window, &QWidget::windowTitleChanged);
    QCOMPARE(window->windowTitle(), QString());
    QCOMPARE(windows().activeChild(), window);
    QCOMPARE(window->kind(), platform::WindowKind::Browser);
    QCOMPARE(window->identity(), address);
    QCOMPARE(window->addressBox()->count(), 1);
    QCOMPARE(window->addressBox()->itemText(0), address);
    // The view is busy but the poll is not running: the first load is not tracked as a navigation
    // of the user, and so no working caption appears.
    QVERIFY(!window->busyPoll().isActive());
    QVERIFY(window->webView().Busy());

    QSignalSpy completed(&window->webView(), &browser::BrowserComponent::DownloadComplete);
    // The server holds a slow answer until this call. It comes after the checks above, which need
    // the load unfinished.
    if (address.contains("/slow/")) QVERIFY(server_.releaseSlow(QUrl(address).path()));
    QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, kLoadTimeoutMs);
    const QString name = window->webView().LocationName();
    // A row with an empty title leaves the wording to the engine and asks only for some name.
    if (!title.isEmpty()) QCOMPARE(name, title);
    QVERIFY(!name.isEmpty());
    // The whole list is compared: one caption, the final one, with neither the address nor a
    // working text before it.
    QCOMPARE(captionsSeen(captions), QStringList{name});
    QCOMPARE(subWindowOf(window)->windowTitle(), name);
    QVERIFY(!window->busyPoll().isActive());
    QCOMPARE(window->identity(), address);
  }

  void enterNavigatesAndChoosingTheEntryGoesBack() {
    const QString opening = server_.url("/page/Opening");
    BrowserWindow* window = openLoaded(opening, "Opening");
    QVERIFY(window);
    QSignalSpy captions(window, &QWidget::windowTitleChanged);
    const QString typed = server_.url("/slow/Typed");
    typeAddress(window, typed);
    QCOMPARE(window->identity(), typed);
    QVERIFY(!window->busyPoll().isActive());  // typing alone navigates nowhere
    pressEnter(window);
    // The poll starts within the Enter key event, while the caption may follow later and is waited
    // for. The unreleased answer keeps the working caption from passing unseen.
    QVERIFY(window->busyPoll().isActive());
    QTRY_COMPARE(window->windowTitle(), kWorking);
    QVERIFY(server_.releaseSlow("/slow/Typed"));
    QTRY_VERIFY_WITH_TIMEOUT(idle(window), kLoadTimeoutMs);
    QCOMPARE(window->windowTitle(), QStringLiteral("Typed"));
    QCOMPARE(captionsSeen(captions).first(), kWorking);
    QCOMPARE(captionsSeen(captions).last(), QStringLiteral("Typed"));
    // An editable combo box adds entered text to its list by default. Here the list must keep only
    // the address the window was opened with.
    QCOMPARE(window->addressBox()->count(), 1);
    QCOMPARE(window->addressBox()->itemText(0), opening);
    QCOMPARE(window->identity(), typed);
    // The window is looked up by its identity, so the opening address finds nothing once another
    // one has been typed.
    QVERIFY(windows().findBrowser(opening) == nullptr);
    QCOMPARE(windows().findBrowser(typed), window);

    // Choosing the one entry of the drop-down list puts it back in the box and goes there.
    QComboBox* box = window->addressBox();
    box->showPopup();
    QTRY_VERIFY(box->view()->isVisible());
    box->view()->setCurrentIndex(box->model()->index(0, 0));
    // Return goes to the list, not to the box, so the choice itself must start the navigation.
    QTest::keyClick(box->view(), Qt::Key_Return);
    QCOMPARE(window->identity(), opening);
    QVERIFY(window->busyPoll().isActive());
    QTRY_VERIFY_WITH_TIMEOUT(idle(window), kLoadTimeoutMs);
    QCOMPARE(window->windowTitle(), QStringLiteral("Opening"));
    QCOMPARE(window->addressBox()->count(), 1);
    QCOMPARE(windows().findBrowser(opening), window);
  }

  // The box never swaps what was typed for its list entry, not even for one that differs only
  // in letter case: one navigation, to exactly the typed text, which stays the identity.
  void enterKeepsTheTypedTextExactly() {
    const QString opening = server_.url("/page/Opening");
    BrowserWindow* window = openLoaded(opening, "Opening");
    QVERIFY(window);
    // Drops the request for the opening page, so that the list compared at the end holds only what
    // Enter caused.
    server_.requests.clear();
    const QString typed = server_.url("/page/OPENING");
    typeAddress(window, typed);
    pressEnter(window);
    QTRY_VERIFY_WITH_TIMEOUT(idle(window), kLoadTimeoutMs);
    QCOMPARE(window->windowTitle(), QStringLiteral("OPENING"));
    window->webView().setFocus();  // the box loses the focus: still nothing changes
    // Leaves time for a late swap of the text or a second request to show up before the checks.
    QTest::qWait(200);
    QCOMPARE(window->identity(), typed);
    QCOMPARE(window->addressBox()->itemText(0), opening);
    QCOMPARE(server_.requests, QStringList{"/page/OPENING"});
    QCOMPARE(windows().findBrowser(typed), window);
  }

  void followingALinkChangesOnlyTheCaption() {
    const QString path = fixture("first.htm");
    BrowserWindow* window = openLoaded(path, "First Page");
    QVERIFY(window);
    QVERIFY(clickElement(window, "next"));
    // Waits for the caption itself, since the poll does not run for a link and so cannot tell when
    // the page has arrived.
    QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QStringLiteral("Second Page"),
                              kLoadTimeoutMs);
    QVERIFY(!window->busyPoll().isActive());  // the page navigated, not the user
    QCOMPARE(window->identity(), path);
    QCOMPARE(window->addressBox()->count(), 1);
    QCOMPARE(windows().findBrowser(path), window);

    // Back through the toolbar: the caption follows, the address stays.
    click(window, "Back");
    QTRY_VERIFY_WITH_TIMEOUT(idle(window), kLoadTimeoutMs);
    QCOMPARE(window->windowTitle(), QStringLiteral("First Page"));
    click(window, "Forward");
    QTRY_VERIFY_WITH_TIMEOUT(idle(window), kLoadTimeoutMs);
    QCOMPARE(window->windowTitle(), QStringLiteral("Second Page"));
    // Neither the link nor the two moves through the history have touched the address.
    QCOMPARE(window->identity(), path);
  }

  void aMoveWithoutHistoryOnlyRefreshesTheCaption_data() {
    QTest::addColumn<QString>("key");
    QTest::newRow("Back") << "Back";
    QTest::newRow("Forward") << "Forward";
  }

  void aMoveWithoutHistoryOnlyRefreshesTheCaption() {
    QFETCH(QString, key);
    BrowserWindow* window = openLoaded(fixture("first.htm"), "First Page");
    QVERIFY(window);
    const QUrl url = window->webView().viewForTests().url();
    // The page keeps its title, so only a caption made wrong beforehand can show that the click
    // renewed it.
    window->setWindowTitle(QStringLiteral("stale"));
    QSignalSpy completed(&window->webView(), &browser::BrowserComponent::DownloadComplete);
    click(window, key.toLatin1().constData());
    // The poll starts even though there is nowhere to go, and it must end by itself with no load
    // to finish it.
    QVERIFY(window->busyPoll().isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!window->busyPoll().isActive(), kLoadTimeoutMs);
    QCOMPARE(window->windowTitle(), QStringLiteral("First Page"));
    // A load started by mistake would need some time to complete, so its signal is counted only
    // after this pause.
    QTest::qWait(300);
    QCOMPARE(completed.count(), 0);
    QCOMPARE(window->webView().viewForTests().url(), url);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
  }

  void homeAndSearchUseTheirSettings_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("title");
    QTest::newRow("Home, file") << "Home" << "HomePage" << fixture("home.htm") << "Test Home";
    // The escaped space shows up decoded in the title: "Web%20Home" in the address becomes "Web
    // Home".
    QTest::newRow("Home, web page")
        << "Home" << "HomePage" << server_.url("/page/Web%20Home") << "Web Home";
    QTest::newRow("Home, not set") << "Home" << "" << "" << "Tagwright Home";
    QTest::newRow("Search, file")
        << "Search" << "SearchPage" << fixture("search.htm") << "Test Search";
  }

  void homeAndSearchUseTheirSettings() {
    QFETCH(QString, key);
    QFETCH(QString, setting);
    QFETCH(QString, value);
    QFETCH(QString, title);
    // A row that names no setting writes nothing, which leaves the program to its own home page.
    if (!setting.isEmpty()) disk_.saveSetting(kApp, "Browser", setting, value);
    const QString opening = fixture("first.htm");
    BrowserWindow* window = openLoaded(opening, "First Page");
    QVERIFY(window);
    click(window, key.toLatin1().constData());
    QTRY_VERIFY_WITH_TIMEOUT(idle(window), kLoadTimeoutMs);
    QCOMPARE(window->windowTitle(), title);
    // Home and Search show another page, but the window is still known by the address it was
    // opened with.
    QCOMPARE(window->identity(), opening);
  }

  void refreshReloadsTheCurrentPage() {
    QTemporaryDir dir;
    const QString path = dir.filePath("page.htm");
    // The file closes when the lambda ends, so its content is on disk before the browser reads it.
    // Opening with WriteOnly truncates, so the shorter "After" leaves nothing of "Before" behind.
    auto write = [&](const QByteArray& title) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("<title>" + title + "</title>");
    };
    write("Before");
    BrowserWindow* window = openLoaded(path, "Before");
    QVERIFY(window);
    // The file changes only after the first load has ended, so the new title can come only from
    // reading it again.
    write("After");
    click(window, "Refresh");
    QTRY_VERIFY_WITH_TIMEOUT(idle(window), kLoadTimeoutMs);
    QCOMPARE(window->windowTitle(), QStringLiteral("After"));
  }
};

TAGWRIGHT_TEST_MAIN(BrowserWindowNavigationTest)
#include "tst_browser_window_navigation.moc"
