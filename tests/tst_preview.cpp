// View > In Browser: the page is saved and shown in a browser window, which later previews
// reuse and reload; without an editor window, a browser on the start address.
#include <sys/stat.h>

#include <optional>

#include <QComboBox>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineView>

#include <memory>

#include <Qsci/qsciscintilla.h>

#include "app/child_windows.h"
#include "app/commands.h"
#include "app/main_window.h"
#include "browser/browser_component.h"
#include "browser/browser_window.h"
#include "browser/preview.h"
#include "documents/editor_window.h"
#include "editor/editor_component.h"
#include "platform/files/file_stamp.h"
#include "platform/settings_store.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"
#include "support/fixtures.h"
#include "support/main_window_fixture.h"
#include "support/main_window_harness.h"
#include "support/scripted_dialogs.h"
#include "support/settings_stores.h"
#include "support/test_main.h"

using namespace tagwright;
using browser::BrowserWindow;
using documents::EditorWindow;
using platform::MessageAnswer;

namespace {

using testing::kApp;
// Upper bound for the waits on a page's title. A wait ends as soon as the title matches, so the 15
// seconds are used up only when it does not come.
constexpr int kLoadTimeoutMs = 15000;


}  // namespace

// Judges the preview command by its outward signs: the bytes of the file, the number and order of
// browser windows, their titles and the questions asked. A window title taken from the page's own
// title element shows that the expected version of the page was loaded.
class PreviewTest : public QObject, testing::MainWindowFixture {
  Q_OBJECT

  QString start_;

  void showPreview() { main_->menuItem("mnuView_cmdIB")->trigger(); }

  // Built anew from the child windows on each call and in their order, so the tests take the last
  // entry as the newest browser. The list holds plain pointers and owns nothing.
  QList<BrowserWindow*> browserWindows() {
    QList<BrowserWindow*> list;
    for (platform::ChildWindow* w : windows().childWindows())
      if (auto* b = dynamic_cast<BrowserWindow*>(w)) list << b;
    return list;
  }

 private slots:
  void init() {
    startFresh();
    // Its title differs from that of the built-in start page, so a test can tell by the title
    // which of the two was loaded.
    start_ = writePage("start.htm", "<title>Start here</title><p>start</p>");
    settings_.saveSetting(kApp, "Browser", "StartAddress", start_);
    QVERIFY(showMain());
  }

  void cleanup() {
    // The window goes before the check, so that whatever is asked while it closes counts too.
    main_.reset();
    TAGWRIGHT_VERIFY_ALL_ANSWERED(dialogs_);
  }

