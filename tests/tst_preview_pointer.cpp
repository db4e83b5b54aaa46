// The preview points at what is edited: the element at the editor's caret is outlined in the
// browser window that shows the page's file, and Ctrl+click on an element there takes the
// editor to its start tag. Through the real main window, editor and web engine.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

#include <Qsci/qsciscintilla.h>

#include "app/child_windows.h"
#include "app/commands.h"
#include "app/main_window.h"
#include "browser/browser_component.h"
#include "browser/browser_window.h"
#include "browser/preview_pointer.h"
#include "documents/editor_window.h"
#include "documents/file_commands.h"
#include "editor/caret_pointer.h"
#include "editor/editor_component.h"
#include "platform/settings_store.h"
#include "support/browser_test_server.h"
#include "support/event_loop_wait.h"
#include "support/file_bytes.h"
#include "support/main_window_harness.h"
#include "support/scripted_dialogs.h"
#include "support/settings_stores.h"
#include "support/test_main.h"

using namespace tagwright;
using browser::BrowserWindow;
using browser::kPointerWorld;
using documents::EditorWindow;

namespace {

using testing::kApp;
using testing::kLoadTimeoutMs;

// What the pointer's world says it outlines: the element's name and id ("td#c2", "tbody").
const char* const kOutlined = R"((function () {
  var e = tagwrightPointer.outlined();
  return e === null ? '' : e.localName + (e.id ? '#' + e.id : '');
})())";

// A page script that looks for what is not its own and tries to break it: DOM functions
// replaced, mutations and clicks counted.
const char* const kMeddler = R"(<script>
  window.seen = {mutations: 0, clicks: 0};
  new MutationObserver(function (r) { window.seen.mutations += r.length; })
      .observe(document, {childList: true, subtree: true, attributes: true});
  addEventListener('mousedown', function () { window.seen.clicks++; }, true);
  addEventListener('click', function () { window.seen.clicks++; }, true);
  Element.prototype.getBoundingClientRect = function () { return {left: 0, top: 0, width: 1, height: 1}; };
  Element.prototype.scrollIntoView = function () { throw new Error('no'); };
  Document.prototype.elementFromPoint = function () { return document.body; };
  window.MutationObserver = function () { throw new Error('no'); };
  Object.freeze = function (o) { return o; };
</script>)";

}  // namespace

// Each test starts from a saved page opened in both windows, apart from the one that loads it from
// a web address. Two helpers drive the two directions: caretTo moves the caret and waits for the
// outline, ctrlClick clicks in the browser and leaves the wait for the caret to the test.
class PreviewPointerTest : public QObject {
  Q_OBJECT

  platform::IniSettingsStore settings_;
  testing::ScriptedDialogs dialogs_;
  // Made in init with settings_ and dialogs_. Those are declared before it and so are destroyed
  // after it.
  std::unique_ptr<app::MainWindow> main_;
  std::unique_ptr<QTemporaryDir> dir_;

  // Reaches through main_, so it may be called only between init and cleanup.
  app::MdiChildWindows& windows() { return main_->windows(); }

  // A page that cannot be written ends the whole run with qFatal. QVERIFY would not do here, as it
  // returns without a value and this function has to return the path.
  QString writePage(const QString& name, const QByteArray& bytes) {
    if (!testing::writeFileBytes(dir_->filePath(name), bytes)) qFatal("no fixture");
    return dir_->filePath(name);
  }

  // The first browser among the child windows, or null when there is none. The tests keep to a
  // single browser window, so the first is the one meant.
  BrowserWindow* browserWindow() {
    for (platform::ChildWindow* w : windows().childWindows())
      if (auto* b = dynamic_cast<BrowserWindow*>(w)) return b;
    return nullptr;
  }

  static QWebEnginePage& pageOf(BrowserWindow* browser) {
    return *browser->webView().viewForTests().page();
  }

