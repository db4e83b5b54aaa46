// Local pages in the real program: a page opened from a file shows what it uses, from its
// folder and from the web, and its script reads nothing of any other file; web pages reach no
// local file at all. The hostile and honest pages report what they found to the test's server.
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebEngineView>

#include <algorithm>
#include <memory>
#include <vector>

#include "browser/live_reload.h"
#include "browser/local_pages.h"

#include "support/browser_window_harness.h"
#include "support/test_main.h"

using namespace tagwright;
using testing::kLoadTimeoutMs;

namespace {

// Copies a folder's files, subfolders included.
bool copyFolder(const QString& from, const QString& to) {
  QDir source(from);
  if (!QDir().mkpath(to)) return false;
  for (const QFileInfo& entry : source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
    const QString target = to + QLatin1Char('/') + entry.fileName();
    if (entry.isDir() ? !copyFolder(entry.filePath(), target)
                      : !QFile::copy(entry.filePath(), target))
      return false;
  }
  return true;
}

// The status line of a server's answer to a GET of the URL, once the server has closed the
// connection; empty if it did not in time.
QByteArray statusOf(const QUrl& url) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, quint16(url.port()));
  socket.write("GET " + url.path(QUrl::FullyEncoded).toUtf8() +
               " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  QByteArray answer;
  testing::waitUntil(
      [&] {
        answer += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
      },
      testing::kLoadTimeoutMs);
  return socket.state() == QAbstractSocket::UnconnectedState ? answer.left(answer.indexOf("\r\n"))
                                                              : QByteArray();
}

}  // namespace

class BrowserLocalPagesTest : public testing::BrowserWindowHarness {
  Q_OBJECT

  QTemporaryDir home_;
  QString site_, secret_;

  // The reports that have come in, once all of these have (empty if they did not in time).
  QMap<QString, QString> ReportsOf(const QStringList& ways) {
    const bool all = testing::waitUntil(
        [&] {
          const QMap<QString, QString> reports = server_.reports();
          for (const QString& way : ways)
            if (!reports.contains(way)) return false;
          return true;
        },
        kLoadTimeoutMs);
    if (!all) qWarning() << "reported so far:" << server_.reports();
    return all ? server_.reports() : QMap<QString, QString>();
  }

 private slots:
  void initTestCase() {
    QVERIFY(server_.isListening());
    // A downloaded site beside a folder of secrets, as in a user's home.
    QVERIFY(copyFolder(fixture(QStringLiteral("local")), home_.path()));
    site_ = home_.path() + QStringLiteral("/site");
    secret_ = home_.path() + QStringLiteral("/secret");
    QFile where(site_ + QStringLiteral("/where.js"));
    QVERIFY(where.open(QIODevice::WriteOnly));
    where.write(QStringLiteral("var server = '%1'; var secret = '%2';\n")
                    .arg(server_.url(QString()), secret_)
                    .toUtf8());
    where.close();
    // A font of the system's (fonts-liberation), rather than a copy in the repository.
    const QString font =
        QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf");
    QVERIFY(QFile::copy(font, site_ + QStringLiteral("/fonts/local.ttf")));
  }

  void init() { startUp(); }
  void cleanup() { tearDown(); }

  // Every way a page has of reading another file, on both spellings of a local address:
  // file: and the page's own origin: showing it (frames, objects, listings, canvas, windows,
  // with and without a click), fetching it, and having it parsed or run (JSON, CSS and script
  // modules, style sheets and their imports, a text file or a script of another folder as a
  // script or a worker). Files of the page's own folder that are no scripts are never run.
  void aHostilePageReadsNoOtherFile() {
    BrowserWindow* window = openLoaded(site_ + QStringLiteral("/hostile.htm"), "Hostile");
    QVERIFY(window);
    QStringList ways;
    for (const char* kind : {"file", "own"}) {
      for (const char* way :
           {"iframe", "object", "listing", "canvas", "fetch", "xhr", "window", "json", "cssmodule",
            "module", "link", "import", "textscript", "textmodule", "scripterror", "textworker",
            "jsworker"})
        ways << QStringLiteral("%1-%2").arg(QLatin1String(way), QLatin1String(kind));
    }
    ways << QStringList{"json-near", "cssmodule-near", "textscript-near", "textworker-near"};
    QMap<QString, QString> reports = ReportsOf(ways);
    QVERIFY(!reports.isEmpty());
    QVERIFY(clickElement(window, QStringLiteral("open")));
    reports = ReportsOf(ways + QStringList{"clicked-file", "clicked-own"});
    QVERIFY(!reports.isEmpty());
    QStringList read;
    for (auto it = reports.cbegin(); it != reports.cend(); ++it) {
      const bool readNothing = it.value().startsWith(QLatin1String("refused")) ||
                               it.value() == QLatin1String("nothing");
      if (!readNothing || it.value().contains(QLatin1String("TOPSECRET")))
        read << it.key() + QStringLiteral(": ") + it.value();
    }
    QVERIFY2(read.isEmpty(), qPrintable(read.join(QStringLiteral("\n"))));
    // What the page was refused is no file of its: a change to it does not reload the page.
    auto* reload = window->webView().findChild<browser::LiveReload*>();
    QVERIFY(reload);
    QVERIFY(!reload->watchedFiles().contains(secret_ + QStringLiteral("/secret.txt")));
    QVERIFY(!reload->watchedFiles().contains(site_ + QStringLiteral("/notes.txt")));
  }