  void theMainWindowKeepsItsWindowThroughTheFirstPreview() {
    // What holds the window from outside (a screen reader, automation) keeps holding it.
    const WId id = main_->winId();
    // Kept for its address, to be compared later. The first web view put into a shown window can
    // make Qt create the native window again, which would give another QWindow and another WId.
    QWindow* const handle = main_->windowHandle();
    EditorWindow* page = openInCodeView(writePage("first.htm", "<title>First</title><p>first</p>"));
    QVERIFY(page);
    showPreview();
    QCOMPARE(browserWindows().size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(browserWindows().constFirst()->windowTitle(), QString("First"),
                              kLoadTimeoutMs);
    // A window created again would be hidden and shown once more, so the comparison waits until
    // the window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
    QCOMPARE(main_->windowHandle(), handle);
    QCOMPARE(main_->winId(), id);
  }

  // With no editor to take a page from, there is no reuse: two previews give two windows with the
  // same address.
  void withoutAnEditorEachPreviewOpensABrowserOnTheStartAddress() {
    showPreview();
    showPreview();
    QCOMPARE(browserWindows().size(), 2);
    for (BrowserWindow* b : browserWindows()) QCOMPARE(b->identity(), start_);
    BrowserWindow* active = browserWindows().constLast();
    // Waits until the start page is loaded, so that the spy made next cannot count the tail of
    // this first load as a reload.
    QTRY_COMPARE_WITH_TIMEOUT(active->windowTitle(), QString("Start here"), kLoadTimeoutMs);
    QSignalSpy reloads(&active->webView(), &browser::BrowserComponent::LoadStarted);
    // With a browser active: one more, and the active one is left alone.
    showPreview();
    QCOMPARE(browserWindows().size(), 3);
    QCOMPARE(windows().activeChild(), browserWindows().constLast());
    // The absence of a signal cannot be waited for, so a late reload gets 200 ms to show itself.
    QTest::qWait(200);
    QCOMPARE(reloads.count(), 0);
    QVERIFY(dialogs_.asked().isEmpty());
  }

  void theDefaultStartAddressIsBuiltIn() {
    settings_.saveSetting(kApp, "Browser", "StartAddress", QString());
    // The address stored by init has to go before the built-in one can show. The main window was
    // made while the old address was still stored, so the preview below also shows that the
    // setting is read when the command runs.
    testing::clearIniSettings(kApp);
    QCOMPARE(browser::startAddress(settings_), QString("qrc:/pages/start.html"));
    showPreview();
    QTRY_COMPARE_WITH_TIMEOUT(browserWindows().constFirst()->windowTitle(), QString("Tagwright Start"),
                              kLoadTimeoutMs);
  }

  void aTitledPageIsSavedAndItsBrowserReusedAndReloaded() {
    const QString path = writePage("page.htm", "<title>One</title>");
    EditorWindow* page = openInCodeView(path);
    QVERIFY(page);
    // "<title>" takes columns 0 to 6 and "One" 7 to 9, so column 10 is just behind the word and
    // the typed text extends the title.
    page->editor().scintillaForTests().setCursorPosition(0, 10);
    QTest::keyClicks(page->editor().focusProxy(), " more");
    showPreview();
    // Compared without waiting: the save is over when the menu command returns, while the load
    // that follows is not.
    QCOMPARE(testing::fileBytes(path), QByteArray("<title>One more</title>"));
    QCOMPARE(browserWindows().size(), 1);
    BrowserWindow* shown = browserWindows().constFirst();
    QCOMPARE(shown->identity(), path);
    QCOMPARE(shown->addressBox()->count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(shown->windowTitle(), QString("One more"), kLoadTimeoutMs);

    // The preview made the browser the active window. Without this step the next one would find no
    // active editor and open a browser on the start address.
    windows().activate(page);
    // The caret still stands behind "more", so the title becomes "One more!".
    QTest::keyClicks(page->editor().focusProxy(), "!");
    showPreview();
    QCOMPARE(testing::fileBytes(path), QByteArray("<title>One more!</title>"));
    QCOMPARE(browserWindows().size(), 1);
    QCOMPARE(windows().activeChild(), shown);
    QTRY_COMPARE_WITH_TIMEOUT(shown->windowTitle(), QString("One more!"), kLoadTimeoutMs);
    QVERIFY(dialogs_.asked().isEmpty());
  }

  // The browser window has moved on to another page by itself, yet it still belongs to the file it
  // was opened for: the next preview takes it back there instead of opening a second one.
  void afterALinkWasFollowedThePreviewShowsThePageAgain() {
    const QString path = writePage("index.htm", "<title>Index</title><a id=go href=\"about.htm\">About</a>");
    writePage("about.htm", "<title>About</title>");
    EditorWindow* page = openInCodeView(path);
    QVERIFY(page);
    showPreview();
    BrowserWindow* shown = browserWindows().constFirst();
    QTRY_COMPARE_WITH_TIMEOUT(shown->windowTitle(), QString("Index"), kLoadTimeoutMs);
    // The script runs in the web engine's own time, so the effect of the click is awaited through
    // the title.
    shown->webView().viewForTests().page()->runJavaScript("document.getElementById('go').click()");
    QTRY_COMPARE_WITH_TIMEOUT(shown->windowTitle(), QString("About"), kLoadTimeoutMs);

    windows().activate(page);
    // Behind "Index": seven characters of tag and five of text make column 12.
    page->editor().scintillaForTests().setCursorPosition(0, 12);
    QTest::keyClicks(page->editor().focusProxy(), " 2");
    showPreview();
    QCOMPARE(browserWindows().size(), 1);
    QCOMPARE(windows().activeChild(), shown);
    QTRY_COMPARE_WITH_TIMEOUT(shown->windowTitle(), QString("Index 2"), kLoadTimeoutMs);
    QCOMPARE(shown->identity(), path);
    // An anchor within the page is still that page: a reload, which keeps its place.
    shown->webView().viewForTests().page()->runJavaScript("location.hash = 'end'");
    // Setting the hash adds a fragment to the address without a load, so the address is polled
    // here and not the title.
    QTRY_VERIFY_WITH_TIMEOUT(shown->webView().viewForTests().url().hasFragment(), kLoadTimeoutMs);
    QVERIFY(shown->webView().Shows(path));
  }

  void aBrowserWhoseAddressWasEditedIsNotReused() {
    const QString path = writePage("edit.htm", "<title>E</title>");
    EditorWindow* page = openInCodeView(path);
    QVERIFY(page);
    showPreview();
    QCOMPARE(browserWindows().size(), 1);
    // This changes the text in the box and loads nothing: the window still displays the page, but
    // the edited address is enough to rule it out for reuse.
    browserWindows().constFirst()->addressBox()->setEditText(path + "?typed");
    windows().activate(page);
    showPreview();
    QCOMPARE(browserWindows().size(), 2);
    QCOMPARE(browserWindows().constLast()->identity(), path);
  }

  void anUntitledPageMustBeSavedFirst() {
    main_->commands().newPage();
    EditorWindow* page = documents::asEditor(windows().activeChild());
    // Compared after both failed attempts, to show that they leave the page untitled.
    const QString caption = page->windowTitle();
    QTest::keyClicks(page->editor().focusProxy(), "<title>New</title>");

    // Cancelled: the message and nothing else.
    dialogs_.cancelSaveFile();
    dialogs_.answerMessage(MessageAnswer::OK);
    showPreview();
    // The entries stand in the order asked: the file dialog at 0, the message at 1.
    QCOMPARE(dialogs_.asked().size(), 2);
    QCOMPARE(dialogs_.asked()[1].text, QString("File must be saved first"));
    QCOMPARE(dialogs_.asked()[1].buttons, platform::MessageButtons::OK);
    QCOMPARE(dialogs_.asked()[1].icon, platform::MessageIcon::None);
    QCOMPARE(dialogs_.asked()[1].caption, kApp);
    QVERIFY(browserWindows().isEmpty());
    QCOMPARE(page->windowTitle(), caption);

    // A Save As that fails for another reason stops too, after its own message.
    dialogs_.reset();
    // The folder does not exist, so writing fails with ENOENT. Two answers follow because two
    // messages come: the error with its number in front, then the one that the cancelled dialog
    // gave as well.
    dialogs_.answerSaveFile(dir_->filePath("no/such/folder.htm"));
    dialogs_.answerMessage(MessageAnswer::OK);
    dialogs_.answerMessage(MessageAnswer::OK);
    showPreview();
    QCOMPARE(dialogs_.asked().size(), 3);
    QVERIFY(dialogs_.asked()[1].text.startsWith(QString::number(ENOENT) + ": "));
    QCOMPARE(dialogs_.asked()[2].text, QString("File must be saved first"));
    QVERIFY(browserWindows().isEmpty());
    QCOMPARE(page->windowTitle(), caption);

    // Saved: titled, and shown.
    dialogs_.reset();
    const QString path = dir_->filePath("new.htm");
    dialogs_.answerSaveFile(path);
    showPreview();
    QCOMPARE(page->windowTitle(), path);
    QCOMPARE(testing::fileBytes(path), QByteArray("<title>New</title>"));
    QCOMPARE(browserWindows().size(), 1);
    QCOMPARE(browserWindows().constFirst()->identity(), path);
    QTRY_COMPARE_WITH_TIMEOUT(browserWindows().constFirst()->windowTitle(), QString("New"),
                              kLoadTimeoutMs);
  }

  // Nothing to save: the file is shown as it is, not written (it may be read-only, or watched
  // by another program that would see a change). Also when a browser shows it already.
  void anUnchangedPageIsShownWithoutWritingIt() {
    const QString path = writePage("same.htm", "<title>Same</title>");
    // Read-only before it is opened, so that an attempt to write would fail with a message for an
    // ordinary user. The stamp compared below also catches a write that succeeds.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    EditorWindow* page = openInCodeView(path);
    QVERIFY(page);
    const platform::FileStamp before = platform::stampOfFile(path);
    // The first round opens the browser, the second finds it already showing the page.
    for (int round = 0; round < 2; ++round) {
      windows().activate(page);
      showPreview();
      QCOMPARE(browserWindows().size(), 1);
      QTRY_COMPARE_WITH_TIMEOUT(browserWindows().constFirst()->windowTitle(), QString("Same"),
                                kLoadTimeoutMs);
    }
    QCOMPARE(platform::stampOfFile(path), before);
    QVERIFY(dialogs_.asked().isEmpty());

    // Edited, it is saved as before.
    windows().activate(page);
    // Writable again, since this time there is an edit and the save has to succeed.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    page->editor().scintillaForTests().setCursorPosition(0, 11);
    QTest::keyClicks(page->editor().focusProxy(), "!");
    showPreview();
    QCOMPARE(testing::fileBytes(path), QByteArray("<title>Same!</title>"));
  }

  // A save that fails (here a full disk) is reported, and no browser shows the old file as if
  // it were the page: none opens, and one that shows the page is not reloaded.
  void aFailedSaveShowsNoPreview() {
    // 19 bytes of markup and 4000 spaces make 4019 bytes, well over the limit of 1024 set below,
    // while a save without that limit goes through.
    const QString path = writePage("full.htm", "<title>Full</title>" + QByteArray(4000, ' '));
    EditorWindow* page = openInCodeView(path);
    QVERIFY(page);
    // The first round runs with no browser open, the second with one that shows the page. The page
    // stays edited from one round to the next.
    for (const bool shownBefore : {false, true}) {
      windows().activate(page);
      if (shownBefore) {
        // Saves the edit the full disk refused before.
        showPreview();
        QTRY_COMPARE_WITH_TIMEOUT(browserWindows().constFirst()->windowTitle(), QString("Full!"),
                                  kLoadTimeoutMs);
        windows().activate(page);
      }
      // Column 11 is just behind "Full". In the second round the new mark goes in front of the one
      // already saved.
      page->editor().scintillaForTests().setCursorPosition(0, 11);
      QTest::keyClicks(page->editor().focusProxy(), "!");
      // Drops what the round before had asked, so the count below is of this preview alone.
      dialogs_.reset();
      dialogs_.answerMessage(MessageAnswer::OK);
      const int browsers = int(browserWindows().size());
      // Optional because the first round has no browser window whose loads could be watched.
      std::optional<QSignalSpy> reloads;
      if (shownBefore) reloads.emplace(&browserWindows().constFirst()->webView(), &browser::BrowserComponent::LoadStarted);
      {
        // The limit lives in a block of its own, around nothing but the preview, so the next round
        // can save again.
        testing::FileSizeLimit full(1024);
        showPreview();
      }
      QCOMPARE(dialogs_.asked().size(), 1);
      QVERIFY(dialogs_.asked()[0].text.startsWith(QString::number(EFBIG) + ": "));
      QCOMPARE(browserWindows().size(), browsers);
      QCOMPARE(windows().activeChild(), page);
      // The edit is still marked as unsaved, so a later save can pick it up, as the second round
      // does.
      QVERIFY(page->needSaved());
      if (reloads) {
        QTest::qWait(300);
        QCOMPARE(reloads->count(), 0);
      }
    }
  }

  // The button is enabled with an editor active and disabled with a browser active or no child
  // window. The menu command differs: it also works without an editor.
  void theToolbarsPreviewButtonFollowsTheActiveWindow() {
    // Polled, because the button may follow a change of the active window only in a later turn of
    // the event loop.
    QTRY_VERIFY(!main_->toolbarButton(6)->isEnabled());
    const QString path = writePage("t.htm", "<title>T</title>");
    QVERIFY(openInCodeView(path));
    QTRY_VERIFY(main_->toolbarButton(6)->isEnabled());
    main_->toolbarButton(6)->trigger();
    QCOMPARE(browserWindows().size(), 1);
    QTRY_VERIFY(!main_->toolbarButton(6)->isEnabled());
  }
};

TAGWRIGHT_TEST_MAIN(PreviewTest)
#include "tst_preview.moc"
