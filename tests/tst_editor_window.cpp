// Editor windows: untitled page numbers, change tracking with the settle timer, the editor's
// border, the keyboard focus, and File > New with the toolbar's New button.
#include <QApplication>
#include <QKeyEvent>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include <memory>

#include "app/child_windows.h"
#include "app/main_window.h"
#include "editor/editor_component.h"
#include "documents/editor_window.h"
#include "platform/settings_store.h"
#include "platform/twips.h"
#include "support/scripted_dialogs.h"
#include "support/settings_stores.h"
#include "support/test_main.h"

using namespace tagwright;
using documents::EditorWindow;

namespace {

// The expected identity of an untitled page: Caption(32768) is "Web Page 32768". The parameter is
// a qint64 like the page counter, so that sums such as start + 1 reach it without narrowing.
QString Caption(qint64 number) { return QStringLiteral("Web Page ") + QString::number(number); }

QStringList captions(const platform::ChildWindowRegistry& registry) {
  QStringList captions;
  for (platform::ChildWindow* window : registry.childWindows()) captions << window->identity();
  return captions;
}

}  // namespace

class EditorWindowTest : public QObject {
  Q_OBJECT

  platform::IniSettingsStore settings_;
  testing::ScriptedDialogs dialogs_;
  std::unique_ptr<app::MainWindow> main_;

  // Shows the main window, for the tests that need one; false, with a warning, when it is not
  // active in time. The caller QVERIFYs it, and then uses Main().
  [[nodiscard]] bool ShowMain() {
    main_ = std::make_unique<app::MainWindow>(settings_, dialogs_);
    main_->show();
    main_->activateWindow();
    // QApplication::focusWidget() reports nothing while the application has no active window, so
    // the focus tests depend on this wait.
    if (QTest::qWaitForWindowActive(main_.get())) return true;
    qWarning("main window not active");
    return false;
  }

  // Stops the run with a clear message when a test forgot ShowMain(), instead of going through a
  // null pointer.
  app::MainWindow& Main() {
    if (!main_) qFatal("Main() before ShowMain()");
    return *main_;
  }

  // Null when no child is active and also when the active child is another kind of window, since
  // the cast fails for both.
  EditorWindow* activeEditor() {
    return dynamic_cast<EditorWindow*>(Main().windows().activeChild());
  }

 private slots:
  void init() {
    testing::clearIniSettings(QStringLiteral("Tagwright"));
    dialogs_.reset();
  }

  void cleanup() {
    if (main_) {
      // What the pages hold is of no interest here: no save prompts.
      for (platform::ChildWindow* window : main_->windows().childWindows())
        if (auto* page = dynamic_cast<EditorWindow*>(window)) page->setClosePrompt({});
      main_->windows().closeAll();
      // Closed windows go once the event loop deletes them: before their main window.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      main_.reset();
    }
    QVERIFY2(dialogs_.unexpected().isEmpty(), qPrintable(dialogs_.unexpected().join('\n')));
  }

  void newPagesAreNumberedAndNumbersNeverReused() {
    QVERIFY(ShowMain());
    app::MdiChildWindows& children = Main().windows();
    const qint64 start = documents::newPageCount();
    EditorWindow* first = documents::newPage(children);
    EditorWindow* second = documents::newPage(children);
    documents::newPage(children);
    QCOMPARE(captions(children), (QStringList{Caption(start + 1), Caption(start + 2), Caption(start + 3)}));
    QCOMPARE(first->kind(), platform::WindowKind::Editor);
    // A new window opens with the design size of its inside.
    QCOMPARE(first->size(), platform::twipsToPixels(EditorWindow::kDesignWidthTwips,
                                                    EditorWindow::kDesignHeightTwips));
    QVERIFY(first->isVisible());
    QCOMPARE(first->windowTitle(), Caption(start + 1));
    QVERIFY(children.closeWindow(second));
    documents::newPage(children);
    QCOMPARE(captions(children), (QStringList{Caption(start + 1), Caption(start + 3), Caption(start + 4)}));
    QCOMPARE(documents::newPageCount(), start + 4);
    // A titled window does not count.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.htm"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    documents::openEditor(children, path);
    QCOMPARE(documents::newPageCount(), start + 4);
  }

