// Browser windows inside the real main window, on the real web engine: captions, the address
// box, the toolbar, layout, new windows, dialogs, downloads and renderer crashes.
#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QAccessible>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QWebEngineProfile>

#include <csignal>
#include <memory>

#include "app/child_windows.h"
#include "app/main_window.h"
#include "browser/browser_component.h"
#include "browser/browser_window.h"
#include "support/browser_test_server.h"
#include "platform/settings_store.h"
#include "platform/twips.h"
#include "support/scripted_dialogs.h"
#include "support/settings_stores.h"
#include "support/test_main.h"

using namespace tagwright;
using browser::frmBrowser;
using platform::TwipsToPixelsX;
using platform::TwipsToPixelsY;

namespace {

// The application name under which settings are kept: init clears what is stored there, and the
// Home and Search test writes its addresses there.
const QString kApp = QStringLiteral("Tagwright");
// The caption a window shows while it loads an address the user asked for. Opening a window does
// not show it: its caption goes from empty straight to the page's name.
const QString kWorking = QStringLiteral("Working...");
// The upper limit for one wait, not a fixed delay: the waits poll and go on as soon as their
// condition holds, so a generous value costs time only when a test fails.
constexpr int kLoadTimeoutMs = 15000;

// The compiler joins the two adjacent literals, so TAGWRIGHT_FIXTURES has to be a string literal
// itself. The name is appended without a check that the file exists, which the "missing file" row
// relies on.
QString Fixture(const QString& name) {
  return QStringLiteral(TAGWRIGHT_FIXTURES "/browser/") + name;
}

// Reads argument 0 of each recorded windowTitleChanged signal, in the order sent. The result holds
// the changes since the spy was made, not the caption the window had before.
QStringList Captions(const QSignalSpy& spy) {
  QStringList captions;
  for (const QList<QVariant>& change : spy) captions << change.at(0).toString();
  return captions;
}

// Answers the modal dialogs that the web engine shows for a page's alert, confirm and prompt.
// They run their own event loop, so they are answered from a timer inside that loop.
class PageDialogAnswerer {
 public:
  // One scripted reply. Replies are used up in order, one for each dialog, so the list must follow
  // the order in which the page opens its dialogs.
  struct Answer {
    bool accept = true;
    QString input;  // typed into a prompt
  };

  // The timer is a member, so it ends with this object and Tick is not called afterwards. The
  // object must therefore stay alive until the page's dialogs have been answered.
  explicit PageDialogAnswerer(QList<Answer> answers) : answers_(std::move(answers)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start(20);
  }

  // The text of each dialog as it was shown, with the kind: "message: ..." or "input: ...".
  QStringList seen;

 private:
  // Handles at most one dialog per tick: it finds the active modal widget, takes the next answer,
  // notes the text and closes the dialog. Modal widgets of other kinds are left alone and use up
  // no answer.
  void Tick() {
    QWidget* modal = QApplication::activeModalWidget();
    // With no answers left, a further dialog stays open. The test then fails on its own wait
    // instead of having a surprising dialog closed for it.
    if (modal == nullptr || answers_.isEmpty()) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      // The answer is taken off the list before the dialog is closed, so a later tick cannot use
      // it for a second dialog.
      const Answer answer = answers_.takeFirst();
      seen << QStringLiteral("message: ") + box->text();
      for (QAbstractButton* button : box->buttons()) {
        // Buttons are told apart by role, not by text, so the choice depends neither on the
        // language nor on whether the box offers OK and Cancel or Yes and No.
        const QMessageBox::ButtonRole role = box->buttonRole(button);
        const bool accepting = role == QMessageBox::AcceptRole || role == QMessageBox::YesRole;
        const bool rejecting = role == QMessageBox::RejectRole || role == QMessageBox::NoRole;
        if ((answer.accept && accepting) || (!answer.accept && rejecting)) {
          button->click();
          // The click has answered the box; going on could press a second button with a matching
          // role, or reach the fallback below.
          return;
        }
      }
      // Reached when no button has the wanted role, for example when an answer with accept = false
      // meets a box that has just an OK button. The box is closed with a result code instead of
      // being left open.
      box->done(answer.accept ? QMessageBox::Ok : QMessageBox::Cancel);
    } else if (auto* input = qobject_cast<QInputDialog*>(modal)) {
      const Answer answer = answers_.takeFirst();
      seen << QStringLiteral("input: ") + input->labelText();
      if (answer.accept) {
        // The text must be set before accept(), which closes the dialog and hands its value to the
        // page. A rejected prompt gives the page null, not an empty string.
        input->setTextValue(answer.input);
        input->accept();
      } else {
        input->reject();
      }
    }
  }

  QList<Answer> answers_;
  QTimer timer_;
};

}  // namespace

// The settings store, the scripted dialogs and the server last for the whole run, so init resets
// what they gathered. The main window and the browser services are built anew for each test
// function and data row, so windows do not carry over from one to the next.
class BrowserWindowTest : public QObject {
  Q_OBJECT

  platform::IniSettingsStore disk_;
  testing::ScriptedDialogs dialogs_;
  std::unique_ptr<app::frmMain> main_;
  std::unique_ptr<browser::BrowserServices> services_;
  testing::LocalHttpServer server_;

  app::MdiChildWindows& Children() { return main_->Children(); }

  // Returns while the first page is still loading, so a caller can check the window's state before
  // the load ends and attach spies in time to see it end.
  frmBrowser* Open(const QString& address) {
    return browser::OpenBrowser(*services_, address);
  }

