// What becomes of pages in browser windows on the real web engine: loads that are stopped, a
// renderer that dies or stops answering, pages that open windows of the program, JavaScript
// dialogs asked inside the window, downloads and malformed addresses.
#include <QDir>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <csignal>

#include "support/browser_window_harness.h"
#include "support/test_main.h"

using namespace tagwright;
using testing::kLoadTimeoutMs;
using testing::PageDialogAnswerer;

class BrowserWindowPagesTest : public testing::BrowserWindowHarness {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(server_.isListening()); }
  void init() { startUp(); }
  void cleanup() { tearDown(); }

  void stopDuringASlowLoad() {
    BrowserWindow* window = openLoaded(server_.url("/page/Fast"), "Fast");
    QVERIFY(window);
    typeAddress(window, server_.url("/slow/Slow"));
    pressEnter(window);
    QTRY_COMPARE(window->windowTitle(), kWorking);
    QTRY_VERIFY(server_.requests.contains(QStringLiteral("/slow/Slow")));
    click(window, "Stop");
    QVERIFY(!window->busyPoll().isActive());
    QVERIFY(!window->webView().Busy());
    QCOMPARE(window->windowTitle(), window->webView().LocationName());
    QVERIFY(window->windowTitle() != kWorking);
    // The slow answer comes too late: the page that was showing stays.
    QVERIFY(server_.releaseSlow("/slow/Slow"));
    QTRY_VERIFY_WITH_TIMEOUT(!server_.slowConnectionOpen(), kLoadTimeoutMs);
    QVERIFY(idle(window));
    QCOMPARE(window->webView().LocationName(), QStringLiteral("Fast"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Fast"));
  }

  void stopWhileOpening() {
    BrowserWindow* window = open(server_.url("/slow/Slow"));
    QTRY_VERIFY(server_.requests.contains(QStringLiteral("/slow/Slow")));
    click(window, "Stop");
    QVERIFY(idle(window));
    QCOMPARE(window->windowTitle(), window->webView().LocationName());
    QVERIFY(server_.releaseSlow("/slow/Slow"));
    QTRY_VERIFY_WITH_TIMEOUT(!server_.slowConnectionOpen(), kLoadTimeoutMs);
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
    BrowserWindow* window = openLoaded(server_.url("/page/Survivor"), "Survivor");
    QVERIFY(window);
    BrowserWindow* other = openLoaded(fixture("first.htm"), "First Page");
    QVERIFY(other);
    QSignalSpy died(window->webView().viewForTests().page(), &QWebEnginePage::renderProcessTerminated);
    windows().activate(window);
    if (kill) {
      const qint64 pid = window->webView().viewForTests().page()->renderProcessPid();
      QVERIFY(pid > 0);
      QCOMPARE(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    } else {
      typeAddress(window, "chrome://crash");
      pressEnter(window);
    }
    QTRY_COMPARE_WITH_TIMEOUT(died.count(), 1, kLoadTimeoutMs);
    QTRY_VERIFY(idle(window));
    QVERIFY(window->windowTitle() != kWorking);
    QCOMPARE(windows().childWindows().size(), 2);
    // The window says so before the user asks for the page again.
    QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QStringLiteral("Page stopped working"),
                              kLoadTimeoutMs);

    click(window, "Refresh");
    QTRY_VERIFY_WITH_TIMEOUT(idle(window), kLoadTimeoutMs);
    QCOMPARE(window->windowTitle(), QStringLiteral("Survivor"));
    QCOMPARE(scriptText(window, "document.querySelector('h1').textContent"),
             QStringLiteral("Survivor"));
    QCOMPARE(scriptText(other, "document.title"), QStringLiteral("First Page"));
  }

  // Refresh as the renderer dies, before the window has said so: the page comes back, and the
  // notice that would have followed does not take its place.
  void aRefreshAtTheDeathBringsThePageBack() {
    BrowserWindow* window = openLoaded(server_.url("/page/Survivor"), "Survivor");
    QVERIFY(window);
    windows().activate(window);
    QWebEnginePage* page = window->webView().viewForTests().page();
    QSignalSpy died(page, &QWebEnginePage::renderProcessTerminated);
    connect(page, &QWebEnginePage::renderProcessTerminated, window,
            [window] { click(window, "Refresh"); });
    QCOMPARE(::kill(static_cast<pid_t>(page->renderProcessPid()), SIGKILL), 0);
    QTRY_COMPARE_WITH_TIMEOUT(died.count(), 1, kLoadTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(idle(window) && window->windowTitle() == QStringLiteral("Survivor"),
                             kLoadTimeoutMs);
    QCOMPARE(scriptText(window, "document.querySelector('h1').textContent"),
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
        << fixture("first.htm") << "blank" << fixture("second.htm") << "Second Page" << true;
    QTest::newRow("window.open, file")
        << fixture("first.htm") << "open" << fixture("second.htm") << "Second Page" << true;
    // An empty window opens empty, and out of its opener's reach: the engine crashes now and
    // then on an empty window that it made for a page and the page wrote into.
    QTest::newRow("window.open, empty, by a local page")
        << fixture("first.htm") << "empty" << "about:blank" << "about:blank" << true;
    QTest::newRow("window.open, empty, by a web page")
        << server_.url("/writes") << "empty" << "about:blank" << "about:blank" << true;
    QTest::newRow("target=_blank, web")
        << server_.url("/links") << "blank" << server_.url("/page/Popup") << "Popup" << true;
  }

  void pagesOpenNewWindowsOfTheProgram() {
    QFETCH(QString, opening);
    QFETCH(QString, element);
    QFETCH(QString, address);
    QFETCH(QString, title);
    QFETCH(bool, loads);
    QStringList titles{"First Page", "Links", "Writes"};
    BrowserWindow* window = open(opening);
    QTRY_VERIFY_WITH_TIMEOUT(titles.contains(window->windowTitle()), kLoadTimeoutMs);
    const QString openerTitle = window->windowTitle();
    QVERIFY(clickElement(window, element));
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
    QTest::qWait(100);  // what the opener does with the window it asked for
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
    BrowserWindow* window = openLoaded(fixture("dialogs.htm"), "Dialogs");
    QVERIFY(window);
    PageDialogAnswerer answerer({{accept, input}});
    QVERIFY(runJavaScript(window, QStringLiteral("setTimeout(%1, 0)").arg(function)));
    QTRY_COMPARE_WITH_TIMEOUT(window->webView().LocationName(), title, kLoadTimeoutMs);
    QCOMPARE(answerer.seen, QStringList{shown});
    // Asked inside the window, in front of the page: nothing of the program was held.
    QCOMPARE(answerer.modalWhileAsked, 0);
    QCOMPARE(answerer.coveredWhileAsked, 0);
  }

  // A page that asks one question after another: from the second on the user may stop the
  // rest, which are then answered Cancel at once.
  void aPageThatKeepsAskingCanBeSilenced() {
    BrowserWindow* window = openLoaded(fixture("dialogs.htm"), "Dialogs");
    QVERIFY(window);
    PageDialogAnswerer answerer({{true, {}, true}, {true, {}, false}, {true, {}, true}});
    QVERIFY(runJavaScript(window, "setTimeout(nag, 0)"));
    QTRY_COMPARE_WITH_TIMEOUT(window->webView().LocationName(), QStringLiteral("nagged"),
                              kLoadTimeoutMs);
    QCOMPARE(answerer.seen, QStringList({"message: Again 1", "message: Again 2 [stop offered]",
                                         "message: Again 3 [stop offered]"}));
    QCOMPARE(answerer.modalWhileAsked, 0);
  }

  // While a page's question waits, nothing of the program is held: its menus work (File > New
  // makes a page), and closing the windows, as Exit does, ends the question. The engine waits
  // inside the question, so the steps run from a timer within its loop, as the user's clicks
  // would. (The engine runs nothing else until it has the answer: other browser windows wait.)
  void aWaitingQuestionLeavesTheProgramUsable() {
    QVERIFY(openLoaded(fixture("first.htm"), "First Page"));
    BrowserWindow* window = openLoaded(fixture("dialogs.htm"), "Dialogs");
    QVERIFY(window);
    QPointer<browser::InfoBar> bar(&window->webView().infoBar());
    bool modal = false, madePage = false, closed = false;
    QTimer steps;
    connect(&steps, &QTimer::timeout, this, [&] {
      if (!bar || bar->kind() != browser::InfoBar::Kind::Alert || closed) return;
      modal = modal || QApplication::activeModalWidget() != nullptr;
      if (!madePage) {
        main_->menuItem(QStringLiteral("mnuFile_cmdNew"))->trigger();
        madePage = windows().childWindows().size() == 3;
        return;
      }
      closed = windows().closeAll();
    });
    steps.start(20);
    QVERIFY(runJavaScript(window, "setTimeout(nag, 0)"));
    QTRY_VERIFY_WITH_TIMEOUT(closed, kLoadTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!bar, kLoadTimeoutMs);
    steps.stop();
    QVERIFY(!modal);
    QVERIFY(madePage);
    QVERIFY(windows().childWindows().isEmpty());
    QTest::qWait(200);  // the engine goes on from the question it was in
  }

  // Windows open for the user's clicks only, not for a page that opens them by itself.
  void aPageOpensWindowsOnlyWhenTheUserAsks() {
    BrowserWindow* window = openLoaded(fixture("dialogs.htm"), "Dialogs");
    QVERIFY(window);
    QVERIFY(runJavaScript(window, "openMany()"));
    QTRY_COMPARE_WITH_TIMEOUT(window->webView().LocationName(), QStringLiteral("asked for windows"),
                              kLoadTimeoutMs);
    QTest::qWait(300);
    QCOMPARE(windows().childWindows().size(), 1);
    QVERIFY(clickElement(window, "open"));
    QTRY_COMPARE_WITH_TIMEOUT(windows().childWindows().size(), 2, kLoadTimeoutMs);
  }

  // A page whose renderer stops answering: when the user asks something of it (a button of the
  // window, a click or a key in the page), the window offers to stop it. Stopping it (or
  // closing its window) ends its process; Refresh brings the page back.
  void aPageThatStopsAnsweringCanBeStopped_data() {
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("close");
    QTest::newRow("stopped") << "Refresh" << false;
    QTest::newRow("window closed") << "Refresh" << true;
    QTest::newRow("a click in the page") << "click" << false;
    QTest::newRow("a key in the page") << "key" << false;
  }

  void aPageThatStopsAnsweringCanBeStopped() {
    QFETCH(QString, asked);
    QFETCH(bool, close);
    BrowserWindow* window = openLoaded(fixture("dialogs.htm"), "Dialogs");
    QVERIFY(window);
    const qint64 pid = window->webView().viewForTests().page()->renderProcessPid();
    QVERIFY(pid > 0);
    QVERIFY(runJavaScript(window, "setTimeout(hang, 50)"));
    QTest::qWait(300);
    QWidget* surface = window->webView().viewForTests().focusProxy();
    QVERIFY(surface);
    if (asked == "click")
      QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    else if (asked == "key")
      QTest::keyClick(surface, Qt::Key_A);
    else
      click(window, "Refresh");
    browser::InfoBar& bar = window->webView().infoBar();
    QTRY_VERIFY_WITH_TIMEOUT(bar.kind() == browser::InfoBar::Kind::Unresponsive,
                             browser::BrowserComponent::kUnresponsiveMs + kLoadTimeoutMs);
    QCOMPARE(bar.text(), QStringLiteral("This page is not responding."));
    QCOMPARE(bar.acceptButton()->text(), QStringLiteral("Stop Page"));
    QCOMPARE(bar.rejectButton()->text(), QStringLiteral("Wait"));
    if (close) {
      QVERIFY(windows().closeWindow(window));
      // Gone, or waiting to be reaped: no longer running.
      const QString stat = QStringLiteral("/proc/%1/stat").arg(pid);
      QTRY_VERIFY_WITH_TIMEOUT(
          [&] {
            QFile file(stat);
            if (!file.open(QIODevice::ReadOnly)) return true;
            const QByteArray fields = file.readAll();
            return fields.mid(fields.lastIndexOf(')') + 2, 1) == "Z";
          }(),
          kLoadTimeoutMs);
      return;
    }
    QTest::mouseClick(bar.acceptButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QStringLiteral("Page stopped working"),
                              kLoadTimeoutMs);
    click(window, "Refresh");
    QTRY_VERIFY_WITH_TIMEOUT(idle(window) && window->windowTitle() == QStringLiteral("Dialogs"),
                             kLoadTimeoutMs);
    QCOMPARE(bar.kind(), browser::InfoBar::Kind::None);
  }

  // A page whose questions were stopped but which keeps asking (an alert() loop) is held on
  // the offer to stop it, rather than answered at once again and again.
  void aSilencedPageThatKeepsAskingCanBeStopped() {
    BrowserWindow* window = openLoaded(fixture("dialogs.htm"), "Dialogs");
    QVERIFY(window);
    PageDialogAnswerer answerer({{true, {}, false}, {true, {}, true}});
    // The offer waits inside the engine's call, as the questions do: answered from a timer
    // within its loop, as the user's click would be.
    browser::InfoBar& bar = window->webView().infoBar();
    QString offered;
    QTimer stopper;
    connect(&stopper, &QTimer::timeout, this, [&] {
      if (bar.kind() != browser::InfoBar::Kind::Unresponsive || !offered.isEmpty()) return;
      offered = bar.text() + " / " + bar.acceptButton()->text();
      QTest::mouseClick(bar.acceptButton(), Qt::LeftButton);
    });
    stopper.start(20);
    QVERIFY(runJavaScript(window, "setTimeout(nagForever, 0)"));
    QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QStringLiteral("Page stopped working"),
                              kLoadTimeoutMs);
    QCOMPARE(offered, QStringLiteral("This page is not responding. / Stop Page"));
    QCOMPARE(answerer.seen, QStringList({"message: Again", "message: Again [stop offered]"}));
  }

  // An address that names a scheme but does not parse is said to be malformed, in the
  // window, and nothing is looked up or loaded.
  void aMalformedAddressIsShownAsSuch_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("unclosed bracket") << "http://[::1";
    QTest::newRow("port too large") << "http://127.0.0.1:99999/";
  }

  void aMalformedAddressIsShownAsSuch() {
    QFETCH(QString, address);
    BrowserWindow* window = openLoaded(fixture("first.htm"), "First Page");
    QVERIFY(window);
    typeAddress(window, address);
    pressEnter(window);
    browser::InfoBar& bar = window->webView().infoBar();
    QTRY_COMPARE_WITH_TIMEOUT(bar.kind(), browser::InfoBar::Kind::Notice, kLoadTimeoutMs);
    QCOMPARE(bar.text(), QStringLiteral("The address \"%1\" is not valid.").arg(address));
    QTRY_VERIFY_WITH_TIMEOUT(idle(window), kLoadTimeoutMs);
    QCOMPARE(window->windowTitle(), QStringLiteral("First Page"));
    QVERIFY(window->webView().Shows(fixture("first.htm")));
  }

  void downloadsAreRefusedInTheWindow() {
    QTemporaryDir downloads;
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    const QString previous = profile->downloadPath();
    profile->setDownloadPath(downloads.path());
    BrowserWindow* window = openLoaded(server_.url("/links"), "Links");
    QVERIFY(window);
    QSignalSpy asked(profile, &QWebEngineProfile::downloadRequested);
    browser::InfoBar& bar = window->webView().infoBar();
    QVERIFY(clickElement(window, "download"));
    QTRY_COMPARE_WITH_TIMEOUT(asked.count(), 1, kLoadTimeoutMs);
    // Said in the window, once for each attempt.
    QTRY_COMPARE_WITH_TIMEOUT(bar.kind(), browser::InfoBar::Kind::Notice, kLoadTimeoutMs);
    QCOMPARE(bar.text(), QStringLiteral("Downloads are not supported"));
    QTest::mouseClick(bar.rejectButton(), Qt::LeftButton);
    QCOMPARE(bar.kind(), browser::InfoBar::Kind::None);
    typeAddress(window, server_.url("/attachment"));
    pressEnter(window);
    QTRY_COMPARE_WITH_TIMEOUT(asked.count(), 2, kLoadTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(bar.kind(), browser::InfoBar::Kind::Notice, kLoadTimeoutMs);
    QCOMPARE(bar.text(), QStringLiteral("Downloads are not supported"));
    QTRY_VERIFY_WITH_TIMEOUT(idle(window), kLoadTimeoutMs);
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