  // setNewPageCount() takes the last number used, not the next one, so 32766 makes the first page
  // 32767. That is the largest signed 16-bit value; a counter kept in 16 bits would fail on the
  // second page. The counter stays at 32769 for the tests that follow.
  void pageNumbersGoOnPast32767() {
    QVERIFY(ShowMain());
    app::MdiChildWindows& children = Main().windows();
    documents::setNewPageCount(32766);
    QCOMPARE(documents::newPage(children)->identity(), Caption(32767));
    QCOMPARE(documents::newPage(children)->identity(), Caption(32768));
    QCOMPARE(documents::newPage(children)->identity(), Caption(32769));
    QCOMPARE(documents::newPageCount(), 32769);
  }

  void newPageHasTheFocusAndItsIcon() {
    QVERIFY(ShowMain());
    app::MainWindow& main = Main();
    main.menuItem(QStringLiteral("mnuFile_cmdNew"))->trigger();
    EditorWindow* page = activeEditor();
    QVERIFY(page != nullptr);
    QTRY_VERIFY(page->editor().hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("<p>"));
    QCOMPARE(page->editor().TextBytes(), QByteArray("<p></p>"));
    QVERIFY(page->needSaved());
    const QImage icon = page->windowIcon().pixmap(16, 16).toImage();
    QCOMPARE(icon, QIcon(QStringLiteral(":/icons/editor.svg")).pixmap(16, 16).toImage());
    QVERIFY(icon != QApplication::windowIcon().pixmap(16, 16).toImage());
  }

  void toolbarNewButtonMakesAPage() {
    QVERIFY(ShowMain());
    app::MainWindow& main = Main();
    QAction* button = main.toolbarButton(1);
    QCOMPARE(button->data().toString(), QStringLiteral("New"));
    QWidget* widget = main.toolbar()->widgetForAction(button);
    QVERIFY(widget != nullptr);
    const qint64 start = documents::newPageCount();
    QTest::mouseClick(widget, Qt::LeftButton);
    QCOMPARE(main.windows().childWindows().size(), 1);
    QCOMPARE(activeEditor()->identity(), Caption(start + 1));
    QTRY_VERIFY(activeEditor()->editor().hasFocus());
  }

  void openedFileHasTheFocusAndSettles() {
    QVERIFY(ShowMain());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.htm"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<p>hello</p>\n");
    file.close();

    documents::OpenEditorResult opened = documents::openEditor(Main().windows(), path);
    QCOMPARE(opened.error, std::nullopt);
    EditorWindow* page = opened.window;
    QCOMPARE(page->identity(), path);
    QCOMPARE(Main().windows().activeChild(), page);
    QCOMPARE(page->editor().TextBytes(), QByteArray("<p>hello</p>\n"));
    // Loading raised a change; the settle timer clears it one tick later.
    QVERIFY(page->needSaved());
    QVERIFY(page->settleTimer().isActive());
    QCOMPARE(page->settleTimer().interval(), 1);
    QTRY_VERIFY(!page->needSaved());
    QVERIFY(!page->settleTimer().isActive());
    QTRY_VERIFY(page->editor().hasFocus());

    // One character typed makes it modified; a save and a tick make it not modified again.
    QTest::keyClicks(page->editor().focusProxy(), QStringLiteral("x"));
    QVERIFY(page->needSaved());
    QCOMPARE(page->editor().SaveFile(path), std::nullopt);
    page->startSettleTimer();
    QTRY_VERIFY(!page->needSaved());
    QVERIFY(!page->settleTimer().isActive());
    QTest::keyClicks(page->editor().focusProxy(), QStringLiteral("y"));
    QVERIFY(page->needSaved());

