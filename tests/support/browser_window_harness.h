#pragma once

// What the browser window tests share: a real main window to open browser windows in, the
// local test server, and the user's ways of driving a window (typing, clicking, keys).

#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QTimer>
#include <QToolBar>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <memory>
#include <optional>

#include "app/child_windows.h"
#include "app/main_window.h"
#include "browser/browser_component.h"
#include "browser/browser_window.h"
#include "browser/info_bar.h"
#include "platform/settings_store.h"
#include "support/browser_test_server.h"
#include "support/event_loop_wait.h"
#include "support/fixtures.h"
#include "support/scripted_dialogs.h"
#include "support/settings_stores.h"

namespace tagwright::testing {

// Answers the questions a page's script asks (alert, confirm, prompt), which a browser window
// shows in the strip across its page. The engine waits for the answer in an event loop of its
// own, so they are answered from a timer inside that loop, with the strip's buttons.
class PageDialogAnswerer {
 public:
  struct Answer {
    bool accept = true;
    QString input;       // typed into a prompt
    bool stop = false;   // ticks "no more dialogs from this page", where it is offered
  };

  explicit PageDialogAnswerer(QList<Answer> answers) : answers_(std::move(answers)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    timer_.start(20);
  }

  // Each question as it was shown, with its kind: "message: ..." or "input: ...", and
  // " [stop offered]" where the strip offered to stop the page's questions.
  QStringList seen;
  // Program windows that were modal while a question waited: there must be none.
  int modalWhileAsked = 0;
  // Answers whose button something else covered, the page say: there must be none.
  int coveredWhileAsked = 0;

 private:
  void tick() {
    if (answers_.isEmpty()) return;
    for (QWidget* widget : QApplication::allWidgets()) {
      auto* bar = qobject_cast<browser::InfoBar*>(widget);
      if (bar == nullptr || !bar->isVisible()) continue;
      const browser::InfoBar::Kind kind = bar->kind();
      if (kind != browser::InfoBar::Kind::Alert && kind != browser::InfoBar::Kind::Confirm &&
          kind != browser::InfoBar::Kind::Prompt)
        continue;
      if (QApplication::activeModalWidget() != nullptr) ++modalWhileAsked;
      const Answer answer = answers_.takeFirst();
      const bool prompt = kind == browser::InfoBar::Kind::Prompt;
      seen << (prompt ? QStringLiteral("input: ") : QStringLiteral("message: ")) + bar->text() +
                  (bar->stopBox()->isVisible() ? QStringLiteral(" [stop offered]") : QString());
      if (prompt && answer.accept) bar->input()->setText(answer.input);
      if (answer.stop && bar->stopBox()->isVisible()) bar->stopBox()->setChecked(true);
      QPushButton* button = answer.accept || !bar->rejectButton()->isVisible()
                                ? bar->acceptButton()
                                : bar->rejectButton();
      QWidget* top = button->window();
      if (top->childAt(top->mapFromGlobal(button->mapToGlobal(button->rect().center()))) != button)
        ++coveredWhileAsked;
      QTest::mouseClick(button, Qt::LeftButton);
      return;
    }
  }

  QList<Answer> answers_;
  QTimer timer_;
};

// The base of a browser window test class: its init() calls startUp() and its cleanup()
// tearDown(), and its initTestCase() checks that the server listens.
class BrowserWindowHarness : public QObject {
 protected:
  using BrowserWindow = browser::BrowserWindow;

  static inline const QString kWorking = QStringLiteral("Working...");

  // A page of tests/fixtures/browser/.
  static QString fixture(const QString& name) {
    return testing::fixture(QStringLiteral("browser"), name);
  }

  static QStringList captionsSeen(const QSignalSpy& spy) {
    QStringList captions;
    for (const QList<QVariant>& change : spy) captions << change.at(0).toString();
    return captions;
  }

  void startUp() {
    clearIniSettings(kApp);
    dialogs_.reset();
    server_.requests.clear();
    main_ = std::make_unique<app::MainWindow>(disk_, dialogs_);
    main_->resize(1000, 800);
    main_->show();
    QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
    services_ = std::make_unique<browser::BrowserServices>(
        browser::BrowserServices{main_->windows(), disk_});
  }

  void tearDown() {
    QVERIFY2(dialogs_.unexpected().isEmpty(), qPrintable(dialogs_.unexpected().join("; ")));
    QVERIFY(dialogs_.asked().isEmpty());  // a browser window never asks the program's questions
    QVERIFY(windows().closeAll());
    // Closed windows go at the next turn of the event loop, before the main window does.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    main_.reset();
    services_.reset();
  }

  app::MdiChildWindows& windows() { return main_->windows(); }