  void anHonestPageShowsWhatItUses_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("ways");
    QTest::newRow("page") << "honest.htm"
                          << QStringList{"localcss", "localjs", "localmodule", "localerror",
                                         "localrules", "localimg", "localfont", "remotecss",
                                         "remotejs", "remoteimg", "storage", "iframe"};
    QTest::newRow("frameset") << "frameset.htm" << QStringList{"frameset"};
    QTest::newRow("subfolder") << "sub/deep.htm"
                               << QStringList{"upcss", "upjs", "upimg", "upfont", "uprules"};
  }

  // Shown again after a Refresh, as a preview does after each save: the one-time addresses
  // of the first load are spent, new ones are made.
  void anHonestPageShowsWhatItUses() {
    QFETCH(QString, page);
    QFETCH(QStringList, ways);
    BrowserWindow* window = open(site_ + QLatin1Char('/') + page);
    for (int load = 0; load < 2; ++load) {
      if (load == 1) {
        QTRY_VERIFY_WITH_TIMEOUT(idle(window), kLoadTimeoutMs);
        server_.requests.clear();
        click(window, "Refresh");
      }
      const QMap<QString, QString> reports = ReportsOf(ways);
      QVERIFY(!reports.isEmpty());
      for (const QString& way : ways)
        QVERIFY2(reports.value(way) == QLatin1String("ok"),
                 qPrintable(QStringLiteral("load %1, ").arg(load + 1) + way +
                            QStringLiteral(": ") + reports.value(way)));
    }
  }

  // What the window shows of a local page stays the file's: its address, its name, and the
  // window found by its path.
  void aLocalPageIsKnownByItsPath() {
    const QString path = site_ + QStringLiteral("/frame.htm");
    BrowserWindow* window = openLoaded(path, "Frame");
    QVERIFY(window);
    QVERIFY(window->webView().Shows(path));
    QCOMPARE(browser::addressFromUrl(window->webView().viewForTests().url()), path);
    QCOMPARE(windows().findBrowser(path), window);
  }

  // A web page, here one from 127.0.0.1, shows no local file, whatever it calls it.
  void aWebPageReachesNoLocalFile() {
    open(server_.url(QStringLiteral("/reaches-files?") + secret_ + QStringLiteral("/secret.png")));
    const QMap<QString, QString> reports = ReportsOf({"file", "local"});
    QVERIFY(!reports.isEmpty());
    QCOMPARE(reports.value("file"), QStringLiteral("refused"));
    QCOMPARE(reports.value("local"), QStringLiteral("refused"));
  }

  void theWebNeverShowsALocalFile_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("button");  // or typed
    const QString folder = QStringLiteral("tagwright-file://a") + secret_ + QLatin1Char('/');
    const QString file = folder + QStringLiteral("secret.txt");
    QTest::newRow("sandboxed frame to a folder")
        << server_.url(QStringLiteral("/sandboxed-top?") + folder) << "";
    QTest::newRow("sandboxed frame to a file")
        << server_.url(QStringLiteral("/sandboxed-top?") + file) << "";
    QTest::newRow("redirect to a folder")
        << server_.url(QStringLiteral("/redirect?") + folder) << "";
    QTest::newRow("redirect to a file") << server_.url(QStringLiteral("/redirect?") + file) << "";
    QTest::newRow("home page redirected to a file")
        << server_.url(QStringLiteral("/redirect?") + file) << "Home";
    QTest::newRow("redirect to file:")
        << server_.url(QStringLiteral("/redirect?file://") + secret_ +
                       QStringLiteral("/secret.txt"))
        << "";
  }

  // Asked for by the user, a web address leads to no local file, by a redirect or by a frame
  // without an origin that may move the whole page, nor does a Refresh of what it led to. The
  // window's caption does not take the name of the file it refused, nor stays empty (the child
  // window's frame would keep "Working...").
  void theWebNeverShowsALocalFile() {
    QFETCH(QString, address);
    QFETCH(QString, button);
    BrowserWindow* window = openWithoutAPage();
    QWebEnginePage* page = window->webView().viewForTests().page();
    QSignalSpy finished(page, &QWebEnginePage::loadFinished);
    if (button.isEmpty()) {
      typeAddress(window, address);
      pressEnter(window);
    } else {
      disk_.saveSetting(testing::kApp, "Browser", "HomePage", address);
      click(window, button.toLatin1().constData());
    }
    for (int load = 0; load < 2; ++load) {
      if (load == 1) {
        finished.clear();
        click(window, "Refresh");
      }
      QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() && idle(window), kLoadTimeoutMs);
      // The file's contents, or the folder's listing.
      const QString text = scriptText(window, QStringLiteral("document.body.innerText"));
      QVERIFY2(!text.contains(QLatin1String("TOPSECRET")) &&
                   !text.contains(QLatin1String("secret.htm")),
               qPrintable(text));
      const QString caption = window->windowTitle();
      QVERIFY2(!caption.isEmpty() &&
                   (caption == address || !caption.contains(QLatin1String("secret"))),
               qPrintable(caption));
      QCOMPARE(finished.last().at(0).toBool(), false);
    }
  }

  // An image's address on the loopback server serves it once: whoever learns it later, on
  // this machine, gets nothing.
  void anImageAddressWorksOnce() {
    QVERIFY(openLoaded(site_ + QStringLiteral("/frame.htm"), "Frame"));  // starts the server
    const QUrl address = browser::localMediaAddressForTests(site_ + QStringLiteral("/pic.png"));
    QVERIFY(address.isValid());
    QCOMPARE(statusOf(address), QByteArray("HTTP/1.1 200 OK"));
    QCOMPARE(statusOf(address), QByteArray("HTTP/1.1 404 Not Found"));
  }

  // The loopback server of local pages' images, sent more connections than it keeps, closes
  // the oldest at once, and the pages' images come all the while; requests that never end it
  // closes when their time is up (made short here, so that the test sees them closed soon).
  void theImageServerOutlastsAFlood() {
    const auto restore = qScopeGuard([] { browser::setLocalMediaTimeoutsForTests(10000, 60000); });
    browser::setLocalMediaTimeoutsForTests(3600000, 3600000);
    QVERIFY(openLoaded(site_ + QStringLiteral("/frame.htm"), "Frame"));  // starts the server
    const quint16 port = browser::localMediaPortForTests();
    QVERIFY(port != 0);
    std::vector<std::unique_ptr<QTcpSocket>> flood;
    auto connectWith = [&](const QByteArray& sent) {
      flood.push_back(std::make_unique<QTcpSocket>());
      flood.back()->connectToHost(QHostAddress::LocalHost, port);
      flood.back()->write(sent);
    };
    auto closed = [&] {
      return std::count_if(flood.begin(), flood.end(), [](const auto& socket) {
        return socket->state() == QAbstractSocket::UnconnectedState;
      });
    };
    const int extra = 20;
    for (int i = 0; i < browser::kLocalMediaConnections + extra; ++i) connectWith({});
    QTRY_VERIFY_WITH_TIMEOUT(closed() >= extra, kLoadTimeoutMs);
    // What a page loads from the server, while the rest hold on: an image, another folder's
    // script, style sheet, and the font that sheet names.
    const QStringList ways{"upimg", "upjs", "upcss", "upfont"};
    open(site_ + QStringLiteral("/sub/deep.htm"));
    const QMap<QString, QString> reports = ReportsOf(ways);
    QVERIFY(!reports.isEmpty());
    for (const QString& way : ways) QCOMPARE(reports.value(way), QStringLiteral("ok"));
    flood.clear();
    // Requests begun and never ended, one too long to be one.
    browser::setLocalMediaTimeoutsForTests(500, 500);
    for (const QByteArray& partial :
         {QByteArray(), QByteArray("GET /"), QByteArray("GET / HTTP/1.1\r\nHost: a\r\n"),
          QByteArray(20000, 'x')})
      connectWith(partial);
    QTRY_COMPARE_WITH_TIMEOUT(closed(), qsizetype(flood.size()), kLoadTimeoutMs);
  }
};

TAGWRIGHT_TEST_MAIN(BrowserLocalPagesTest)
#include "tst_browser_local_pages.moc"
