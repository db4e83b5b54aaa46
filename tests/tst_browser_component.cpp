// The browser component on the real web engine: what an address means, when it is busy,
// which loads it reports, its history, and its home and search pages.
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <csignal>

#include <memory>

#include "browser/browser_component.h"
#include "support/browser_test_server.h"
#include "support/event_loop_wait.h"
#include "support/fixtures.h"
#include "platform/settings_store.h"
#include "platform/twips.h"
#include "support/settings_stores.h"
#include "support/test_main.h"

using namespace tagwright;
using browser::BrowserComponent;

using testing::kApp;
using testing::kLoadTimeoutMs;

namespace {

// Shortens the shared helper to the folder that holds this test's pages.
QString fixture(const QString& name) { return testing::fixture(QStringLiteral("browser"), name); }

}  // namespace

// Each test starts with cleared settings and an empty request list, and makes its own component
// through View. Real pages come from files or from the one local server, so the loads run through
// the engine.
class BrowserComponentTest : public QObject {
  Q_OBJECT

  platform::IniSettingsStore disk_;
  // Passes calls on to disk_ and notes them in a log, such as "get Browser/HomePage". Tests write
  // their settings straight to disk_, so the log shows what the component itself asked for.
  std::unique_ptr<testing::RecordingSettingsStore> settings_;
  // Declared after settings_, which it is given by reference, so it is destroyed first.
  std::unique_ptr<BrowserComponent> view_;
  // Runs for the whole test program. It holds back its /slow/ pages until releaseSlow, which lets
  // a test look at a load that is still under way.
  testing::LocalHttpServer server_;

  // Makes a new component in place of the last one, with no page loaded, and shows it. The
  // reference is good until cleanup.
  BrowserComponent& View() {
    view_ = std::make_unique<BrowserComponent>(*settings_);
    view_->resize(400, 300);
    view_->show();
    return *view_;
  }

  // Navigates and waits for the load to end; the number of loads reported on the way.
  static int Load(BrowserComponent& view, const QString& address) {
    // Listens before the request, so that a report made during Navigate is counted too.
    QSignalSpy completed(&view, &BrowserComponent::DownloadComplete);
    // The negative results, -1 for a refused address and -2 for a load that did not end in time,
    // can match no expected count.
    if (!view.Navigate(address)) return -1;
    if (!testing::waitUntil([&] { return !view.Busy(); }, kLoadTimeoutMs)) return -2;
    return static_cast<int>(completed.count());
  }

 private slots:
  void initTestCase() { QVERIFY(server_.isListening()); }

  void init() {
    testing::clearIniSettings(kApp);
    server_.requests.clear();
    // Replaces the store of the test before. That is possible because cleanup has already deleted
    // the component that was using it.
    settings_ = std::make_unique<testing::RecordingSettingsStore>(disk_);
  }

  void cleanup() { view_.reset(); }

  void addressMeaning_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("url");  // fully encoded; empty when nothing can be loaded