  BrowserWindow* open(const QString& address) { return browser::openBrowser(*services_, address); }

  // A window that loads nothing, for a test that needs only the window: it is opened as any
  // other, on an address that names nothing, so no page (and no renderer) is started.
  BrowserWindow* openWithoutAPage() { return open(QString()); }

  // Opens a window and waits until its first page has loaded; null, with a warning that says
  // what it shows, when it has not loaded in time. The caller QVERIFYs it.
  [[nodiscard]] BrowserWindow* openLoaded(const QString& address, const QString& title) {
    BrowserWindow* window = open(address);
    if (window == nullptr) {
      qWarning("no window for %s", qPrintable(address));
      return nullptr;
    }
    if (waitUntil([&] { return window->windowTitle() == title; }, kLoadTimeoutMs)) return window;
    qWarning("caption is \"%s\", not \"%s\"", qPrintable(window->windowTitle()),
             qPrintable(title));
    return nullptr;
  }

  static QMdiSubWindow* subWindowOf(BrowserWindow* window) {
    return qobject_cast<QMdiSubWindow*>(window->parentWidget());
  }

  // What the user does: type over the address box, then press Enter.
  static void typeAddress(BrowserWindow* window, const QString& text) {
    QComboBox* box = window->addressBox();
    box->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClicks(box, text);
  }

  static void pressEnter(BrowserWindow* window) {
    QTest::keyClick(window->addressBox(), Qt::Key_Return);
  }

  static void click(BrowserWindow* window, const char* key) {
    for (int i = 1; i <= 6; ++i) {
      QAction* button = window->toolbarButton(i);
      if (button->data().toString() == QLatin1String(key)) {
        QTest::mouseClick(window->toolBar()->widgetForAction(button), Qt::LeftButton);
        return;
      }
    }
    QFAIL("no such button");
  }

  static bool idle(BrowserWindow* window) {
    return !window->webView().Busy() && !window->busyPoll().isActive();
  }

  // What the script returned; nothing, with a warning, when it did not finish in time. The
  // caller QVERIFYs that it did.
  [[nodiscard]] static std::optional<QVariant> runJavaScript(BrowserWindow* window,
                                                             const QString& script) {
    // Shared with the callback: the engine may still answer after a time-out.
    auto answer = std::make_shared<std::optional<QVariant>>();
    window->webView().viewForTests().page()->runJavaScript(
        script, [answer](const QVariant& value) { *answer = value; });
    if (waitUntil([&] { return answer->has_value(); }, kLoadTimeoutMs)) return *answer;
    qWarning("script did not finish: %s", qPrintable(script));
    return std::nullopt;
  }

  // What the script returned, as text, or a marker no page says when it did not finish.
  static QString scriptText(BrowserWindow* window, const QString& script) {
    const std::optional<QVariant> answer = runJavaScript(window, script);
    return answer ? answer->toString() : QStringLiteral("<script did not finish>");
  }

  // Clicks an element of the page with the mouse, as the user does. A script's click() carries
  // no user gesture, and the engine treats what such a click starts differently (Back skips
  // the pages that were left without one). The engine drops input that comes before a page's
  // first paint, when the user could not have aimed at anything: the click waits for it.
  // False, with a warning, when the page was not painted or has no such element in time.
  [[nodiscard]] static bool clickElement(BrowserWindow* window, const QString& id) {
    const QString painted =
        QStringLiteral("performance.getEntriesByName('first-contentful-paint').length > 0");
    bool scriptsRan = true;
    const bool shown = waitUntil(
        [&] {
          const std::optional<QVariant> answer = runJavaScript(window, painted);
          scriptsRan = answer.has_value();
          return !scriptsRan || answer->toBool();
        },
        kLoadTimeoutMs);
    if (!shown || !scriptsRan) {
      qWarning("the page was not painted");
      return false;
    }
    const std::optional<QVariant> centre =
        runJavaScript(window, QStringLiteral("(function() {"
                                             "  var r = document.getElementById('%1')"
                                             "      .getBoundingClientRect();"
                                             "  return [r.left + r.width / 2, r.top + r.height / 2];"
                                             "})()")
                                  .arg(id));
    QWidget* surface = window->webView().viewForTests().focusProxy();
    const QVariantList point = centre ? centre->toList() : QVariantList();
    if (surface == nullptr || point.size() != 2) {
      qWarning("no element \"%s\" to click", qPrintable(id));
      return false;
    }
    QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier,
                      QPoint(qRound(point[0].toDouble()), qRound(point[1].toDouble())));
    return true;
  }

  platform::IniSettingsStore disk_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<app::MainWindow> main_;
  std::unique_ptr<browser::BrowserServices> services_;
  LocalHttpServer server_;
};

}  // namespace tagwright::testing