  // The value of a script in a world of the page; invalid when no answer came in time.
  static QVariant run(BrowserWindow* browser, const QString& source, quint32 world) {
    QVariant result;
    // A flag apart from the result, because a script may well answer with undefined, which arrives
    // as an invalid value and would look like no answer yet.
    bool answered = false;
    pageOf(browser).runJavaScript(source, world, [&](const QVariant& value) {
      result = value;
      answered = true;
    });
    // The answer comes through the event loop, which this wait keeps running. World 0 is the
    // page's own; kPointerWorld is the one that holds tagwrightPointer.
    if (!testing::waitUntil([&] { return answered; }, kLoadTimeoutMs)) return {};
    return result;
  }

  // An empty string means that nothing is outlined, or that the script gave no answer in time.
  static QString outlined(BrowserWindow* browser) {
    return run(browser, kOutlined, kPointerWorld).toString();
  }

  // The page opened in code view and previewed, its browser window done loading.
  [[nodiscard]] std::pair<EditorWindow*, BrowserWindow*> openAndPreview(const QString& path) {
    main_->commands().fileCommands().openInCodeView(path);
    auto* editor = documents::asEditor(windows().activeChild());
    // Gives a pair of null pointers on failure, here and below, which the callers test with editor
    // && browser.
    if (editor == nullptr ||
        !QTest::qWaitFor([editor] { return !editor->needSaved(); }, kLoadTimeoutMs))
      return {};
    main_->menuItem("mnuView_cmdIB")->trigger();
    BrowserWindow* browser = browserWindow();
    // Not busy is asked first, so the script runs only once the view has settled. The document
    // must be complete as well, since the tests measure elements and click on them.
    if (browser == nullptr ||
        !testing::waitUntil([&] { return !browser->webView().Busy() &&
                                         run(browser, "document.readyState", 0) == "complete"; },
                            kLoadTimeoutMs))
      return {};
    return {editor, browser};
  }

  static QsciScintilla& text(EditorWindow* editor) {
    return editor->editor().scintillaForTests();
  }

  // Offset of the first occurrence of a marker in the editor's text, plus delta.
  static long offsetOf(EditorWindow* editor, const QByteArray& marker, int delta = 0) {
    // Counted in bytes, as Scintilla counts its positions. The first occurrence wins, even one
    // inside a tag, so a marker has to be chosen with the whole page in mind. Delta then moves
    // into it: "two" with 1 gives the place between "t" and "w".
    const long at = long(editor->editor().TextBytes().indexOf(marker));
    if (at < 0) qFatal("marker %s not found", marker.constData());
    return at + delta;
  }

  // Puts the caret there, as a click would, and waits for the outline that follows its rest.
  [[nodiscard]] bool caretTo(EditorWindow* editor, BrowserWindow* browser, long offset) {
    windows().activate(editor);
    // Both spies exist before the caret moves, so a signal that comes early is not missed.
    QSignalSpy drawn(&browser->webView().pointer(), &browser::PreviewPointer::outlineChanged);
    QSignalSpy rested(&documents::CaretPointer::of(editor->editor()),
                      &documents::CaretPointer::caretRested);
    text(editor).SendScintilla(QsciScintilla::SCI_GOTOPOS, offset);
    // The outline may already arrive during the wait for the rest. The count is therefore looked
    // at first: waiting then would be for a second signal that need not come. False means that one
    // of the two failed to come in time.
    return rested.wait(kLoadTimeoutMs) &&
           (drawn.count() > 0 || drawn.wait(kLoadTimeoutMs));
  }

  // Ctrl+click, a real mouse event on the view's surface, at the centre of the element the
  // page's own script finds by that selector.
  [[nodiscard]] bool ctrlClick(BrowserWindow* browser, const QString& selector) {
    // The browser is made active first, so a test that then finds the editor active knows that the
    // click brought it back.
    windows().activate(browser);
    // Measured in the pointer's world, because a page may have replaced its own
    // getBoundingClientRect, as kMeddler does. The coordinates are relative to the view, so the
    // element has to be scrolled into sight before.
    const QVariantList box =
        run(browser,
            QStringLiteral("(function(){var r=document.querySelector('%1').getBoundingClientRect();"
                           "return [r.left + r.width / 2, r.top + r.height / 2];})()")
                .arg(selector),
            kPointerWorld)
            .toList();
    // A selector that matches nothing makes the script throw, and the answer is then no list of
    // two numbers.
    if (box.size() != 2) return false;
    // The web view passes its input to an inner widget, its focus proxy; a mouse event sent to the
    // view itself would not reach the page.
    QWidget* surface = browser->webView().viewForTests().focusProxy();
    QTest::mouseClick(surface, Qt::LeftButton, Qt::ControlModifier,
                      QPoint(int(box[0].toDouble()), int(box[1].toDouble())));
    // Says only that the click was sent. Its effect comes later, so callers poll for it.
    return true;
  }