    QTest::newRow("full path") << "/tmp/site/index.htm" << "file:///tmp/site/index.htm";
    // In a path, '#' and '?' are parts of the file name and must be encoded; left as they are,
    // they would start a fragment and a query.
    QTest::newRow("path with space, hash and question mark")
        << "/tmp/My Site/a#b?.htm" << "file:///tmp/My%20Site/a%23b%3F.htm";
    // A file name may end in a space, so that one is kept as %20, while the leading space in the
    // next row is dropped.
    QTest::newRow("path ending in a space") << "/tmp/page.htm " << "file:///tmp/page.htm%20";
    QTest::newRow("typed path with a leading space") << " /tmp/page.htm" << "file:///tmp/page.htm";
    QTest::newRow("file URL") << "file:///tmp/page.htm" << "file:///tmp/page.htm";
    // Without a scheme, something that looks like a host is taken as an http address.
    QTest::newRow("bare host") << "example.com" << "http://example.com";
    QTest::newRow("host, port and path") << "127.0.0.1:8080/a" << "http://127.0.0.1:8080/a";
    // A space in the path can be encoded. One in the host cannot, and the row further down expects
    // that address to be refused.
    QTest::newRow("web address with a space")
        << "https://example.com/a b" << "https://example.com/a%20b";
    QTest::newRow("built-in page") << "qrc:/pages/home.html" << "qrc:/pages/home.html";
    QTest::newRow("about page") << "about:blank" << "about:blank";
    QTest::newRow("empty") << "" << "";
    // Has a space and no scheme, so it is neither a host nor an address.
    QTest::newRow("words") << "hello world" << "";
    // Malformed web addresses are not guessed into a lookup of a host called "http".
    QTest::newRow("unclosed bracket") << "http://[::1" << "";
    // Ports end at 65535.
    QTest::newRow("port too large") << "http://127.0.0.1:99999/" << "";
    QTest::newRow("space in the host") << "http://exa mple.com" << "";
    // The well-formed partner of the unclosed bracket: the brackets and the port stay as typed.
    QTest::newRow("IPv6 with port") << "http://[::1]:8080/" << "http://[::1]:8080/";
  }

  void addressMeaning() {
    QFETCH(QString, address);
    QFETCH(QString, url);
    const QUrl result = browser::urlFromAddress(address);
    if (url.isEmpty()) {
      // Both an invalid URL and an empty one count as nothing to load.
      QVERIFY2(!result.isValid() || result.isEmpty(), qPrintable(result.toString()));
    } else {
      // Compared fully encoded, because the default text form shows some encoded characters
      // decoded and would hide the difference between a space and %20.
      QCOMPARE(result.toString(QUrl::FullyEncoded), url);
    }
  }

  void addressOfAReportedUrl_data() {
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("address");
    // The '#' belongs to the file name here. The address shows it plainly, and reading that
    // address must not turn it into a fragment.
    QTest::newRow("local file") << QUrl::fromLocalFile("/tmp/My Site/a#b.htm")
                                << "/tmp/My Site/a#b.htm";
    // The address shows %20 as a space but keeps the query.
    QTest::newRow("web page") << QUrl("http://127.0.0.1:8080/a%20b?q=1")
                              << "http://127.0.0.1:8080/a b?q=1";
    QTest::newRow("built-in page") << QUrl("qrc:/pages/home.html") << "qrc:/pages/home.html";
  }

  void addressOfAReportedUrl() {
    QFETCH(QUrl, url);
    QFETCH(QString, address);
    QCOMPARE(browser::addressFromUrl(url), address);
    // Typed back into the box, it leads to the same place.
    QCOMPARE(browser::urlFromAddress(address), url);
  }

  // Busy from the request on, so that a poll right after Navigate already sees the load.
  void busyFromRequestToEnd_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("title");
    QTest::newRow("file") << fixture("first.htm") << "First Page";
    // The server's address can be used in a data function, since initTestCase has run by then and
    // the server is listening.
    QTest::newRow("web page") << server_.url("/page/Fast") << "Fast";
    QTest::newRow("slow web page") << server_.url("/slow/Slow") << "Slow";
    // No title is expected, but the failed load must still end, be reported once and leave some
    // name to show.
    QTest::newRow("missing file") << fixture("missing.htm") << QString();
  }

  void busyFromRequestToEnd() {
    QFETCH(QString, address);
    QFETCH(QString, title);
    BrowserComponent& view = View();
    QVERIFY(!view.Busy());
    QSignalSpy completed(&view, &BrowserComponent::DownloadComplete);
    QVERIFY(view.Navigate(address));
    // No events are processed between Navigate and this check, so the component must set the state
    // itself and not wait for the engine to say that it started.
    QVERIFY(view.Busy());
    // The slow page is let go only after the busy state was seen; until then the load cannot
    // finish.
    if (address.contains("/slow/")) QVERIFY(server_.releaseSlow(QUrl(address).path()));
    QTRY_VERIFY_WITH_TIMEOUT(!view.Busy(), kLoadTimeoutMs);
    QCOMPARE(completed.count(), 1);
    if (!title.isEmpty()) QCOMPARE(view.LocationName(), title);
    // Whatever the page, it has a name to show.
    QVERIFY(!view.LocationName().isEmpty());
  }

  void nothingToLoadIsRefused() {
    BrowserComponent& view = View();
    QSignalSpy completed(&view, &BrowserComponent::DownloadComplete);
    QVERIFY(!view.Navigate(QString()));
    QVERIFY(!view.Navigate(QStringLiteral("hello world")));
    QVERIFY(!view.Refresh());  // no page yet
    QVERIFY(!view.Busy());
    // Gives a report that comes late, through the event loop, time to arrive before the count is
    // checked.
    QTest::qWait(200);
    QCOMPARE(completed.count(), 0);
    QVERIFY(view.viewForTests().url().isEmpty());
  }

  // A move inside the same page loads nothing: the component must not stay busy.
  void sameDocumentMoveFallsIdle() {
    BrowserComponent& view = View();
    QCOMPARE(Load(view, server_.url("/links")), 1);
    // Differs from the loaded address in the fragment alone, so the engine just moves within the
    // page.
    QVERIFY(view.Navigate(server_.url("/links#end")));
    QVERIFY(view.Busy());
    QTRY_VERIFY_WITH_TIMEOUT(!view.Busy(), kLoadTimeoutMs);
    // Shows that the move really took place and that the component did not simply drop the
    // request.
    QCOMPARE(view.viewForTests().url().fragment(), QStringLiteral("end"));
    QCOMPARE(view.LocationName(), QStringLiteral("Links"));
  }

  void pagesWithoutTitleHaveAName_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");
    QTest::newRow("file") << fixture("notitle.htm") << "notitle.htm";
    QTest::newRow("web page") << server_.url("/notitle")
                              << server_.url("/notitle").mid(QStringLiteral("http://").size());
  }

  void pagesWithoutTitleHaveAName() {
    QFETCH(QString, address);
    QFETCH(QString, name);
    BrowserComponent& view = View();
    QCOMPARE(Load(view, address), 1);
    // The name may settle a little after the load has ended, hence the retry.
    QTRY_COMPARE(view.LocationName(), name);
  }

  void history() {
    BrowserComponent& view = View();
    QVERIFY(!view.GoBack());
    QVERIFY(!view.GoForward());
    QVERIFY(!view.Busy());
    QCOMPARE(Load(view, fixture("first.htm")), 1);
    // One page makes no history: there is nothing before it to go back to.
    QVERIFY(!view.GoBack());
    QCOMPARE(Load(view, fixture("second.htm")), 1);

    // Made after the two first loads, so the final count of 2 stands for one step back and one
    // forward.
    QSignalSpy completed(&view, &BrowserComponent::DownloadComplete);
    QVERIFY(view.GoBack());
    QVERIFY(view.Busy());
    QTRY_VERIFY_WITH_TIMEOUT(!view.Busy(), kLoadTimeoutMs);
    QCOMPARE(view.LocationName(), QStringLiteral("First Page"));
    QVERIFY(view.GoForward());
    QTRY_VERIFY_WITH_TIMEOUT(!view.Busy(), kLoadTimeoutMs);
    QCOMPARE(view.LocationName(), QStringLiteral("Second Page"));
    QVERIFY(!view.GoForward());
    QCOMPARE(completed.count(), 2);
  }

  void stopCancelsASlowLoad() {
    BrowserComponent& view = View();
    // Gives the component a page to fall back on; its title must still be there after the stop.
    QCOMPARE(Load(view, server_.url("/page/Fast")), 1);
    QSignalSpy completed(&view, &BrowserComponent::DownloadComplete);
    // Cleared so that the wait below sees this request and nothing from earlier.
    server_.requests.clear();
    QVERIFY(view.Navigate(server_.url("/slow/Slow")));
    // Once the server has the request, the engine has truly begun the load. The next test covers a
    // stop before that point.
    QTRY_VERIFY(server_.requests.contains(QStringLiteral("/slow/Slow")));
    view.Stop();
    // Idle at once, without waiting for the engine to confirm the stop.
    QVERIFY(!view.Busy());
    QTRY_COMPARE(completed.count(), 1);  // the stopped load is reported too
    // The answer comes after all, too late.
    QVERIFY(server_.releaseSlow("/slow/Slow"));
    // Waits until the late answer is dealt with; checked sooner, the next lines could pass just
    // because it had not come yet.
    QTRY_VERIFY_WITH_TIMEOUT(!server_.slowConnectionOpen(), kLoadTimeoutMs);
    QVERIFY(!view.Busy());
    QCOMPARE(view.LocationName(), QStringLiteral("Fast"));
  }

  // Home and Search go where the settings say, and read them afresh each time.
  // Stopped before the engine started it: still reported, once.
  void stopRightAfterTheRequest() {
    BrowserComponent& view = View();
    QCOMPARE(Load(view, server_.url("/page/Fast")), 1);
    QSignalSpy completed(&view, &BrowserComponent::DownloadComplete);
    QVERIFY(view.Navigate(server_.url("/slow/Never")));
    // Follows Navigate with no events processed in between.
    view.Stop();
    QVERIFY(!view.Busy());
    // Checked without waiting: the report is made inside Stop.
    QCOMPARE(completed.count(), 1);
    QVERIFY(!view.Busy());
    QCOMPARE(view.LocationName(), QStringLiteral("Fast"));
    // Whatever the stopped load still had to say would come before the next load's end.
    QCOMPARE(Load(view, server_.url("/page/After")), 1);
    // One for the stopped load and one for the page after it. A late second report for the stopped
    // load would make it 3.
    QCOMPARE(completed.count(), 2);
  }

  void homeAndSearchPages() {
    BrowserComponent& view = View();
    // Saved after the component was made, so values read once at its creation would miss them.
    disk_.saveSetting(kApp, "Browser", "HomePage", fixture("home.htm"));
    disk_.saveSetting(kApp, "Browser", "SearchPage", server_.url("/page/Search"));
    QVERIFY(view.GoHome());
    QTRY_VERIFY_WITH_TIMEOUT(!view.Busy(), kLoadTimeoutMs);
    QCOMPARE(view.LocationName(), QStringLiteral("Test Home"));
    QVERIFY(view.GoSearch());
    QTRY_VERIFY_WITH_TIMEOUT(!view.Busy(), kLoadTimeoutMs);
    QCOMPARE(view.LocationName(), QStringLiteral("Search"));
    // Shows that the pages came from the settings store under these names.
    QVERIFY(settings_->log.contains(QStringLiteral("get Browser/HomePage")));
    QVERIFY(settings_->log.contains(QStringLiteral("get Browser/SearchPage")));

    // Changed while the same component lives on, so a value remembered from the first GoHome would
    // lead back to "Test Home".
    disk_.saveSetting(kApp, "Browser", "HomePage", server_.url("/page/Other%20Home"));
    QVERIFY(view.GoHome());
    QTRY_VERIFY_WITH_TIMEOUT(!view.Busy(), kLoadTimeoutMs);
    QCOMPARE(view.LocationName(), QStringLiteral("Other Home"));
  }

  // With nothing set, Home shows the page built into the program: no network needed.
  void defaultPages() {
    BrowserComponent& view = View();
    QCOMPARE(view.HomePage(), QStringLiteral("qrc:/pages/home.html"));
    QCOMPARE(view.SearchPage(), QStringLiteral("https://duckduckgo.com/"));
    QVERIFY(view.GoHome());
    QTRY_VERIFY_WITH_TIMEOUT(!view.Busy(), kLoadTimeoutMs);
    QCOMPARE(view.LocationName(), QStringLiteral("Tagwright Home"));
    QCOMPARE(view.viewForTests().url(), QUrl(QStringLiteral("qrc:/pages/home.html")));
  }

  // A page opened from a file uses what is beside it and what is on the web, as in any browser;
  // its script reads no file.
  void localPagesUseTheWebButReadNoFile() {
    QTemporaryDir dir;
    auto write = [&](const QString& name, const QByteArray& bytes) {
      QFile file(dir.filePath(name));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(bytes);
    };
    // An unusual colour, so that finding it in the computed style at the end proves that the style
    // sheet beside the page was applied.
    write("own.css", "body { color: rgb(1, 2, 3); }");
    write("secret.txt", "secret");
    const QByteArray remote = server_.url("/remote").toUtf8();
    // The script tries to read secret.txt twice, by fetch with a full file address and by
    // XMLHttpRequest with a relative one. Each try ends as "read" with the contents or as
    // "refused", and both results go into the title, where the test can see them.
    write("page.htm",
          "<html><head><title>Local</title><link rel=stylesheet href=own.css>"
          "<link rel=stylesheet href=" + remote + ".css></head><body><img src=" + remote +
              ".png><script>"
              "function read(how) { return how.then(r => r.text()).then(t => 'read ' + t,"
              " () => 'refused'); }"
              "function xhr(url) { return new Promise(done => { const x = new XMLHttpRequest();"
              " x.onload = () => done('read ' + x.responseText); x.onerror = () => done('refused');"
              " try { x.open('GET', url); x.send(); } catch (e) { done('refused'); } }); }"
              "Promise.all([read(fetch('file://" + dir.filePath("secret.txt").toUtf8() + "')),"
              " xhr('secret.txt')]).then(r => { document.title = r.join(', '); });"
              "</script></body></html>");
    BrowserComponent& view = View();
    QVERIFY(Load(view, dir.filePath("page.htm")) >= 1);
    // The title is "Local" until both tries have ended, so this waits for the script as well as
    // checking it.
    QTRY_COMPARE_WITH_TIMEOUT(view.viewForTests().page()->title(), QString("refused, refused"), kLoadTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(server_.requests.contains("/remote.css"), kLoadTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(server_.requests.contains("/remote.png"), kLoadTimeoutMs);
    // The script's answer comes later through the event loop, so the variable is declared out
    // here, where it outlives the callback that writes to it.
    QVariant colour;
    view.viewForTests().page()->runJavaScript("getComputedStyle(document.body).color",
                               [&](const QVariant& result) { colour = result; });
    QTRY_COMPARE_WITH_TIMEOUT(colour.toString(), QString("rgb(1, 2, 3)"), kLoadTimeoutMs);
  }

  void aPageWhoseRendererDiedSaysSoUntilRefreshed() {
    BrowserComponent& view = View();
    QVERIFY(Load(view, server_.url("/page/Alive")) >= 1);
    // The process id is 0 while there is no renderer. Waiting for a real one matters, because kill
    // with 0 would signal the test's own process group.
    QTRY_VERIFY_WITH_TIMEOUT(view.viewForTests().page()->renderProcessPid() > 0, kLoadTimeoutMs);
    ::kill(pid_t(view.viewForTests().page()->renderProcessPid()), SIGKILL);
    QTRY_COMPARE_WITH_TIMEOUT(view.LocationName(), QString("Page stopped working"),
                              kLoadTimeoutMs);
    // Refresh is accepted although the renderer is gone, and has to bring back the same address
    // with its real title.
    QVERIFY(view.Refresh());
    QTRY_COMPARE_WITH_TIMEOUT(view.LocationName(), QString("Alive"), kLoadTimeoutMs);
    QCOMPARE(view.viewForTests().url(), QUrl(server_.url("/page/Alive")));
  }

  void sizeInTwips() {
    BrowserComponent& view = View();
    view.SetWidth(3000);
    view.SetHeight(1500);
    // Width and height are converted separately, as the two directions may differ in resolution.
    // At 96 dots per inch, 3000 twips are 200 pixels and 1500 are 100.
    QCOMPARE(view.width(), platform::twipsToPixelsX(3000));
    QCOMPARE(view.height(), platform::twipsToPixelsY(1500));
  }
};

TAGWRIGHT_TEST_MAIN(BrowserComponentTest)
#include "tst_browser_component.moc"
