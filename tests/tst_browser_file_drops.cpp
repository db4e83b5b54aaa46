// Files dropped from a file manager, delivered as the window system delivers a drag from
// another program: onto the main window they open as File > Open opens them, with its
// questions; onto a browser window's page or address box they are shown in that window.
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMimeData>
#include <QToolBar>
#include <QTemporaryDir>
#include <QWindow>

#include <Qsci/qsciscintilla.h>

#include <memory>

#include "app/child_windows.h"
#include "app/commands.h"
#include "app/main_window.h"
#include "browser/browser_component.h"
#include "browser/browser_window.h"
#include "documents/editor_window.h"
#include "editor/editor_component.h"
#include "support/browser_test_server.h"
#include "support/event_loop_wait.h"
#include "support/file_bytes.h"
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
using platform::MessageButtons;
using platform::MessageIcon;
using testing::kLoadTimeoutMs;

namespace {

const QString kCodeViewQuestion = QStringLiteral(
    "The selected file can be opened in either code or browser view.\r\n"
    "Would you like to open the file in code view?");
const QString kInUse = QStringLiteral("The selected file is already in use.");

// Drags the links over a widget and drops them, as a drag from another program arrives: at the
// top-level window, which finds the widget under the point. True when the drop was taken.
bool drop(QWidget* widget, const QList<QUrl>& urls) {
  QMimeData data;
  data.setUrls(urls);
  QWindow* window = widget->window()->windowHandle();
  const QPoint at = widget->mapTo(widget->window(), widget->rect().center());
  const Qt::DropActions actions = Qt::CopyAction | Qt::LinkAction;
  QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &enter);
  QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &move);
  QDropEvent dropped(QPointF(at), actions, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &dropped);
  // What a drop starts runs once the drop is over.
  QCoreApplication::processEvents();
  return dropped.isAccepted();
}

QList<QUrl> files(const QStringList& paths) {
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  return urls;
}

}  // namespace

class BrowserFileDropsTest : public QObject, testing::MainWindowFixture {
  Q_OBJECT

  testing::LocalHttpServer server_;

  QStringList kinds() {
    QStringList kinds;
    for (platform::ChildWindow* window : windows().childWindows())
      kinds << (window->kind() == platform::WindowKind::Browser ? "browser " : "editor ") +
                   window->identity();
    return kinds;
  }

  BrowserWindow* openBrowser(const QString& address) {
    main_->commands().openBrowser(address);
    return dynamic_cast<BrowserWindow*>(windows().activeChild());
  }

 private slots:
  void initTestCase() { QVERIFY(server_.isListening()); }

  void init() {
    startFresh();
    for (const char* name : {"one.htm", "two.html", "SHOUT.HTM"})
      QVERIFY(testing::writeFileBytes(path(name), QByteArray("<title>") + name + "</title>"));
    for (const char* name : {"style.css", "app.js", "module.mjs"})
      QVERIFY(testing::writeFileBytes(path(name), "/* a */"));
    QVERIFY(testing::writeFileBytes(path("notes.txt"), "notes"));
    QVERIFY(QDir().mkdir(path("folder.htm")));
    QVERIFY(showMain());
  }

  void cleanup() {
    QVERIFY(windows().closeAll());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    main_.reset();
    TAGWRIGHT_VERIFY_ALL_ANSWERED(dialogs_);
  }

  // Each web page asks what Open asks, in the order dropped, and opens in the view chosen; a
  // page already open in one view opens in the other without a question.
  void droppedPagesOpenAsOpenWould_data() {
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QString>("openBefore");  // in code view
    QTest::addColumn<QList<int>>("answers");  // MessageAnswer of each question asked
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QStringList>("opened");
    const int yes = int(MessageAnswer::Yes), no = int(MessageAnswer::No);
    QTest::newRow("a page, code view")
        << QStringList{"one.htm"} << QString() << QList<int>{yes} << QStringList{kCodeViewQuestion}
        << QStringList{"editor one.htm"};
    QTest::newRow("a page, browser view")
        << QStringList{"two.html"} << QString() << QList<int>{no}
        << QStringList{kCodeViewQuestion} << QStringList{"browser two.html"};
    QTest::newRow("three pages")
        << QStringList{"one.htm", "two.html", "SHOUT.HTM"} << QString()
        << QList<int>{yes, no, yes}
        << QStringList{kCodeViewQuestion, kCodeViewQuestion, kCodeViewQuestion}
        << QStringList{"editor one.htm", "browser two.html", "editor SHOUT.HTM"};
    QTest::newRow("a page open in code view")
        << QStringList{"one.htm"} << QString("one.htm") << QList<int>{} << QStringList{}
        << QStringList{"editor one.htm", "browser one.htm"};
    // Style sheets and scripts open in code view, without a question.
    QTest::newRow("a style sheet")
        << QStringList{"style.css"} << QString() << QList<int>{} << QStringList{}
        << QStringList{"editor style.css"};
    QTest::newRow("scripts")
        << QStringList{"app.js", "module.mjs"} << QString() << QList<int>{} << QStringList{}
        << QStringList{"editor app.js", "editor module.mjs"};
    QTest::newRow("a page and its style sheet")
        << QStringList{"style.css", "one.htm"} << QString() << QList<int>{no}
        << QStringList{kCodeViewQuestion} << QStringList{"browser one.htm", "editor style.css"};
    QTest::newRow("a style sheet open in code view")
        << QStringList{"style.css"} << QString("style.css") << QList<int>{} << QStringList{}
        << QStringList{"editor style.css"};
  }