 private slots:
  void init() {
    // Settings left by an earlier test or run would otherwise carry over into this one.
    testing::clearIniSettings(kApp);
    dialogs_.reset();
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(testing::showMainWindow(main_, settings_, dialogs_));
  }

  void cleanup() {
    main_.reset();
    TAGWRIGHT_VERIFY_ALL_ANSWERED(dialogs_);
  }

  // Marker and delta give the caret's place as offsetOf reads them, expected is written the way
  // kOutlined answers, and clicked is the selector for the way back. Clicked has to be "#" and an
  // id, and that id must stand unquoted in the page, because the test looks for "id=" and the name
  // in the source.
  void theElementAtTheCaretIsOutlinedAndCtrlClickComesBack_data() {
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("marker");
    QTest::addColumn<int>("delta");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("clicked");

    const QByteArray sections =
        "<!DOCTYPE html><title>S</title><section id=a><h2 id=ah>A</h2>"
        "<section id=b><p id=bp>text of b<span id=bs>span</span></p></section></section>";
    // Two bytes into "text of b" the caret is in the paragraph's own text, so the innermost
    // element is the p and neither of the sections around it.
    QTest::newRow("nested sections: text in a p") << sections << QByteArray("text of b") << 2
                                                  << "p#bp" << "#bp";
    // A caret within a start tag belongs to the element that the tag opens, not to the one around
    // it. The click goes to another element, since the centre of a section is covered by what is
    // in it.
    QTest::newRow("nested sections: in a start tag's name")
        << sections << QByteArray("<section id=b") << 3 << "section#b" << "#ah";
    QTest::newRow("nested sections: in an attribute") << sections << QByteArray("id=ah") << 4
                                                      << "h2#ah" << "#ah";
    // The end tag still counts as part of its element: the caret is between "</" and "span", and
    // the span is outlined, not its paragraph.
    QTest::newRow("nested sections: in an end tag") << sections << QByteArray("</span>") << 2
                                                    << "span#bs" << "#bs";

    // The source leaves out tbody and the end tags of cells and rows. The parser supplies them, so
    // the elements in the browser cannot be matched to the source by counting written tags.
    const QByteArray table =
        "<!DOCTYPE html><title>T</title><table id=t><tr id=r1><td id=c1>one<td id=c2>two"
        "<tr id=r2><td id=c3>three</table><p id=after>after";
    QTest::newRow("table: implied tbody, a cell") << table << QByteArray("two") << 1 << "td#c2"
                                                  << "#c2";
    QTest::newRow("table: a row's tag") << table << QByteArray("<tr id=r2") << 1 << "tr#r2"
                                        << "#c3";
    // The first "after" is the one in the attribute, so five bytes on the caret stands behind the
    // id, still inside the start tag of the p.
    QTest::newRow("table: after the table") << table << QByteArray("after") << 5 << "p#after"
                                            << "#after";

    // Names in HTML are lowered by the parser, but some SVG names keep their capitals, and "/>"
    // closes an SVG element where it would not close an HTML one.
    const QByteArray svg =
        "<!DOCTYPE html><title>G</title><div id=d><svg id=s width=100 height=100>"
        "<rect id=r x=10 y=10 width=80 height=80 /><foreignObject id=f x=0 y=0 width=10 "
        "height=10></foreignObject></svg></div>";
    QTest::newRow("svg: a rect") << svg << QByteArray("<rect") << 2 << "rect#r" << "#r";
    QTest::newRow("svg: camel-cased name") << svg << QByteArray("<foreignObject") << 3
                                           << "foreignObject#f" << "#d";

    // The script's elements come before and among the parser's: none takes their places.
    const QByteArray scripted =
        "<!DOCTYPE html><title>J</title><p id=one>one</p>"
        "<script>var p = document.createElement('p'); p.id = 'made';"
        "document.body.insertBefore(p, document.body.firstChild);"
        "document.write('<p id=written>written</p>');</script>"
        "<p id=two>two</p><template><p id=inside>in</p></template><p id=three>three</p>"
        "<script>addEventListener('DOMContentLoaded', function () {"
        "var q = document.createElement('p'); q.id = 'late'; q.textContent = 'late';"
        "document.body.insertBefore(q, document.getElementById('three')); });</script>";
    // In the finished page the body's paragraphs are made, one, written, two, late, three. The
    // source has one, two and three outside the script and the template, so its first, second and
    // third are the second, fourth and sixth in the browser.
    QTest::newRow("script: before its elements") << scripted << QByteArray("one</p>") << 1
                                                 << "p#one" << "#one";
    QTest::newRow("script: after document.write") << scripted << QByteArray("two</p>") << 1
                                                  << "p#two" << "#two";
    // The contents of a template are kept in a fragment outside the document tree, so the template
    // itself is the nearest element that can be named.
    QTest::newRow("script: in a template's contents")
        << scripted << QByteArray("in</p>") << 1 << "template" << "#three";
    QTest::newRow("script: after a late insertion") << scripted << QByteArray("three</p>") << 1
                                                    << "p#three" << "#three";
  }

