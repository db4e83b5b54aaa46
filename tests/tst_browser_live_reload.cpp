// A browser window on a page read from files shows each change of those files by itself: a save
// in the program, a style sheet another program writes. Pages from the web are left alone, and
// so is a page the user is typing into, until the field loses the focus.
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <Qsci/qsciscintilla.h>

#include "app/commands.h"
#include "browser/live_reload.h"
#include "editor/editor_component.h"
#include "documents/editor_window.h"
#include "documents/file_commands.h"
#include "support/browser_window_harness.h"
#include "support/file_bytes.h"
#include "support/test_main.h"

using namespace tagwright;
using testing::kLoadTimeoutMs;
using testing::waitUntil;

namespace {

// Longer than a reload's wait for quiet files, with room for a loaded machine.
constexpr int kNoReloadMs = browser::LiveReload::kSettleMs + 800;

const QByteArray kStyle = "body { color: rgb(0, 128, 0); }\n";

// A page of a site: a style sheet, a script, an image and a frame of the same folder, and text
// long enough to scroll.
QByteArray sitePage(const QByteArray& marker) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Site</title>\n"
         "<link rel=\"stylesheet\" href=\"style.css\"><script src=\"script.js\"></script>\n"
         "</head><body><p id=\"marker\">" +
         marker +
         "</p>\n<img id=\"pic\" src=\"pic.png\"><iframe src=\"frame.htm\"></iframe>\n"
         "<div style=\"height: 6000px\">tall</div></body></html>\n";
}

// Written as editors that save by rename do.
bool replaceFile(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

}  // namespace

class BrowserLiveReloadTest : public testing::BrowserWindowHarness {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir_;

  QString path(const QString& name) const { return dir_->filePath(name); }

  // The site's page shown in a browser window, loaded and quiet; null, with a warning, when it
  // did not load in time. The caller QVERIFYs it.
  [[nodiscard]] BrowserWindow* showSite() {
    BrowserWindow* window = openLoaded(path("index.htm"), "Site");
    if (window == nullptr) return nullptr;
    // Loaded whole: the script ran, the picture and the frame are there.
    const bool whole = waitUntil(
        [&] {
          return scriptText(window, "window.ran === 1 && document.getElementById('pic')"
                                    ".naturalWidth === 4 && document.readyState === 'complete'") ==
                 "true";
        },
        kLoadTimeoutMs);
    if (whole && waitUntil([&] { return idle(window); }, kLoadTimeoutMs)) return window;
    qWarning("the site's page did not load whole");
    return nullptr;
  }

  static QString colour(BrowserWindow* window) {
    return scriptText(window, "getComputedStyle(document.body).color");
  }

 private slots:
  void initTestCase() { QVERIFY(server_.isListening()); }

  void init() {
    startUp();
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(testing::writeFileBytes(path("index.htm"), sitePage("first")));
    QVERIFY(testing::writeFileBytes(path("style.css"), kStyle));
    QVERIFY(testing::writeFileBytes(path("script.js"), "window.ran = 1;\n"));
    QVERIFY(testing::writeFileBytes(path("pic.png"), testing::LocalHttpServer::picture()));
    QVERIFY(testing::writeFileBytes(path("frame.htm"), "<title>Frame</title><p>frame</p>"));
    QVERIFY(testing::writeFileBytes(path("other.htm"),
                                    "<title>Other</title><link rel=\"stylesheet\" href=\"style.css\">"
                                    "<a id=\"back\" href=\"index.htm\">back</a>"));
  }

  void cleanup() { tearDown(); }

  // The user edits the page in its editor window and saves: the browser window shows the new
  // text where the user had scrolled to.
  void aSaveShowsInTheBrowserWithTheScrollKept() {
    BrowserWindow* window = showSite();
    QVERIFY(window);
    QCOMPARE(scriptText(window, "window.scrollTo(0, 1500); String(window.scrollY)"), "1500");
    main_->commands().fileCommands().openInCodeView(path("index.htm"));
    auto* page = documents::asEditor(windows().activeChild());
    QVERIFY(page);
    QTRY_VERIFY(!page->needSaved());
    QsciScintilla& editor = page->editor().scintillaForTests();
    int line = 0;
    while (line < editor.lines() && !editor.text(line).contains("\"marker\">first")) ++line;
    const int column = editor.text(line).indexOf("first");
    QVERIFY(column > 0);
    editor.setSelection(line, column, line, column + 5);
    QTest::keyClicks(&editor, "second");
    QSignalSpy loads(&window->webView(), &browser::BrowserComponent::LoadStarted);
    QVERIFY(main_->commands().save(page));
    QVERIFY(testing::fileBytes(path("index.htm")).contains("second"));
    QVERIFY2(waitUntil(
                 [&] {
                   return scriptText(window,
                                     "document.getElementById('marker').textContent + ' ' + "
                                     "window.scrollY") == "second 1500";
                 },
                 kLoadTimeoutMs),
             qPrintable(scriptText(window, "document.getElementById('marker').textContent + ' ' + "
                                           "window.scrollY")));
    QTRY_VERIFY_WITH_TIMEOUT(idle(window), kLoadTimeoutMs);
    QCOMPARE(loads.count(), 1);
    // The window's caption followed the page, and the address box kept its text.
    QCOMPARE(window->windowTitle(), QString("Site"));
    QCOMPARE(window->identity(), path("index.htm"));
  }