  void droppedPagesOpenAsOpenWould() {
    QFETCH(QStringList, dropped);
    QFETCH(QString, openBefore);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, questions);
    QFETCH(QStringList, opened);
    if (!openBefore.isEmpty())
      main_->commands().fileCommands().openInCodeView(path(openBefore));
    for (int answer : answers) dialogs_.answerMessage(MessageAnswer(answer));
    QStringList paths;
    for (const QString& name : dropped) paths << path(name);
    QVERIFY(drop(main_->mdiArea(), files(paths)));
    QStringList asked;
    for (const testing::AskedQuestion& question : dialogs_.asked()) {
      asked << question.text;
      QCOMPARE(question.buttons, MessageButtons::YesNo);
      QCOMPARE(question.icon, MessageIcon::Question);
      QCOMPARE(question.caption, QString("Tagwright"));
    }
    QCOMPARE(asked, questions);
    QStringList expected;
    for (const QString& entry : opened) expected << entry.section(' ', 0, 0) + ' ' + path(entry.section(' ', 1));
    QCOMPARE(kinds(), expected);
    for (platform::ChildWindow* window : windows().childWindows())
      if (EditorWindow* editor = documents::asEditor(window)) QTRY_VERIFY(!editor->needSaved());
  }

  // Shown in both views already: the message Open gives, and nothing more opens.
  void aPageShownInBothViewsIsInUse() {
    main_->commands().fileCommands().openInCodeView(path("one.htm"));
    openBrowser(path("one.htm"));
    dialogs_.answerMessage(MessageAnswer::OK);
    // Onto the main window's toolbar: the windows cover the workspace.
    QVERIFY(drop(main_->toolbar(), files({path("one.htm")})));
    QCOMPARE(dialogs_.asked().size(), 1);
    QCOMPARE(dialogs_.asked()[0].text, kInUse);
    QCOMPARE(dialogs_.asked()[0].icon, MessageIcon::Information);
    QCOMPARE(windows().childWindows().size(), 2);
  }

  // What is not a web page is refused, each named, before the pages of the drop open; onto an
  // editor window too, whose text stays as it was.
  void otherFilesAreRefusedInOneMessage() {
    main_->commands().fileCommands().openInCodeView(path("one.htm"));
    auto* editor = documents::asEditor(windows().activeChild());
    QVERIFY(editor);
    const QByteArray text = editor->editor().TextBytes();
    dialogs_.answerMessage(MessageAnswer::OK);
    dialogs_.answerMessage(MessageAnswer::Yes);
    const QList<QUrl> dropped = files({path("notes.txt"), path("two.html"), path("folder.htm"),
                                       path("gone.htm"), path("style.css")}) +
                                QList<QUrl>{QUrl("http://127.0.0.1:9/page.htm")};
    QVERIFY(drop(editor->editor().scintillaForTests().viewport(), dropped));
    QCOMPARE(dialogs_.asked().size(), 2);
    const testing::AskedQuestion& refusal = dialogs_.asked()[0];
    QCOMPARE(refusal.text, QString("\"%1\" is not a web page, style sheet or script.\r\n"
                                   "\"%2\" is not a web page, style sheet or script.\r\n"
                                   "\"%3\" was not found.\r\n"
                                   "\"http://127.0.0.1:9/page.htm\" is not a file.\r\n"
                                   "Only web pages (.htm and .html files), style sheets (.css "
                                   "files) and scripts (.js and .mjs files) can be opened.")
                               .arg(path("notes.txt"), path("folder.htm"), path("gone.htm")));
    QCOMPARE(refusal.buttons, MessageButtons::OK);
    QCOMPARE(refusal.icon, MessageIcon::Information);
    QCOMPARE(dialogs_.asked()[1].text, kCodeViewQuestion);
    QCOMPARE(kinds(), (QStringList{"editor " + path("one.htm"), "editor " + path("two.html"),
                                   "editor " + path("style.css")}));
    QCOMPARE(editor->editor().TextBytes(), text);
    for (platform::ChildWindow* window : windows().childWindows())
      QTRY_VERIFY(!documents::asEditor(window)->needSaved());
  }

  // Onto a browser window's page: shown there, as a followed link is; the address box keeps
  // its text. Onto its address box: the address becomes the box's text and is gone to.
  void aDropOntoABrowserWindowShowsItThere_data() {
    QTest::addColumn<bool>("ontoAddressBox");
    QTest::addColumn<bool>("aLink");
    QTest::newRow("a file onto the page") << false << false;
    QTest::newRow("a link onto the page") << false << true;
    QTest::newRow("a file onto the address box") << true << false;
    QTest::newRow("a link onto the address box") << true << true;
  }

  void aDropOntoABrowserWindowShowsItThere() {
    QFETCH(bool, ontoAddressBox);
    QFETCH(bool, aLink);
    BrowserWindow* window = openBrowser(path("one.htm"));
    QVERIFY(window);
    QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QString("one.htm"), kLoadTimeoutMs);
    const QUrl url = aLink ? QUrl(server_.url("/page/Linked")) : QUrl::fromLocalFile(path("two.html"));
    const QString title = aLink ? "Linked" : "two.html";
    QWidget* target = ontoAddressBox ? static_cast<QWidget*>(window->addressBox()->lineEdit())
                                     : static_cast<QWidget*>(&window->webView());
    QVERIFY(drop(target, {url}));
    QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), title, kLoadTimeoutMs);
    QCOMPARE(windows().childWindows().size(), 1);
    QCOMPARE(window->identity(),
             ontoAddressBox ? (aLink ? url.toString() : path("two.html")) : path("one.htm"));
    QCOMPARE(window->addressBox()->count(), 1);
    QVERIFY(dialogs_.asked().isEmpty());
  }
};

TAGWRIGHT_TEST_MAIN(BrowserFileDropsTest)
#include "tst_browser_file_drops.moc"