  // Goes there and back for each row: from the caret to the outlined element, then from a click in
  // the browser to the caret.
  void theElementAtTheCaretIsOutlinedAndCtrlClickComesBack() {
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, marker);
    QFETCH(int, delta);
    QFETCH(QString, expected);
    QFETCH(QString, clicked);

    auto [editor, browser] = openAndPreview(writePage("page.htm", page));
    QVERIFY(editor && browser);
    QVERIFY(caretTo(editor, browser, offsetOf(editor, marker, delta)));
    QCOMPARE(outlined(browser), expected);
    // A template shows nothing: there is no box to draw.
    const bool drawn = expected != "template";
    QCOMPARE(!browser->webView().pointer().outlineRect().isEmpty(), drawn);
    QCOMPARE(browser->webView().pointer().overlay().isVisible(), drawn);
    if (drawn) {
      // The frame goes round the element's box, just outside it.
      const QVariantList box =
          run(browser, "(function(){var r=tagwrightPointer.outlined().getBoundingClientRect();"
                       "return [r.left, r.top, r.right, r.bottom];})()", kPointerWorld).toList();
      QCOMPARE(box.size(), 4);
      // The frame is in whole pixels while the element's box may have fractions, hence the
      // tolerance of 1. QRect::right() and bottom() name the last pixel inside, hence the + 1.
      // With an outline width of 2, a box from 8 to 108 would have a frame from 6 to 110, whose
      // right() is 109, and 109 + 1 - 2 gives 108.
      const QRect frame = browser->webView().pointer().outlineRect();
      QVERIFY(qAbs(frame.left() + browser::PreviewPointer::kOutlineWidth - box[0].toDouble()) <= 1);
      QVERIFY(qAbs(frame.top() + browser::PreviewPointer::kOutlineWidth - box[1].toDouble()) <= 1);
      QVERIFY(qAbs(frame.right() + 1 - browser::PreviewPointer::kOutlineWidth - box[2].toDouble()) <= 1);
      QVERIFY(qAbs(frame.bottom() + 1 - browser::PreviewPointer::kOutlineWidth - box[3].toDouble()) <= 1);
    }