  // Opens a window and waits until its first page has loaded.
  frmBrowser* OpenLoaded(const QString& address, const QString& title) {
    // The caption is the sign that the page has come, so the title must be one the window does not
    // have yet; an empty title would match at once.
    frmBrowser* window = Open(address);
    if (!QTest::qWaitFor([&] { return window->windowTitle() == title; }, kLoadTimeoutMs))
      qWarning("caption is \"%s\", not \"%s\"", qPrintable(window->windowTitle()),
               qPrintable(title));
    // The window is returned even after a timeout. The warning then says which caption was found,
    // and the caller's own checks fail.
    return window;
  }

  // A child window's widget sits directly in its QMdiSubWindow, which has the frame and the
  // caption bar. The result is null if the parent is something else.
  static QMdiSubWindow* SubWindowOf(frmBrowser* window) {
    return qobject_cast<QMdiSubWindow*>(window->parentWidget());
  }

  // What the user does: type over the address box, then press Enter.
  static void TypeAddress(frmBrowser* window, const QString& text) {
    QComboBox* box = window->cboAddress();
    box->setFocus();
    // Without the selection the keys would be inserted into the old address instead of replacing
    // it.
    box->lineEdit()->selectAll();
    QTest::keyClicks(box, text);
  }

  // The key goes to the combo box and not to its line edit, so it takes the path through the box's
  // own key handling.
  static void PressEnter(frmBrowser* window) { QTest::keyClick(window->cboAddress(), Qt::Key_Return); }

  // Looks a button up by the key in its action's data, such as "Back", and clicks the widget the
  // toolbar made for that action. The buttons are numbered from 1 to 6.
  static void Click(frmBrowser* window, const char* key) {
    for (int i = 1; i <= 6; ++i) {
      QAction* button = window->ToolbarButton(i);
      if (button->data().toString() == QLatin1String(key)) {
        QTest::mouseClick(window->tbToolBar()->widgetForAction(button), Qt::LeftButton);
        return;
      }
    }
    // QFAIL marks the test as failed but returns only from this helper; the caller goes on with
    // its next line.
    QFAIL("no such button");
  }

  // Both conditions are needed. After Enter the timer is already running, so a wait on Busy()
  // alone could pass before the new load has begun, and the timer may stop while a load is still
  // under way.
  static bool Idle(frmBrowser* window) {
    return !window->brwWebBrowser().Busy() && !window->timTimer().isActive();
  }

  // runJavaScript answers later through a callback, so this runs the event loop until the answer
  // has come. After a timeout it warns and returns an invalid QVariant, which converts to an empty
  // string or list.
  static QVariant RunJavaScript(frmBrowser* window, const QString& script) {
    QVariant result;
    bool done = false;
    window->brwWebBrowser().page()->runJavaScript(script, [&](const QVariant& value) {
      result = value;
      done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, kLoadTimeoutMs)) qWarning("script did not finish");
    return result;
  }