  // The preview saves and reloads the page itself: that one reload shows the save.
  void aPreviewAfterAnEditReloadsOnce() {
    BrowserWindow* window = showSite();
    QVERIFY(window);
    main_->commands().fileCommands().openInCodeView(path("index.htm"));
    auto* page = documents::asEditor(windows().activeChild());
    QVERIFY(page);
    QTRY_VERIFY(!page->needSaved());
    page->editor().scintillaForTests().setCursorPosition(0, 0);
    QTest::keyClicks(&page->editor().scintillaForTests(), "<!-- edited -->");
    QSignalSpy loads(&window->webView(), &browser::BrowserComponent::LoadStarted);
    main_->menuItem("mnuView_cmdIB")->trigger();
    QCOMPARE(windows().activeChild(), window);
    QTRY_VERIFY_WITH_TIMEOUT(loads.count() == 1 && idle(window), kLoadTimeoutMs);
    QTest::qWait(kNoReloadMs);
    QCOMPARE(loads.count(), 1);
    QVERIFY(testing::fileBytes(path("index.htm")).startsWith("<!-- edited -->"));
  }

  // Another program changes what the page uses: written in place or renamed over the file.
  void aChangedFileTheyUseReloadsThePage_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("byRename");
    QTest::addColumn<QString>("check");  // a script that is true once the change shows
    const QByteArray red = "body { color: rgb(255, 0, 0); }\n";
    const QString isRed = "getComputedStyle(document.body).color === 'rgb(255, 0, 0)'";
    QTest::newRow("style sheet, in place") << "style.css" << red << false << isRed;
    QTest::newRow("style sheet, by rename") << "style.css" << red << true << isRed;
    QTest::newRow("script") << "script.js" << QByteArray("window.ran = 2;") << true
                            << "window.ran === 2";
    QTest::newRow("image") << "pic.png" << QByteArray("not a picture") << false
                           << "document.getElementById('pic').naturalWidth === 0";
    QTest::newRow("frame") << "frame.htm" << QByteArray("<p>changed</p>") << true << QString();
    QTest::newRow("the page") << "index.htm" << sitePage("changed") << false
                              << "document.getElementById('marker').textContent === 'changed'";
  }

  void aChangedFileTheyUseReloadsThePage() {
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, byRename);
    QFETCH(QString, check);
    BrowserWindow* window = showSite();
    QVERIFY(window);
    QSignalSpy loads(&window->webView(), &browser::BrowserComponent::DownloadComplete);
    QVERIFY(byRename ? replaceFile(path(file), bytes) : testing::writeFileBytes(path(file), bytes));
    QTRY_COMPARE_WITH_TIMEOUT(loads.count(), 1, kLoadTimeoutMs);
    if (!check.isEmpty())
      QVERIFY2(waitUntil([&] { return scriptText(window, check) == "true"; }, kLoadTimeoutMs),
               qPrintable(check));
    // Once, and the file is still watched after a rename: a second change shows too.
    QTest::qWait(kNoReloadMs);
    QCOMPARE(loads.count(), 1);
    QVERIFY(testing::writeFileBytes(path(file), bytes + "\n"));
    QTRY_COMPARE_WITH_TIMEOUT(loads.count(), 2, kLoadTimeoutMs);
  }

  // A change while the page is still loading reloads it once it has loaded, not before.
  void aChangeWhileLoadingWaitsForTheLoad() {
    QVERIFY(testing::writeFileBytes(
        path("slow.htm"), "<title>Slow</title><link rel=\"stylesheet\" href=\"style.css\">"
                          "<img src=\"" + server_.url("/slow/Picture").toUtf8() + "\">"));
    BrowserWindow* window = open(path("slow.htm"));
    auto* reload = window->webView().findChild<browser::LiveReload*>();
    QVERIFY(reload);
    QTRY_VERIFY_WITH_TIMEOUT(reload->watchedFiles().contains(path("style.css")), kLoadTimeoutMs);
    QVERIFY(window->webView().Busy());
    QStringList events;
    connect(&window->webView(), &browser::BrowserComponent::LoadStarted, this,
            [&] { events << "started"; });
    connect(&window->webView(), &browser::BrowserComponent::DownloadComplete, this,
            [&] { events << "complete"; });
    QSignalSpy due(reload, &browser::LiveReload::reloadDue);
    QVERIFY(testing::writeFileBytes(path("style.css"), "body { color: rgb(7, 7, 7); }"));
    QTRY_VERIFY_WITH_TIMEOUT(!due.isEmpty(), kLoadTimeoutMs);
    // Due while the picture is held back: the page is still loading, so nothing yet.
    QVERIFY(window->webView().Busy());
    QCOMPARE(events, QStringList());
    QVERIFY(server_.releaseSlow("/slow/Picture"));
    QTRY_COMPARE_WITH_TIMEOUT(events.size(), 2, kLoadTimeoutMs);
    QVERIFY(server_.releaseSlow("/slow/Picture"));  // asked for again by the reload
    QTRY_COMPARE_WITH_TIMEOUT(events.size(), 3, kLoadTimeoutMs);
    QCOMPARE(events, (QStringList{"complete", "started", "complete"}));
    QCOMPARE(colour(window), QString("rgb(7, 7, 7)"));
  }

  // Many writes close together, as a build tool makes them: one reload. Close together is
  // within the quiet time a reload waits for; written in one go, they are so however busy the
  // machine is.
  void aBurstOfChangesGivesOneReload() {
    BrowserWindow* window = showSite();
    QVERIFY(window);
    QSignalSpy loads(&window->webView(), &browser::BrowserComponent::LoadStarted);
    for (int i = 0; i < 5; ++i) {
      QVERIFY(testing::writeFileBytes(path("style.css"), kStyle + QByteArray(i, ' ')));
      QVERIFY(replaceFile(path("index.htm"), sitePage("burst " + QByteArray::number(i))));
    }
    QTRY_COMPARE_WITH_TIMEOUT(loads.count(), 1, kLoadTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(idle(window), kLoadTimeoutMs);
    QTest::qWait(kNoReloadMs);
    QCOMPARE(loads.count(), 1);
    QCOMPARE(scriptText(window, "document.getElementById('marker').textContent"), "burst 4");
  }

  // A page of the web is never reloaded, here one that a server on 127.0.0.1 serves from the
  // very file that changes; nor is a file watched for it.
  void aPageFromTheWebIsNotReloaded() {
    const QString address = server_.url("/served?" + path("index.htm"));
    BrowserWindow* window = openLoaded(address, "Site");
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(idle(window), kLoadTimeoutMs);
    auto* reload = window->webView().findChild<browser::LiveReload*>();
    QVERIFY(reload);
    QVERIFY(reload->watchedFiles().isEmpty());
    QSignalSpy loads(&window->webView(), &browser::BrowserComponent::LoadStarted);
    QVERIFY(testing::writeFileBytes(path("index.htm"), sitePage("changed")));
    QVERIFY(testing::writeFileBytes(path("style.css"), "body { color: red; }"));
    QTest::qWait(kNoReloadMs);
    QCOMPARE(loads.count(), 0);
  }

  // The files watched are those of the page shown: another page of the site once a link led
  // there, none once the window shows the web, none once the window is gone.
  void theFilesWatchedFollowThePageShown() {
    BrowserWindow* window = showSite();
    QVERIFY(window);
    auto* reload = window->webView().findChild<browser::LiveReload*>();
    QVERIFY(reload);
    const QSet<QString> site = {path("index.htm"), path("style.css"), path("script.js"),
                                path("pic.png"), path("frame.htm")};
    QCOMPARE(reload->watchedFiles(), site);
    QVERIFY(window->webView().Navigate(path("other.htm")));
    QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QString("Other"), kLoadTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(idle(window), kLoadTimeoutMs);
    QCOMPARE(reload->watchedFiles(), (QSet<QString>{path("other.htm"), path("style.css")}));
    QSignalSpy loads(&window->webView(), &browser::BrowserComponent::LoadStarted);
    QVERIFY(testing::writeFileBytes(path("script.js"), "window.ran = 3;"));
    QTest::qWait(kNoReloadMs);
    QCOMPARE(loads.count(), 0);
    QVERIFY(testing::writeFileBytes(path("style.css"), "body { color: rgb(1, 2, 3); }"));
    QTRY_COMPARE_WITH_TIMEOUT(colour(window), QString("rgb(1, 2, 3)"), kLoadTimeoutMs);

    QVERIFY(window->webView().Navigate(server_.url("/page/Web")));
    QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QString("Web"), kLoadTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(reload->watchedFiles().isEmpty(), kLoadTimeoutMs);
    // Back from the engine's cache: the page's files are watched again.
    QVERIFY(window->webView().GoBack());
    QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QString("Other"), kLoadTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(reload->watchedFiles(),
                              (QSet<QString>{path("other.htm"), path("style.css")}),
                              kLoadTimeoutMs);
  }

  // What the user types into a field is not lost to a reload: it waits until the field has
  // lost the focus.
  void aPageWithAFocusedFieldWaitsUntilItLosesTheFocus() {
    QVERIFY(testing::writeFileBytes(
        path("form.htm"), "<title>Form</title><link rel=\"stylesheet\" href=\"style.css\">"
                          "<input id=\"name\"><button id=\"go\">Go</button>"));
    BrowserWindow* window = openLoaded(path("form.htm"), "Form");
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(idle(window), kLoadTimeoutMs);
    QVERIFY(clickElement(window, "name"));
    QTRY_COMPARE_WITH_TIMEOUT(scriptText(window, "document.activeElement.id"), QString("name"),
                              kLoadTimeoutMs);
    QTest::keyClicks(window->webView().viewForTests().focusProxy(), "typed");
    QTRY_COMPARE_WITH_TIMEOUT(scriptText(window, "document.getElementById('name').value"),
                              QString("typed"), kLoadTimeoutMs);
    QSignalSpy loads(&window->webView(), &browser::BrowserComponent::LoadStarted);
    auto* reload = window->webView().findChild<browser::LiveReload*>();
    QVERIFY(reload);
    QSignalSpy due(reload, &browser::LiveReload::reloadDue);
    QVERIFY(testing::writeFileBytes(path("style.css"), "body { color: rgb(9, 9, 9); }"));
    // Due a second time only once the first time found the user typing and put it off.
    QTRY_VERIFY_WITH_TIMEOUT(due.count() >= 2, kLoadTimeoutMs);
    QCOMPARE(loads.count(), 0);
    QCOMPARE(scriptText(window, "document.getElementById('name').value"), QString("typed"));
    // The user moves on to the button: the page reloads and shows the change.
    QVERIFY(clickElement(window, "go"));
    QTRY_COMPARE_WITH_TIMEOUT(loads.count(), 1, kLoadTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(colour(window), QString("rgb(9, 9, 9)"), kLoadTimeoutMs);
  }

  // A field inside a frame, whose document the page's own cannot look into: the same.
  void aFieldFocusedInAFrameWaitsToo() {
    QVERIFY(testing::writeFileBytes(path("field.htm"), "<input id=\"inner\" autocomplete=\"off\">"));
    QVERIFY(testing::writeFileBytes(
        path("framed.htm"),
        "<title>Framed</title><link rel=\"stylesheet\" href=\"style.css\"><body style=\"margin:0\">"
        "<iframe id=\"frame\" src=\"field.htm\" style=\"border:0;width:300px;height:60px\">"
        "</iframe><button id=\"go\">Go</button>"));
    BrowserWindow* window = openLoaded(path("framed.htm"), "Framed");
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(idle(window), kLoadTimeoutMs);
    // The frame's field fills its top left corner.
    QVERIFY(clickElement(window, "frame"));
    QTRY_COMPARE_WITH_TIMEOUT(scriptText(window, "document.activeElement.id"), QString("frame"),
                              kLoadTimeoutMs);
    QWidget* surface = window->webView().viewForTests().focusProxy();
    QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    QTest::keyClicks(surface, "typed");
    // The field has the focus once the engine turns input methods on for it.
    QWidget* inner = surface;
    while (inner->focusProxy() != nullptr) inner = inner->focusProxy();
    QTRY_VERIFY_WITH_TIMEOUT(inner->testAttribute(Qt::WA_InputMethodEnabled), kLoadTimeoutMs);
    QSignalSpy loads(&window->webView(), &browser::BrowserComponent::LoadStarted);
    auto* reload = window->webView().findChild<browser::LiveReload*>();
    QVERIFY(reload);
    QSignalSpy due(reload, &browser::LiveReload::reloadDue);
    QVERIFY(testing::writeFileBytes(path("style.css"), "body { color: rgb(8, 8, 8); }"));
    // Due a second time only once the first time found the user typing and put it off.
    QTRY_VERIFY_WITH_TIMEOUT(due.count() >= 2, kLoadTimeoutMs);
    QCOMPARE(loads.count(), 0);
    QVERIFY(clickElement(window, "go"));
    QTRY_COMPARE_WITH_TIMEOUT(loads.count(), 1, kLoadTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(colour(window), QString("rgb(8, 8, 8)"), kLoadTimeoutMs);
  }
};

TAGWRIGHT_TEST_MAIN(BrowserLiveReloadTest)
#include "tst_browser_live_reload.moc"