    // A key that was waiting while the save ran arrives before the tick: still modified.
    QCOMPARE(page->editor().SaveFile(path), std::nullopt);
    page->startSettleTimer();
    QCoreApplication::postEvent(page->editor().focusProxy(),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, "z"));
    QTest::qWait(20);
    QVERIFY(!page->settleTimer().isActive());
    QCOMPARE(page->editor().TextBytes(), QByteArray("xy<p>hello</p>\n").insert(2, 'z'));
    QVERIFY(page->needSaved());
  }

  // A failed load still returns a window along with the error, so a caller must look at the error
  // and not take a non-null window for success. The settle timer stays stopped.
  void openFailureIsReturned() {
    QVERIFY(ShowMain());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing.htm"));
    documents::OpenEditorResult opened = documents::openEditor(Main().windows(), path);
    QVERIFY(opened.error.has_value());
    QCOMPARE(opened.error->number, ENOENT);
    QVERIFY(opened.window != nullptr);
    QVERIFY(!opened.window->settleTimer().isActive());
  }

  void newPageStartsUnmodified() {
    QVERIFY(ShowMain());
    EditorWindow* page = documents::newPage(Main().windows());
    QVERIFY(!page->needSaved());
    QVERIFY(!page->settleTimer().isActive());
    QVERIFY(!page->editor().CanUndo());
    QCOMPARE(page->editor().TextBytes(), QByteArray());
    // Without a close prompt installed it closes at once.
    QVERIFY(Main().windows().closeWindow(page));
    QVERIFY(Main().windows().childWindows().isEmpty());
  }

  void closePromptCanRefuse() {
    QVERIFY(ShowMain());
    EditorWindow* page = documents::newPage(Main().windows());
    int asked = 0;
    bool allow = false;
    page->setClosePrompt([&](EditorWindow& window) {
      ++asked;
      // The identity check makes a prompt that was handed the wrong window refuse even when allow
      // is true.
      return &window == page && allow;
    });
    QVERIFY(!Main().windows().closeWindow(page));
    QCOMPARE(Main().windows().childWindows().size(), 1);
    allow = true;
    QVERIFY(Main().windows().closeWindow(page));
    // One question for each attempt: the refused close and the accepted one.
    QCOMPARE(asked, 2);
  }

  // The caption is the page's name, whichever way the name changes; the editor shows that page
  // and reports its changes to it.
  void theCaptionIsThePagesName() {
    EditorWindow window;
    QCOMPARE(&window.editor().page(), &window.page());
    for (const QString& name : {documents::untitledPageName(7), QStringLiteral("/tmp/p.htm")}) {
      window.page().setName(name);
      QCOMPARE(window.windowTitle(), name);
      QCOMPARE(window.identity(), name);
      QCOMPARE(window.editor().focusProxy()->accessibleName(), QStringLiteral("HTML source of ") + name);
    }
    QVERIFY(!window.needSaved());
    window.editor().SetTextBytes("<p>");
    QVERIFY(window.page().isModified());
    QVERIFY(window.needSaved());
  }

  void editorKeepsItsBorder_data() {
    QTest::addColumn<int>("width");   // the window's inner size, pixels
    QTest::addColumn<int>("height");
    QTest::newRow("design size") << platform::twipsToPixelsX(EditorWindow::kDesignWidthTwips)
                                 << platform::twipsToPixelsY(EditorWindow::kDesignHeightTwips);
    QTest::newRow("wide") << 700 << 260;
    // The border is 120 twips on each side, 240 in all, so this window leaves the editor a size of
    // zero, the smallest that is still laid out.
    QTest::newRow("just the border") << platform::twipsToPixelsX(240) << platform::twipsToPixelsY(240);
  }

  void editorKeepsItsBorder() {
    QFETCH(int, width);
    QFETCH(int, height);
    EditorWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(width, height);
    QTRY_COMPARE(window.size(), QSize(width, height));
    // The editor fills the window but for one border, the same on every side (to the pixel
    // that its twips round to), and follows each resize.
    const QRect editor = window.editor().geometry();
    const int border = editor.left();
    QVERIFY(border > 0);
    QCOMPARE(editor.top(), border);
    QVERIFY2(qAbs(width - 1 - editor.right() - border) <= 1, qPrintable(QString::number(width)));
    QVERIFY2(qAbs(height - 1 - editor.bottom() - border) <= 1, qPrintable(QString::number(height)));
  }

  void tooSmallAWindowLeavesTheLayout() {
    EditorWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(300, 200);
    QTRY_COMPARE(window.size(), QSize(300, 200));
    const QRect before = window.editor().geometry();
    QCOMPARE(before, platform::twipsToPixelsRect(120, 120, platform::pixelsToTwipsX(300) - 240,
                                                 platform::pixelsToTwipsY(200) - 240));
    // Narrower than the border: the editor stays where it was.
    window.resize(platform::twipsToPixelsX(200), 200);
    // Waits until the window really has the new width; unchanged editor geometry would prove
    // nothing if the resize had not happened. At 200 twips the editor's width would be 200 - 240 =
    // -40.
    QTRY_COMPARE(window.width(), platform::twipsToPixelsX(200));
    QCOMPARE(window.editor().geometry(), before);
    window.resize(300, platform::twipsToPixelsY(100));
    QTRY_COMPARE(window.height(), platform::twipsToPixelsY(100));
    // The width is valid again here but the height would be 100 - 240 = -140. One bad dimension is
    // enough to leave the whole rectangle alone.
    QCOMPARE(window.editor().geometry(), before);
    // The refusal seen directly: a negative width makes Move() return false although the height is
    // valid.
    QVERIFY(!window.editor().Move(120, 120, -1, 10));
  }
};

TAGWRIGHT_TEST_MAIN(EditorWindowTest)
#include "tst_editor_window.moc"