    // Back from the browser: the caret at the start tag of the element clicked.
    text(editor).SendScintilla(QsciScintilla::SCI_GOTOPOS, 0);
    // The caret was put at 0 just before, so finding it at the tag shows that the click moved it.
    QVERIFY(ctrlClick(browser, clicked));
    const QString id = clicked.mid(1);
    const long tag = offsetOf(editor, "id=" + id.toUtf8());
    const QByteArray bytes = editor->editor().TextBytes();
    // Searches backwards from the id for the "<" that opens its tag, which is where the caret
    // should land.
    const long start = long(bytes.lastIndexOf('<', tag));
    QTRY_COMPARE(windows().activeChild(), static_cast<platform::ChildWindow*>(editor));
    QTRY_COMPARE(long(text(editor).SendScintilla(QsciScintilla::SCI_GETCURRENTPOS)), start);
    // The keyboard has to follow as well, so that typing goes on in the text at once.
    QCOMPARE(main_->focusWidget(), editor->editor().focusProxy());
  }

  // The browser still shows the file as saved while the text has moved on. Places have to be
  // carried across the edits in both directions.
  void aPageEditedSinceSavingIsMatchedAsSaved() {
    const QString path = writePage(
        "edited.htm", "<!DOCTYPE html><title>E</title><p id=a>a</p><p id=b>b</p><p id=c>c</p>");
    auto [editor, browser] = openAndPreview(path);
    QVERIFY(editor && browser);
    QsciScintilla& edit = text(editor);
    // An element put in before the others, and the first taken out, unsaved.
    edit.SendScintilla(QsciScintilla::SCI_INSERTTEXT, offsetOf(editor, "<p id=a>"),
                       "<div id=n>new</div>");
    // Taken after the insertion, which moved the text behind it by 19 bytes. Once the 13 bytes of
    // this paragraph are gone, the same offset is where "<p id=b>" begins.
    const long a = offsetOf(editor, "<p id=a>a</p>");
    edit.SendScintilla(QsciScintilla::SCI_DELETERANGE, a, 13);
    QVERIFY(editor->needSaved());

    // The paragraph c is now the second p in the text but the third in the browser, so counting in
    // the edited text would outline the wrong one.
    QVERIFY(caretTo(editor, browser, offsetOf(editor, "c</p>")));
    QCOMPARE(outlined(browser), QString("p#c"));
    // In what is new, the element around it as saved.
    QVERIFY(caretTo(editor, browser, offsetOf(editor, "new")));
    QCOMPARE(outlined(browser), QString("body"));

    QVERIFY(ctrlClick(browser, "#b"));
    QTRY_COMPARE(long(edit.SendScintilla(QsciScintilla::SCI_GETCURRENTPOS)),
                 offsetOf(editor, "<p id=b>"));
    // An element that is no longer in the text: where it was.
    QVERIFY(ctrlClick(browser, "#a"));
    QTRY_COMPARE(long(edit.SendScintilla(QsciScintilla::SCI_GETCURRENTPOS)), a);

    // Saved: the browser shows the page again, outlined anew from the caret (at <p id=b> now).
    QSignalSpy loads(&browser->webView(), &browser::BrowserComponent::DownloadComplete);
    // The spy is in place before the save, which by itself makes the browser load the page again.
    QVERIFY(main_->commands().save(editor));
    QVERIFY(loads.wait(kLoadTimeoutMs));
    // The outline is drawn again some time after the load, so the script is asked repeatedly.
    QVERIFY(testing::waitUntil([&] { return outlined(browser) == "p#b"; }, kLoadTimeoutMs));
    // The div added in the editor is now in the browser's document, which shows that the new file
    // was loaded.
    QCOMPARE(run(browser, "document.getElementById('n').textContent", 0).toString(),
             QString("new"));
  }

  // The counterpart of the typing test below: here the caret comes to rest, and that is what
  // scrolls the page.
  void anElementOffScreenIsScrolledIntoView() {
    auto [editor, browser] = openAndPreview(writePage(
        "long.htm", "<!DOCTYPE html><title>L</title><div style='height:5000px'>tall</div>"
                    "<p id=far>far</p>"));
    QVERIFY(editor && browser);
    QVERIFY(caretTo(editor, browser, offsetOf(editor, "far</p>")));
    QCOMPARE(outlined(browser), QString("p#far"));
    // The paragraph lies below 5000 pixels of filler. The view stops short of that by up to its
    // own height, hence a bound of 4000.
    QTRY_VERIFY(pageOf(browser).scrollPosition().y() > 4000);
    const QRect shown = browser->webView().pointer().outlineRect();
    // The frame's rectangle is read afresh on each try, because it moves while the page scrolls.
    QTRY_VERIFY(browser->webView().viewForTests().rect().contains(
        browser->webView().pointer().outlineRect()));
    QVERIFY(!shown.isEmpty());
  }

  void typingLeavesTheBrowserWhereItWasScrolled() {
    auto [editor, browser] = openAndPreview(writePage(
        "typed.htm", "<!DOCTYPE html><title>T</title><div style='height:5000px'>tall</div>"
                     "<p id=far>far</p>"));
    QVERIFY(editor && browser);
    windows().activate(editor);
    // caretTo is of no use here, as it waits for the caret to rest, and a rest is what this test
    // has to avoid.
    QSignalSpy drawn(&browser->webView().pointer(), &browser::PreviewPointer::outlineChanged);
    // The caret there and a letter typed, before it rests.
    text(editor).SendScintilla(QsciScintilla::SCI_GOTOPOS, offsetOf(editor, "far</p>"));
    // Follows the move without a return to the event loop, so the caret has no time to rest in
    // between.
    text(editor).SendScintilla(QsciScintilla::SCI_ADDTEXT, 1, "x");
    QVERIFY(drawn.wait(kLoadTimeoutMs));
    QCOMPARE(outlined(browser), QString("p#far"));
    // The element is known and outlined in the pointer's world, but the page stays at its top. The
    // paragraph is then out of sight, so the frame is empty.
    QCOMPARE(run(browser, "scrollY", 0).toInt(), 0);
    QVERIFY(browser->webView().pointer().outlineRect().isEmpty());
  }

  void anElementPartlyShownIsScrolledUntilWhole() {
    // With the margins at 0 the paragraph takes exactly the pixels from 5000 to 5040, on which the
    // sums below depend.
    auto [editor, browser] = openAndPreview(writePage(
        "part.htm", "<!DOCTYPE html><title>P</title><body style='margin:0'>"
                    "<div style='height:5000px'>tall</div><p id=p style='margin:0;height:40px'>p</p>"));
    QVERIFY(editor && browser);
    // The paragraph's top 20 pixels at the bottom of the view.
    const int height = run(browser, "innerHeight", 0).toInt();
    // The view has to be able to hold the 40 pixels of the paragraph with room to spare.
    QVERIFY(height > 100);
    // With a view 600 high this scrolls to 4420, which puts its lower edge at 5020. Showing the
    // whole paragraph then takes 4440. The script ends in scrollY because scrollTo has no value,
    // and an undefined answer would count as invalid.
    QVERIFY(run(browser, QStringLiteral("scrollTo(0, %1), scrollY").arg(5000 + 20 - height), 0)
                .isValid());
    // The scroll has to have arrived before the caret moves, or the pointer would start from
    // another position.
    QTRY_COMPARE(int(pageOf(browser).scrollPosition().y()), 5000 + 20 - height);
    QVERIFY(caretTo(editor, browser, offsetOf(editor, "p</p>")));
    QCOMPARE(outlined(browser), QString("p#p"));
    // Just far enough: the paragraph's bottom at the view's.
    QTRY_COMPARE(int(pageOf(browser).scrollPosition().y()), 5000 + 40 - height);
  }

  // An isolated world shares the document with the page but has its own globals and prototypes.
  // What kMeddler replaces therefore does not reach the pointer's script, and the pointer's names
  // do not reach the page.
  void thePageCanNeitherSeeNorBreakThePointer() {
    auto [editor, browser] = openAndPreview(writePage(
        "meddler.htm", QByteArray("<!DOCTYPE html><title>M</title>") + kMeddler +
                           "<div style='height:3000px'>tall</div><p id=x>x</p><a id=l "
                           "href='other.htm'>link</a>"));
    QVERIFY(editor && browser);
    // Exists so that the link, if it were followed, would change the window's title to "Other".
    writePage("other.htm", "<title>Other</title>");
    // Taken before the caret moves, to be compared after an outline, a scroll and a Ctrl+click. An
    // element added to the document for the outline would raise this count.
    const QVariant before = run(browser, "document.querySelectorAll('*').length", 0);
    const QVariant seen = run(browser, "JSON.stringify(window.seen)", 0);
    QVERIFY(caretTo(editor, browser, offsetOf(editor, "x</p>")));
    QCOMPARE(outlined(browser), QString("p#x"));
    // Scrolls although the page's own scrollIntoView throws.
    QTRY_VERIFY(pageOf(browser).scrollPosition().y() > 2000);
    QVERIFY(ctrlClick(browser, "#l"));
    QTRY_COMPARE(long(text(editor).SendScintilla(QsciScintilla::SCI_GETCURRENTPOS)),
                 offsetOf(editor, "<a id=l"));
    // The page saw no click and no change of its document, and finds nothing of the pointer;
    // the link was not followed.
    QCOMPARE(run(browser, "JSON.stringify(window.seen)", 0), seen);
    QCOMPARE(run(browser, "document.querySelectorAll('*').length", 0), before);
    QCOMPARE(run(browser, "typeof tagwrightPointer", 0).toString(), QString("undefined"));
    QCOMPARE(browser->windowTitle(), QString("M"));
    QCOMPARE(browserWindow(), browser);
    // Still the editor and one browser: the Ctrl+click, with which a web browser commonly opens a
    // link in a new tab, opened no window.
    QCOMPARE(windows().childWindows().size(), 2);
  }

  void withoutAnEditorCtrlClickIsThePages() {
    auto [editor, browser] = openAndPreview(
        writePage("alone.htm", "<!DOCTYPE html><title>A</title><p id=x>x</p>"
                               "<script>addEventListener('click', function (e) {"
                               "window.ctrl = e.ctrlKey; });</script>"));
    QVERIFY(editor && browser);
    // Checked while the editor is still open, so that the change after closing it means something.
    QVERIFY(browser->webView().pointer().linked());
    // The page has no edits, so closing it raises no question.
    QVERIFY(windows().closeWindow(editor));
    QTRY_VERIFY(!browser->webView().pointer().linked());
    QVERIFY(ctrlClick(browser, "#x"));
    // With the link gone the click reaches the page's own listener, which notes whether Ctrl was
    // held.
    QTRY_COMPARE(run(browser, "window.ctrl === true", 0), QVariant(true));
  }

  void aPageFromTheWebIsNeverPointedAt() {
    // The same file, served from a web address, beside its editor.
    const QString path =
        writePage("web.htm", "<!DOCTYPE html><title>W</title><p id=x>x</p>"
                             "<script>addEventListener('click', function (e) {"
                             "window.ctrl = e.ctrlKey; });</script>");
    testing::LocalHttpServer server;
    QVERIFY(server.isListening());
    // Opened without the preview command, which would show the file itself in a browser window.
    main_->commands().fileCommands().openInCodeView(path);
    auto* editor = documents::asEditor(windows().activeChild());
    QVERIFY(editor);
    BrowserWindow* browser = browser::openBrowser(
        {windows(), settings_}, server.url("/served?" + QUrl::toPercentEncoding(path)));
    QVERIFY(testing::waitUntil([&] { return !browser->webView().Busy() &&
                                            run(browser, "document.readyState", 0) == "complete"; },
                               kLoadTimeoutMs));
    // The pointer's object is missing even from its own world, so there is nothing in such a page
    // that could outline or take a click.
    QCOMPARE(run(browser, "typeof tagwrightPointer", kPointerWorld).toString(), QString("undefined"));
    QVERIFY(!browser->webView().pointer().linked());
    windows().activate(editor);
    // Waits for the rest alone. caretTo would go on to wait for an outline, and the point here is
    // that none comes.
    QSignalSpy rested(&documents::CaretPointer::of(editor->editor()),
                      &documents::CaretPointer::caretRested);
    text(editor).SendScintilla(QsciScintilla::SCI_GOTOPOS, offsetOf(editor, "x</p>"));
    QVERIFY(rested.wait(kLoadTimeoutMs));
    QVERIFY(browser->webView().pointer().outlineRect().isEmpty());
    QVERIFY(ctrlClick(browser, "#x"));
    QTRY_COMPARE(run(browser, "window.ctrl === true", 0), QVariant(true));
    // Checked after the page has had its click: the browser is still the active window, so the
    // editor was not brought forward.
    QCOMPARE(windows().activeChild(), static_cast<platform::ChildWindow*>(browser));
  }
};

// The class with Q_OBJECT is declared in this source file, so the code that moc makes for it has
// to be included after it.
TAGWRIGHT_TEST_MAIN(PreviewPointerTest)
#include "tst_preview_pointer.moc"