  // Clicks an element of the page with the mouse, as the user does. A script's click() carries
  // no user gesture, and the engine treats what such a click starts differently (Back skips
  // the pages that were left without one).
  static void ClickElement(frmBrowser* window, const QString& id) {
    // The script returns the element's centre within the visible part of the page: a box at left
    // 10, top 20, sized 100 by 30, gives (60, 35). The element must be in view, since nothing
    // scrolls to it. If the id is unknown the script fails and the list is empty, which the size
    // check below catches.
    const QVariantList centre =
        RunJavaScript(window, QStringLiteral("(function() {"
                                             "  var r = document.getElementById('%1')"
                                             "      .getBoundingClientRect();"
                                             "  return [r.left + r.width / 2, r.top + r.height / 2];"
                                             "})()")
                                  .arg(id))
            .toList();
    // The web view passes its input to an inner widget, its focus proxy. A mouse event has to be
    // sent there for the page to receive it.
    QWidget* surface = window->brwWebBrowser().focusProxy();
    QVERIFY(surface != nullptr);
    QVERIFY(centre.size() == 2);
    QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier,
                      QPoint(qRound(centre[0].toDouble()), qRound(centre[1].toDouble())));
  }

 private slots:
  // Many tests load from this server. If it could not listen, failing here stops the run at once
  // instead of letting them time out one by one.
  void initTestCase() { QVERIFY(server_.IsListening()); }

  // The order matters: the settings are cleared and the dialogs reset before the main window is
  // built on them, so its start sees neither values nor answers from an earlier test.
  void init() {
    testing::ClearIniSettings(kApp);
    dialogs_.Reset();
    server_.requests.clear();
    main_ = std::make_unique<app::frmMain>(disk_, dialogs_);
    main_->resize(1000, 800);
    main_->show();
    // Focus, key and mouse events need a window that is really on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
    services_ = std::make_unique<browser::BrowserServices>(
        browser::BrowserServices{main_->Children(), disk_});
  }

  void cleanup() {
    // Checked first, so that a question the program asked without a scripted answer is reported by
    // its text, before closing the windows could add others.
    QVERIFY2(dialogs_.Unexpected().isEmpty(), qPrintable(dialogs_.Unexpected().join("; ")));
    QVERIFY(dialogs_.Asked().isEmpty());  // a browser window never asks the program's questions
    // Closes the windows as the program does, so a browser window that refused to close would fail
    // the test here.
    QVERIFY(Children().CloseAll());
    // Closed windows go at the next turn of the event loop, before the main window does.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The services were built from the main window's child windows. They are released after the
    // main window, so they still exist while it is being destroyed.
    main_.reset();
    services_.reset();
  }

  // An empty title means that the name is not known beforehand: the test then accepts any name
  // that is not empty, as for the engine's own error page.
  void openingShowsNoCaptionUntilTheFirstLoadEnds_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("title");
    QTest::newRow("file path") << Fixture("first.htm") << "First Page";
    QTest::newRow("web page") << server_.Url("/page/Fast") << "Fast";
    QTest::newRow("slow web page") << server_.Url("/slow/Slow") << "Slow";
    QTest::newRow("missing file") << Fixture("missing.htm") << "";
  }

  // Checks the state right after opening, before the event loop has run, and then again once the
  // load has ended.
  void openingShowsNoCaptionUntilTheFirstLoadEnds() {
    QFETCH(QString, address);
    QFETCH(QString, title);
    frmBrowser* window = Open(address);
    // Made after Open has returned, so it records the changes that come later. The next line
    // checks that the caption was empty up to here.
    QSignalSpy captions(window, &QWidget::windowTitleChanged);
    QCOMPARE(window->windowTitle(), QString());
    QCOMPARE(Children().ActiveChild(), window);
    QCOMPARE(window->Kind(), platform::WindowKind::Browser);
    QCOMPARE(window->Identity(), address);
    QCOMPARE(window->cboAddress()->count(), 1);
    QCOMPARE(window->cboAddress()->itemText(0), address);
    // The first load runs without the timer, unlike one started by Enter or a toolbar button,
    // while the browser is already busy.
    QVERIFY(!window->timTimer().isActive());
    QVERIFY(window->brwWebBrowser().Busy());

    QSignalSpy completed(&window->brwWebBrowser(), &browser::BrowserComponent::DownloadComplete);
    QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, kLoadTimeoutMs);
    const QString name = window->brwWebBrowser().LocationName();
    if (!title.isEmpty()) QCOMPARE(name, title);
    QVERIFY(!name.isEmpty());
    // Exactly one change, from empty to the page's name. If "Working..." had come in between, the
    // list would have two or more entries.
    QCOMPARE(Captions(captions), QStringList{name});
    QCOMPARE(SubWindowOf(window)->windowTitle(), name);
    QVERIFY(!window->timTimer().isActive());
    QCOMPARE(window->Identity(), address);
  }

  // The expected places are computed in twips, 1440 to the inch. On a 96 dpi screen a pixel is 15
  // twips, so the toolbar's 540 are 36 pixels and the address strip's 675 are 45.
  void controlsArePlacedInTwips() {
    frmBrowser* window = OpenLoaded(Fixture("first.htm"), "First Page");
    SubWindowOf(window)->resize(700, 500);
    // The frame takes some of the 700 pixels. The inner window being narrower than that shows that
    // the new size has reached it, so that the sizes read next are the new ones.
    QTRY_VERIFY(window->width() < 700);
    const int w = window->width();
    const int h = window->height();
    QCOMPARE(window->tbToolBar()->geometry(), QRect(0, 0, w, TwipsToPixelsY(540)));
    QCOMPARE(window->picAddress()->geometry(),
             QRect(0, TwipsToPixelsY(540), w, TwipsToPixelsY(675)));
    QCOMPARE(window->lblAddress()->geometry(), platform::TwipsToPixelsRect(45, 60, 3075, 255));
    const double width = platform::PixelsToTwipsX(w);
    const double height = platform::PixelsToTwipsY(h);
    // Moved under the label by Load: 60 + 255 + 15; as wide as the window less 100.
    QCOMPARE(window->cboAddress()->geometry(),
             platform::TwipsToPixelsRect(50, 330, width - 100, 315));
    // 1215 is the toolbar's 540 plus the address strip's 675. A further 100 stay free at the
    // bottom: a window 6000 twips high gives the page 6000 - 1215 - 100 = 4685.
    QCOMPARE(window->brwWebBrowser().geometry(),
             platform::TwipsToPixelsRect(50, 1215, width - 100, height - 1215 - 100));
    // The ampersand makes Alt+A the access key, and the buddy is the widget that gets the focus.
    // The label's link to the box for screen readers comes from the buddy as well.
    QCOMPARE(window->lblAddress()->text(), QStringLiteral("&Address:"));
    QCOMPARE(window->lblAddress()->buddy(), window->cboAddress());
    QVERIFY(window->cboAddress()->isEditable());
    QCOMPARE(window->timTimer().interval(), 5);
  }

  // Checked before anything resizes the window. On a 96 dpi screen the size is 436 by 342 pixels.
  void designSize() {
    frmBrowser* window = Open(Fixture("first.htm"));
    QCOMPARE(window->size(), platform::TwipsToPixels(6540, 5130));
  }

  // Buttons and images count from 1 while actions() counts from 0, hence the i - 1. Button i and
  // image i must belong together, so a new button has to go into both lists at the same place.
  void toolbarButtonsAndImages() {
    frmBrowser* window = Open(Fixture("first.htm"));
    const QStringList keys{"Back", "Forward", "Stop", "Refresh", "Home", "Search"};
    QCOMPARE(window->tbToolBar()->actions().size(), keys.size());
    QCOMPARE(window->imlIcons().Count(), keys.size());
    QCOMPARE(window->tbToolBar()->iconSize(), QSize(24, 24));
    for (int i = 1; i <= keys.size(); ++i) {
      QAction* button = window->ToolbarButton(i);
      QCOMPARE(button, window->tbToolBar()->actions().at(i - 1));
      QCOMPARE(button->data().toString(), keys[i - 1]);
      QCOMPARE(button->toolTip(), keys[i - 1]);
      QVERIFY(!button->isSeparator());
      QVERIFY(!window->imlIcons().Image(i).isNull());
      // Equal cache keys mean that the button shares the very icon of the list, not just one that
      // looks the same.
      QCOMPARE(button->icon().cacheKey(), window->imlIcons().Image(i).cacheKey());
      QCOMPARE(window->imlIcons().Image(i).pixmap(24, 24).size(), QSize(24, 24));
    }
  }

  // The pictures drawn for systems without an icon theme.
  void bundledPicturesExist_data() {
    QTest::addColumn<QString>("path");
    for (const char* name : {"back", "forward", "stop", "refresh", "home", "search"})
      QTest::newRow(name) << QStringLiteral(":/icons/browser-%1.svg").arg(QLatin1String(name));
    QTest::newRow("window") << QStringLiteral(":/icons/browser.svg");
  }

  // A missing file would give an empty image and fail the size check. Counting the pixels that are
  // not fully transparent also catches a picture that loads but draws nothing: more than 40 of the
  // 576 must be painted.
  void bundledPicturesExist() {
    QFETCH(QString, path);
    const QImage image = QIcon(path).pixmap(24, 24).toImage();
    QCOMPARE(image.size(), QSize(24, 24));
    int painted = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) painted += qAlpha(image.pixel(x, y)) > 0;
    QVERIFY2(painted > 40, qPrintable(QString::number(painted)));
  }

  void windowIconAndNoClosePrompt() {
    frmBrowser* window = OpenLoaded(Fixture("first.htm"), "First Page");
    // Icons made separately have different cache keys even for the same picture, so the rendered
    // images are compared instead.
    const QImage own = QIcon(":/icons/browser.svg").pixmap(16, 16).toImage();
    QCOMPARE(window->windowIcon().pixmap(16, 16).toImage(), own);
    QCOMPARE(SubWindowOf(window)->windowIcon().pixmap(16, 16).toImage(), own);
    // A widget without an icon of its own can report an inherited one, so the two pictures must
    // differ for the checks above to prove anything.
    QVERIFY(own != QIcon(":/icons/tagwright.svg").pixmap(16, 16).toImage());
    // No answer is scripted here, so a question on closing would be reported as unexpected by
    // cleanup.
    QVERIFY(Children().Close(window));
    QVERIFY(Children().ChildWindows().isEmpty());
  }

  // Follows one window through two navigations, by Enter and by the drop-down list, and checks
  // that its identity moves with the text in the box while the list keeps its one entry.
  void enterNavigatesAndChoosingTheEntryGoesBack() {
    const QString opening = server_.Url("/page/Opening");
    frmBrowser* window = OpenLoaded(opening, "Opening");
    QSignalSpy captions(window, &QWidget::windowTitleChanged);
    // The server's delayed answer leaves time to see the "Working..." caption.
    const QString typed = server_.Url("/slow/Typed");
    TypeAddress(window, typed);
    QCOMPARE(window->Identity(), typed);
    QVERIFY(!window->timTimer().isActive());  // typing alone navigates nowhere
    PressEnter(window);
    QVERIFY(window->timTimer().isActive());
    QTRY_COMPARE(window->windowTitle(), kWorking);
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), kLoadTimeoutMs);
    QCOMPARE(window->windowTitle(), QStringLiteral("Typed"));
    // The first and last captions are compared and not the whole list, so others may come in
    // between while the page loads.
    QCOMPARE(Captions(captions).first(), kWorking);
    QCOMPARE(Captions(captions).last(), QStringLiteral("Typed"));
    QCOMPARE(window->cboAddress()->count(), 1);
    QCOMPARE(window->cboAddress()->itemText(0), opening);
    QCOMPARE(window->Identity(), typed);
    // The window is found by its present identity, so the address it was opened with no longer
    // leads to it.
    QVERIFY(Children().FindBrowser(opening) == nullptr);
    QCOMPARE(Children().FindBrowser(typed), window);

    // Choosing the one entry of the drop-down list puts it back in the box and goes there.
    QComboBox* box = window->cboAddress();
    box->showPopup();
    QTRY_VERIFY(box->view()->isVisible());
    // Marks the entry without choosing it; the Return key sent to the list makes the choice, as it
    // does for the user.
    box->view()->setCurrentIndex(box->model()->index(0, 0));
    QTest::keyClick(box->view(), Qt::Key_Return);
    QCOMPARE(window->Identity(), opening);
    QVERIFY(window->timTimer().isActive());
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), kLoadTimeoutMs);
    QCOMPARE(window->windowTitle(), QStringLiteral("Opening"));
    QCOMPARE(window->cboAddress()->count(), 1);
    QCOMPARE(Children().FindBrowser(opening), window);
  }

  // The box never swaps what was typed for its list entry, not even for one that differs only
  // in letter case: one navigation, to exactly the typed text, which stays the identity.
  void enterKeepsTheTypedTextExactly() {
    const QString opening = server_.Url("/page/Opening");
    frmBrowser* window = OpenLoaded(opening, "Opening");
    // Forgets the request of the opening page, so the list checked at the end holds what this one
    // navigation caused.
    server_.requests.clear();
    const QString typed = server_.Url("/page/OPENING");
    TypeAddress(window, typed);
    PressEnter(window);
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), kLoadTimeoutMs);
    QCOMPARE(window->windowTitle(), QStringLiteral("OPENING"));
    window->brwWebBrowser().setFocus();  // the box loses the focus: still nothing changes
    // Leaves time for a second navigation set off by the loss of focus, which would show as
    // another request or a changed identity.
    QTest::qWait(200);
    QCOMPARE(window->Identity(), typed);
    QCOMPARE(window->cboAddress()->itemText(0), opening);
    QCOMPARE(server_.requests, QStringList{"/page/OPENING"});
    QCOMPARE(Children().FindBrowser(typed), window);
  }

  // Only Enter navigates; other keys are the box's own, and Enter still reaches the box.
  void otherKeysOnlyEdit() {
    frmBrowser* window = OpenLoaded(Fixture("first.htm"), "First Page");
    QComboBox* box = window->cboAddress();
    box->setFocus();
    // The cursor goes to the end so that Backspace takes the "m" off "first.htm". The "m" typed
    // later puts it back, and so the identity equals the original path again.
    box->lineEdit()->end(false);
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Tab);
    box->setFocus();
    QTest::keyClicks(box, "m");
    QCOMPARE(window->Identity(), Fixture("first.htm"));
    QVERIFY(!window->timTimer().isActive());
    QCOMPARE(window->brwWebBrowser().LocationName(), QStringLiteral("First Page"));
    // Shows that the window's handling of Enter does not swallow the key: the line edit must still
    // report it, exactly once.
    QSignalSpy returned(box->lineEdit(), &QLineEdit::returnPressed);
    PressEnter(window);
    QCOMPARE(returned.count(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), kLoadTimeoutMs);
    QCOMPARE(window->cboAddress()->count(), 1);
  }

  void theAccessKeyFocusesTheAddressBox() {
    frmBrowser* window = OpenLoaded(Fixture("first.htm"), "First Page");
    // The focus has to leave the box first, or the check at the end would hold without the access
    // key.
    window->brwWebBrowser().setFocus();
    QTRY_VERIFY(!window->cboAddress()->hasFocus());
    // Qt matches shortcuts, the label's access key among them, against the active window.
    main_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main_.get()));
    QTest::keyClick(main_.get(), Qt::Key_A, Qt::AltModifier);
    QTRY_VERIFY(window->cboAddress()->hasFocus());
  }

  void followingALinkChangesOnlyTheCaption() {
    const QString path = Fixture("first.htm");
    frmBrowser* window = OpenLoaded(path, "First Page");
    ClickElement(window, "next");
    QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QStringLiteral("Second Page"),
                              kLoadTimeoutMs);
    QVERIFY(!window->timTimer().isActive());  // the page navigated, not the user
    // The identity follows the address box, not the page on show, so the window is still found by
    // the path it was opened with.
    QCOMPARE(window->Identity(), path);
    QCOMPARE(window->cboAddress()->count(), 1);
    QCOMPARE(Children().FindBrowser(path), window);

    // Back through the toolbar: the caption follows, the address stays.
    Click(window, "Back");
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), kLoadTimeoutMs);
    QCOMPARE(window->windowTitle(), QStringLiteral("First Page"));
    Click(window, "Forward");
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), kLoadTimeoutMs);
    QCOMPARE(window->windowTitle(), QStringLiteral("Second Page"));
    QCOMPARE(window->Identity(), path);
  }

  void aMoveWithoutHistoryOnlyRefreshesTheCaption_data() {
    QTest::addColumn<QString>("key");
    QTest::newRow("Back") << "Back";
    QTest::newRow("Forward") << "Forward";
  }

  // A window with one page has nowhere to go back or forward to. The timer still has to run and
  // stop by itself, since no load will come to end it.
  void aMoveWithoutHistoryOnlyRefreshesTheCaption() {
    QFETCH(QString, key);
    frmBrowser* window = OpenLoaded(Fixture("first.htm"), "First Page");
    const QUrl url = window->brwWebBrowser().url();
    // A false caption makes the refresh visible; with the right one already there, the check below
    // would pass even if nothing were done.
    window->setWindowTitle(QStringLiteral("stale"));
    QSignalSpy completed(&window->brwWebBrowser(), &browser::BrowserComponent::DownloadComplete);
    Click(window, key.toLatin1().constData());
    QVERIFY(window->timTimer().isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!window->timTimer().isActive(), 200);
    QCOMPARE(window->windowTitle(), QStringLiteral("First Page"));
    // Gives a load that should not happen time to end and be counted.
    QTest::qWait(300);
    QCOMPARE(completed.count(), 0);
    QCOMPARE(window->brwWebBrowser().url(), url);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
  }

  void stopDuringASlowLoad() {
    frmBrowser* window = OpenLoaded(server_.Url("/page/Fast"), "Fast");
    TypeAddress(window, server_.Url("/slow/Slow"));
    PressEnter(window);
    QTRY_COMPARE(window->windowTitle(), kWorking);
    // Stop is pressed only after the request has reached the server, so it interrupts a load that
    // is really under way.
    QTRY_VERIFY(server_.requests.contains(QStringLiteral("/slow/Slow")));
    Click(window, "Stop");
    // These checks do not wait: Stop must end the timer and the load and restore the caption
    // before the click returns.
    QVERIFY(!window->timTimer().isActive());
    QVERIFY(!window->brwWebBrowser().Busy());
    QCOMPARE(window->windowTitle(), window->brwWebBrowser().LocationName());
    QVERIFY(window->windowTitle() != kWorking);
    // The slow answer comes too late: the page that was showing stays.
    QTest::qWait(testing::LocalHttpServer::kSlowDelayMs + 500);
    QVERIFY(Idle(window));
    QCOMPARE(window->brwWebBrowser().LocationName(), QStringLiteral("Fast"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Fast"));
  }

  // Here no earlier page exists to fall back on, so the caption is just compared with what the
  // browser reports, and must be neither the late page's title nor "Working...".
  void stopWhileOpening() {
    frmBrowser* window = Open(server_.Url("/slow/Slow"));
    QTRY_VERIFY(server_.requests.contains(QStringLiteral("/slow/Slow")));
    Click(window, "Stop");
    QVERIFY(Idle(window));
    QCOMPARE(window->windowTitle(), window->brwWebBrowser().LocationName());
    QTest::qWait(testing::LocalHttpServer::kSlowDelayMs + 500);
    QVERIFY(window->windowTitle() != QStringLiteral("Slow"));
    QVERIFY(window->windowTitle() != kWorking);
  }

  void homeAndSearchUseTheirSettings_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("title");
    QTest::newRow("Home, file") << "Home" << "HomePage" << Fixture("home.htm") << "Test Home";
    QTest::newRow("Home, web page")
        << "Home" << "HomePage" << server_.Url("/page/Web%20Home") << "Web Home";
    // Nothing is saved for this row and init has cleared the settings, so Home has to fall back on
    // the program's own page.
    QTest::newRow("Home, not set") << "Home" << "" << "" << "Tagwright Home";
    QTest::newRow("Search, file")
        << "Search" << "SearchPage" << Fixture("search.htm") << "Test Search";
  }

  void homeAndSearchUseTheirSettings() {
    QFETCH(QString, key);
    QFETCH(QString, setting);
    QFETCH(QString, value);
    QFETCH(QString, title);
    if (!setting.isEmpty()) disk_.SaveSetting(kApp, "Browser", setting, value);
    const QString opening = Fixture("first.htm");
    frmBrowser* window = OpenLoaded(opening, "First Page");
    Click(window, key.toLatin1().constData());
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), kLoadTimeoutMs);
    QCOMPARE(window->windowTitle(), title);
    // Home and Search load another page but leave the address box alone, so the identity stays the
    // opening address.
    QCOMPARE(window->Identity(), opening);
  }

  void refreshReloadsTheCurrentPage() {
    QTemporaryDir dir;
    const QString path = dir.filePath("page.htm");
    // The file object ends with the call, which closes the file and writes out its contents before
    // the browser reads it.
    auto write = [&](const QByteArray& title) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("<title>" + title + "</title>");
    };
    write("Before");
    frmBrowser* window = OpenLoaded(path, "Before");
    write("After");
    Click(window, "Refresh");
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), kLoadTimeoutMs);
    QCOMPARE(window->windowTitle(), QStringLiteral("After"));
  }

  // On a 96 dpi screen, 4 pixels are 60 twips, less than the 100 taken off the width, and 60
  // pixels are 900, less than the 1315 taken off the height. "Tiny" falls short in both.
  void layoutFollowsTheWindowAndSkipsNegativeSizes_data() {
    QTest::addColumn<QSize>("size");  // the window's inner size in pixels
    QTest::newRow("large") << QSize(900, 600);
    QTest::newRow("too narrow") << QSize(4, 600);
    QTest::newRow("too low") << QSize(900, 60);
    QTest::newRow("tiny") << QSize(2, 2);
  }

  void layoutFollowsTheWindowAndSkipsNegativeSizes() {
    QFETCH(QSize, size);
    frmBrowser* window = OpenLoaded(Fixture("first.htm"), "First Page");
    // The sizes before the change are what a skipped dimension must keep.
    const QRect box = window->cboAddress()->geometry();
    const QSize view = window->brwWebBrowser().size();
    window->resize(size);
    // Read back from the window instead of computed from the row, so the expected sizes follow the
    // size it really got.
    const double width = platform::PixelsToTwipsX(window->width());
    const double height = platform::PixelsToTwipsY(window->height());
    // Width and height are skipped separately: at 900 by 60 pixels the page still takes its new
    // width and keeps its old height. A result of exactly 0 is still applied.
    const bool wide = width - 100 >= 0;
    const bool high = height - 1215 - 100 >= 0;
    QCOMPARE(window->cboAddress()->width(),
             wide ? TwipsToPixelsX(width - 100) : box.width());
    QCOMPARE(window->cboAddress()->pos(), box.topLeft());
    QCOMPARE(window->brwWebBrowser().width(),
             wide ? TwipsToPixelsX(width - 100) : view.width());
    QCOMPARE(window->brwWebBrowser().height(),
             high ? TwipsToPixelsY(height - 1315) : view.height());
    QCOMPARE(window->brwWebBrowser().pos(), platform::TwipsToPixelsPoint(50, 1215));
  }

  void minimisingAndRestoringKeepsTheWindowUsable() {
    frmBrowser* window = OpenLoaded(Fixture("first.htm"), "First Page");
    QMdiSubWindow* sub = SubWindowOf(window);
    sub->resize(600, 450);
    QTRY_VERIFY(window->height() < 450);
    const QSize view = window->brwWebBrowser().size();
    sub->showMinimized();
    QTRY_VERIFY(sub->isMinimized());
    // Lets layout changes that come after the minimising run before the sizes are checked.
    QTest::qWait(50);
    QVERIFY(window->brwWebBrowser().width() >= 0);
    QVERIFY(window->brwWebBrowser().height() >= 0);
    sub->showNormal();
    // The exact former size must come back, so nothing from the minimised layout may stick.
    QTRY_COMPARE(window->brwWebBrowser().size(), view);
    TypeAddress(window, Fixture("second.htm"));
    PressEnter(window);
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), kLoadTimeoutMs);
    QCOMPARE(window->windowTitle(), QStringLiteral("Second Page"));
  }

  // The keys of every browser, sent as real key events to the window's address box and to
  // its page; the main window's menus get none.
  void browserKeysDoWhatTheirButtonsDo() {
    // Loads two pages first, so that there is a history for Alt+Left and Alt+Right to move
    // through.
    frmBrowser* window = OpenLoaded(Fixture("first.htm"), "First Page");
    TypeAddress(window, Fixture("second.htm"));
    PressEnter(window);
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window) && window->windowTitle() == "Second Page", kLoadTimeoutMs);
    // Keys go to the active window, as the user's do.
    window->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window->window()));
    QWidget* box = window->cboAddress();
    box->setFocus();
    // Keys meant for the page go to the inner widget that takes its input, or to the view itself
    // if there is none. Sending some keys there and others to the box shows that the shortcuts
    // work from both.
    QWidget* page = window->brwWebBrowser().focusProxy() ? window->brwWebBrowser().focusProxy()
                                                          : &window->brwWebBrowser();
    QTest::keyClick(box, Qt::Key_Left, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QString("First Page"), kLoadTimeoutMs);
    QTest::keyClick(page, Qt::Key_Right, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QString("Second Page"), kLoadTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), kLoadTimeoutMs);
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_F5, Qt::NoModifier},
                                         std::pair{Qt::Key_R, Qt::ControlModifier}}) {
      // A new spy for each key, made before the key is sent, so that the reload by F5 cannot count
      // for Ctrl+R.
      QSignalSpy loads(&window->brwWebBrowser(), &browser::BrowserComponent::DownloadComplete);
      QTest::keyClick(box, key, modifiers);
      QTRY_VERIFY_WITH_TIMEOUT(loads.count() >= 1, kLoadTimeoutMs);
    }
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), kLoadTimeoutMs);
    QTest::keyClick(box, Qt::Key_Home, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QString("Tagwright Home"), kLoadTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), kLoadTimeoutMs);
    // Escape stops a slow load.
    TypeAddress(window, server_.Url("/slow/Slow"));
    PressEnter(window);
    // Waits until the load has begun and the caption shows it; an Escape sent earlier could find
    // nothing to stop.
    QTRY_VERIFY_WITH_TIMEOUT(window->brwWebBrowser().Busy() && window->windowTitle() == kWorking,
                             kLoadTimeoutMs);
    QTest::keyClick(box, Qt::Key_Escape);
    QTRY_VERIFY(Idle(window));
    QVERIFY(window->windowTitle() != kWorking);
    // What a screen reader reads.
    QAccessibleInterface* address = QAccessible::queryAccessibleInterface(window->cboAddress());
    QVERIFY(address);
    const auto labels = address->relations(QAccessible::Label);
    // Checked before first() is used, which needs a list that is not empty.
    QVERIFY(!labels.isEmpty());
    QCOMPARE(labels.first().first->text(QAccessible::Name), QString("Address:"));
    for (const auto& [widget, expected] :
         {std::pair<QObject*, QString>{&window->brwWebBrowser(), "Page"},
          std::pair<QObject*, QString>{window->tbToolBar(), "Browser toolbar"}}) {
      QAccessibleInterface* item = QAccessible::queryAccessibleInterface(widget);
      QVERIFY(item);
      QCOMPARE(item->text(QAccessible::Name), expected);
    }
    // Tab reaches the toolbar's buttons.
    const QWidget* back = window->tbToolBar()->widgetForAction(window->ToolbarButton(1));
    // The policy is a set of bits, so it is masked: a button that also takes the focus by a click
    // passes too.
    QCOMPARE(back->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
  }

  // The renderer dies under the page: the program carries on and Refresh brings it back.
  void aDeadRendererLeavesTheProgramRunning_data() {
    QTest::addColumn<bool>("kill");
    QTest::newRow("killed") << true;
    QTest::newRow("crashed") << false;
  }

  // Two pages are open, and one loses its renderer. The other must keep working, and the dead one
  // must come back in the same window.
  void aDeadRendererLeavesTheProgramRunning() {
    QFETCH(bool, kill);
    frmBrowser* window = OpenLoaded(server_.Url("/page/Survivor"), "Survivor");
    frmBrowser* other = OpenLoaded(Fixture("first.htm"), "First Page");
    QSignalSpy died(window->brwWebBrowser().page(), &QWebEnginePage::renderProcessTerminated);
    // Opening the second window made it the active one; the first must be active again to be typed
    // into.
    Children().Activate(window);
    if (kill) {
      const qint64 pid = window->brwWebBrowser().page()->renderProcessPid();
      // For kill(), a pid of 0 or a negative one means a group of processes, which could include
      // the test itself, so the signal is sent only to a positive one.
      QVERIFY(pid > 0);
      // The leading :: is needed because the data column's variable of the same name hides the
      // function.
      QCOMPARE(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    } else {
      // An address built into the engine that makes the renderer crash by itself.
      TypeAddress(window, "chrome://crash");
      PressEnter(window);
    }
    QTRY_COMPARE_WITH_TIMEOUT(died.count(), 1, kLoadTimeoutMs);
    QTRY_VERIFY(Idle(window));
    QVERIFY(window->windowTitle() != kWorking);
    QCOMPARE(Children().ChildWindows().size(), 2);

    Click(window, "Refresh");
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), kLoadTimeoutMs);
    // In the "crashed" row too, Refresh must bring back the page shown before and not the address
    // that caused the crash.
    QCOMPARE(window->windowTitle(), QStringLiteral("Survivor"));
    // The caption alone could be left over from before; an answer from a script shows that a
    // living renderer holds the page.
    QCOMPARE(RunJavaScript(window, "document.querySelector('h1').textContent").toString(),
             QStringLiteral("Survivor"));
    QCOMPARE(RunJavaScript(other, "document.title").toString(), QStringLiteral("First Page"));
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

  // The new window must be a full child window, with its own address, identity and caption, while
  // the opener keeps its own.
  void pagesOpenNewWindowsOfTheProgram() {
    QFETCH(QString, opening);
    QFETCH(QString, element);
    QFETCH(QString, address);
    QFETCH(QString, title);
    QFETCH(bool, loads);
    QStringList titles{"First Page", "Links"};
    frmBrowser* window = Open(opening);
    // The rows open with one of two pages, so either title ends the wait.
    QTRY_VERIFY_WITH_TIMEOUT(titles.contains(window->windowTitle()), kLoadTimeoutMs);
    const QString openerTitle = window->windowTitle();
    ClickElement(window, element);
    QTRY_COMPARE_WITH_TIMEOUT(Children().ChildWindows().size(), 2, kLoadTimeoutMs);
    // The opener is at index 0 and the new window after it. The cast gives null if the page opened
    // something other than a browser window.
    auto* popup = dynamic_cast<frmBrowser*>(Children().ChildWindows().at(1));
    QVERIFY(popup != nullptr);
    QCOMPARE(Children().ActiveChild(), popup);
    QCOMPARE(popup->Identity(), address);
    QCOMPARE(popup->cboAddress()->count(), 1);
    QCOMPARE(popup->cboAddress()->itemText(0), address);
    QTRY_COMPARE_WITH_TIMEOUT(popup->brwWebBrowser().LocationName(), title, kLoadTimeoutMs);
    // A page written by its opener loads nothing, so nothing sets the caption.
    QTRY_COMPARE_WITH_TIMEOUT(popup->windowTitle(), loads ? title : QString(), kLoadTimeoutMs);
    QCOMPARE(Children().FindBrowser(address), popup);
    QCOMPARE(window->windowTitle(), openerTitle);
    QCOMPARE(window->Identity(), opening);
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

  // The page puts the result of each dialog into its title, so the title shows that the answer
  // went back to the script.
  void javaScriptDialogsWork() {
    QFETCH(QString, function);
    QFETCH(bool, accept);
    QFETCH(QString, input);
    QFETCH(QString, shown);
    QFETCH(QString, title);
    frmBrowser* window = OpenLoaded(Fixture("dialogs.htm"), "Dialogs");
    // Made before the script runs, because its timer has to be going when the dialog opens its own
    // event loop.
    PageDialogAnswerer answerer({{accept, input}});
    // setTimeout lets this script finish at once and the dialog open afterwards. Called directly,
    // the function would hold back the script's result until the dialog was closed.
    RunJavaScript(window, QStringLiteral("setTimeout(%1, 0)").arg(function));
    QTRY_COMPARE_WITH_TIMEOUT(window->brwWebBrowser().LocationName(), title, kLoadTimeoutMs);
    QCOMPARE(answerer.seen, QStringList{shown});
  }

  // Tries both ways to a download, a link clicked in the page and an address typed by the user,
  // and checks that neither leaves a file, a dialog or a changed caption.
  void downloadsAreRefusedQuietly() {
    QTemporaryDir downloads;
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    // The default profile is shared with the tests that follow, so its folder is remembered and
    // put back.
    const QString previous = profile->downloadPath();
    profile->setDownloadPath(downloads.path());
    frmBrowser* window = OpenLoaded(server_.Url("/links"), "Links");
    QSignalSpy asked(profile, &QWebEngineProfile::downloadRequested);
    ClickElement(window, "download");
    QTRY_COMPARE_WITH_TIMEOUT(asked.count(), 1, kLoadTimeoutMs);
    TypeAddress(window, server_.Url("/attachment"));
    PressEnter(window);
    QTRY_COMPARE_WITH_TIMEOUT(asked.count(), 2, kLoadTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), kLoadTimeoutMs);
    // Gives a download that was wrongly accepted time to create its file.
    QTest::qWait(300);
    // Put back before the checks below, since a failing one returns from the test at once.
    profile->setDownloadPath(previous);
    QVERIFY(QDir(downloads.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    // The typed address led to no page, so the caption must return from "Working..." to the page
    // still showing.
    QCOMPARE(window->windowTitle(), QStringLiteral("Links"));
    QCOMPARE(window->brwWebBrowser().LocationName(), QStringLiteral("Links"));
  }
};

TAGWRIGHT_TEST_MAIN(BrowserWindowTest)
#include "tst_browser_window.moc"
