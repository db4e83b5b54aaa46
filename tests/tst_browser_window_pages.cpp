// What becomes of pages in browser windows on the real web engine: loads that are stopped, a
// renderer that dies, pages that open windows of the program, JavaScript dialogs and downloads.
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <csignal>

#include "support/browser_window_harness.h"
#include "support/test_main.h"

using namespace tagwright;
using testing::kLoadTimeoutMs;
using testing::PageDialogAnswerer;

class BrowserWindowPagesTest : public testing::BrowserWindowHarness {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(server_.IsListening()); }
  void init() { StartUp(); }
  void cleanup() { TearDown(); }

  void stopDuringASlowLoad() {
    BrowserWindow* window = OpenLoaded(server_.Url("/page/Fast"), "Fast");
    TypeAddress(window, server_.Url("/slow/Slow"));
    PressEnter(window);
    QTRY_COMPARE(window->windowTitle(), kWorking);
    QTRY_VERIFY(server_.requests.contains(QStringLiteral("/slow/Slow")));
    Click(window, "Stop");
    QVERIFY(!window->busyPoll().isActive());
    QVERIFY(!window->webView().Busy());
    QCOMPARE(window->windowTitle(), window->webView().LocationName());
    QVERIFY(window->windowTitle() != kWorking);
    // The slow answer comes too late: the page that was showing stays.
    QTest::qWait(testing::LocalHttpServer::kSlowDelayMs + 500);
    QVERIFY(Idle(window));
    QCOMPARE(window->webView().LocationName(), QStringLiteral("Fast"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Fast"));
  }

  void stopWhileOpening() {
    BrowserWindow* window = Open(server_.Url("/slow/Slow"));
    QTRY_VERIFY(server_.requests.contains(QStringLiteral("/slow/Slow")));
    Click(window, "Stop");
    QVERIFY(Idle(window));
    QCOMPARE(window->windowTitle(), window->webView().LocationName());
    QTest::qWait(testing::LocalHttpServer::kSlowDelayMs + 500);
    QVERIFY(window->windowTitle() != QStringLiteral("Slow"));
    QVERIFY(window->windowTitle() != kWorking);
  }

  // The renderer dies under the page: the program carries on and Refresh brings it back.
  void aDeadRendererLeavesTheProgramRunning_data() {
    QTest::addColumn<bool>("kill");
    QTest::newRow("killed") << true;
    QTest::newRow("crashed") << false;
  }

  void aDeadRendererLeavesTheProgramRunning() {
    QFETCH(bool, kill);
    BrowserWindow* window = OpenLoaded(server_.Url("/page/Survivor"), "Survivor");
    BrowserWindow* other = OpenLoaded(Fixture("first.htm"), "First Page");
    QSignalSpy died(window->webView().page(), &QWebEnginePage::renderProcessTerminated);
    windows().activate(window);
    if (kill) {
      const qint64 pid = window->webView().page()->renderProcessPid();
      QVERIFY(pid > 0);
      QCOMPARE(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    } else {
      TypeAddress(window, "chrome://crash");
      PressEnter(window);
    }
    QTRY_COMPARE_WITH_TIMEOUT(died.count(), 1, kLoadTimeoutMs);
    QTRY_VERIFY(Idle(window));
    QVERIFY(window->windowTitle() != kWorking);
    QCOMPARE(windows().childWindows().size(), 2);
    // The window says so before the user asks for the page again.
    QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QStringLiteral("Page stopped working"),
                              kLoadTimeoutMs);

    Click(window, "Refresh");
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), kLoadTimeoutMs);
    QCOMPARE(window->windowTitle(), QStringLiteral("Survivor"));
    QCOMPARE(RunJavaScript(window, "document.querySelector('h1').textContent").toString(),
             QStringLiteral("Survivor"));
    QCOMPARE(RunJavaScript(other, "document.title").toString(), QStringLiteral("First Page"));
  }

  // Refresh as the renderer dies, before the window has said so: the page comes back, and the
  // notice that would have followed does not take its place.
  void aRefreshAtTheDeathBringsThePageBack() {
    BrowserWindow* window = OpenLoaded(server_.Url("/page/Survivor"), "Survivor");
    windows().activate(window);
    QWebEnginePage* page = window->webView().page();
    QSignalSpy died(page, &QWebEnginePage::renderProcessTerminated);
    connect(page, &QWebEnginePage::renderProcessTerminated, window,
            [window] { Click(window, "Refresh"); });
    QCOMPARE(::kill(static_cast<pid_t>(page->renderProcessPid()), SIGKILL), 0);
    QTRY_COMPARE_WITH_TIMEOUT(died.count(), 1, kLoadTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window) && window->windowTitle() == QStringLiteral("Survivor"),
                             kLoadTimeoutMs);
    QCOMPARE(RunJavaScript(window, "document.querySelector('h1').textContent").toString(),
             QStringLiteral("Survivor"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Survivor"));
  }

  void pagesOpenNewWindowsOfTheProgram_data() {
    QTest::addColumn<QString>("opening");
    QTest::addColumn<QString>("element");  // clicked in the opening page
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("loads");
    QTest::newRow("target=_blank, file")
        << Fixture("first.htm") << "blank" << Fixture("second.htm") << "Second Page" << true;
    QTest::newRow("window.open, file")
        << Fixture("first.htm") << "open" << Fixture("second.htm") << "Second Page" << true;
    // The engine reports no address for an empty window, but its own "blocked" marker.
    QTest::newRow("window.open, empty, written by the opener")
        << Fixture("first.htm") << "empty" << "about:blank#blocked" << "Written" << false;
    QTest::newRow("target=_blank, web")
        << server_.Url("/links") << "blank" << server_.Url("/page/Popup") << "Popup" << true;
  }

  void pagesOpenNewWindowsOfTheProgram() {
    QFETCH(QString, opening);
    QFETCH(QString, element);
    QFETCH(QString, address);
    QFETCH(QString, title);
    QFETCH(bool, loads);
    QStringList titles{"First Page", "Links"};
    BrowserWindow* window = Open(opening);
    QTRY_VERIFY_WITH_TIMEOUT(titles.contains(window->windowTitle()), kLoadTimeoutMs);
    const QString openerTitle = window->windowTitle();
    ClickElement(window, element);
    QTRY_COMPARE_WITH_TIMEOUT(windows().childWindows().size(), 2, kLoadTimeoutMs);
    auto* popup = dynamic_cast<BrowserWindow*>(windows().childWindows().at(1));
    QVERIFY(popup != nullptr);
    QCOMPARE(windows().activeChild(), popup);
    QCOMPARE(popup->identity(), address);
    QCOMPARE(popup->addressBox()->count(), 1);
    QCOMPARE(popup->addressBox()->itemText(0), address);
    QTRY_COMPARE_WITH_TIMEOUT(popup->webView().LocationName(), title, kLoadTimeoutMs);
    // A page written by its opener loads nothing, so nothing sets the caption.
    QTRY_COMPARE_WITH_TIMEOUT(popup->windowTitle(), loads ? title : QString(), kLoadTimeoutMs);
    QCOMPARE(windows().findBrowser(address), popup);
    QCOMPARE(window->windowTitle(), openerTitle);
    QCOMPARE(window->identity(), opening);
  }

  void javaScriptDialogsWork_data() {
    QTest::addColumn<QString>("function");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("title");
    QTest::newRow("alert") << "askAlert" << true << "" << "message: Hello from the page"
                           << "alert closed";
    QTest::newRow("confirm, OK") << "askConfirm" << true << "" << "message: Continue?"
                                 << "confirm true";
    QTest::newRow("confirm, Cancel") << "askConfirm" << false << "" << "message: Continue?"
                                     << "confirm false";
    QTest::newRow("prompt, answered") << "askPrompt" << true << "Ada" << "input: Your name?"
                                      << "prompt Ada";
    QTest::newRow("prompt, cancelled") << "askPrompt" << false << "" << "input: Your name?"
                                       << "prompt null";
  }

  void javaScriptDialogsWork() {
    QFETCH(QString, function);
    QFETCH(bool, accept);
    QFETCH(QString, input);
    QFETCH(QString, shown);
    QFETCH(QString, title);
    BrowserWindow* window = OpenLoaded(Fixture("dialogs.htm"), "Dialogs");
    PageDialogAnswerer answerer({{accept, input}});
    RunJavaScript(window, QStringLiteral("setTimeout(%1, 0)").arg(function));
    QTRY_COMPARE_WITH_TIMEOUT(window->webView().LocationName(), title, kLoadTimeoutMs);
    QCOMPARE(answerer.seen, QStringList{shown});
  }

  void downloadsAreRefusedQuietly() {
    QTemporaryDir downloads;
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    const QString previous = profile->downloadPath();
    profile->setDownloadPath(downloads.path());
    BrowserWindow* window = OpenLoaded(server_.Url("/links"), "Links");
    QSignalSpy asked(profile, &QWebEngineProfile::downloadRequested);
    ClickElement(window, "download");
    QTRY_COMPARE_WITH_TIMEOUT(asked.count(), 1, kLoadTimeoutMs);
    TypeAddress(window, server_.Url("/attachment"));
    PressEnter(window);
    QTRY_COMPARE_WITH_TIMEOUT(asked.count(), 2, kLoadTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), kLoadTimeoutMs);
    QTest::qWait(300);
    profile->setDownloadPath(previous);
    QVERIFY(QDir(downloads.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(window->windowTitle(), QStringLiteral("Links"));
    QCOMPARE(window->webView().LocationName(), QStringLiteral("Links"));
  }
};

TAGWRIGHT_TEST_MAIN(BrowserWindowPagesTest)
#include "tst_browser_window_pages.moc"
