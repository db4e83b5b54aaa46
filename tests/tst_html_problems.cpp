// The problems of a page marked where they are, in the editor, with their messages.
#include <QAccessible>
#include <QClipboard>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolTip>

#include <Qsci/qsciprinter.h>
#include <Qsci/qsciscintilla.h>

#include <memory>
#include <vector>

#include "editor/editor_component.h"
#include "editor/html_checker.h"
#include "editor/tag_highlight.h"
#include "markup/html_check.h"
#include "markup/html_parser.h"
#include "markup/parse_run.h"
#include "support/editor_harness.h"
#include "support/html_help_steps.h"
#include "support/html_oracles.h"
#include "support/test_main.h"

using namespace tagwright;
using documents::EditorComponent;
namespace markup = tagwright::markup;
using documents::HtmlChecker;
using documents::TagHighlight;
using testing::shownEditor;

using testing::runs;
using testing::send;
using testing::type;

namespace {

// The tooltip's text as the user reads it: a tooltip renders what looks like rich text.
QString tooltipShown() {
  // A message such as "</b> ..." would lose its tags if the tooltip took it for markup. Text that
  // Qt would render as rich text is therefore rendered here as well, so the result equals the
  // message only if the editor has escaped it properly. Plain text comes back as it is.
  const QString text = QToolTip::text();
  if (!Qt::mightBeRichText(text)) return text;
  QTextDocument shown;
  shown.setHtml(text);
  return shown.toPlainText();
}

// Qt has no public access to the tooltip's widget. It is a top-level label with this object name,
// and a hidden one may linger after its tip has gone, so only a visible one counts. Null means
// that no tip is on screen.
QLabel* tooltipLabel() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == QLatin1String("qtooltip_label") && widget->isVisible())
      return qobject_cast<QLabel*>(widget);
  return nullptr;
}

// For use once the editor has been verified: the checker is a child of the editor, and the
// reference is good only as long as the editor lives.
HtmlChecker& checkerOf(EditorComponent& editor) {
  auto* checker = editor.findChild<HtmlChecker*>();
  Q_ASSERT(checker);
  return *checker;
}

// Parses and checks a whole page from scratch, without an editor. The table tests use it directly,
// and the test of edits between checks takes it as the measure for what the editor marks. The
// string view does not copy the page, which has to stay alive during the call.
std::vector<markup::HtmlProblem> problemsOf(const QByteArray& page) {
  const std::string_view text(page.constData(), std::size_t(page.size()));
  return markup::html::problems(text, markup::parse(text));
}

// A valid page around a part of a body.
QByteArray pageWith(const QByteArray& body) {
  // Has a doctype, a language, a title and all end tags, so a problem found in the result comes
  // from the given body.
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head><title>T</title></head>\n<body>\n" + body +
         "\n</body>\n</html>\n";
}

// Text for a failed check: one line for each problem, with its message and the part of the page it
// marks.
QString listed(const QByteArray& page, const std::vector<markup::HtmlProblem>& problems) {
  QString all;
  for (const markup::HtmlProblem& p : problems)
    all += QStringLiteral("%1 [%2]\n").arg(p.message, page.mid(p.start, p.end - p.start));
  return all;
}

}  // namespace

// The first tests run the checker on plain bytes, row by row. The others go through an editor,
// where a check runs in the background after a change and reports with the marked signal, so they
// wait with QTRY macros or a QSignalSpy before they read marks().
class HtmlProblemsTest : public QObject {
  Q_OBJECT

 private slots:
  // Each problem is marked where it is, with a message that names what is wrong: the mistakes
  // the checker before this one missed, and those it found.
  void eachProblemIsFoundWhereItIs_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("marked");  // the text under the squiggle
    QTest::addColumn<QString>("message");    // part of it
    // HTML ignores the slash on an element that is not void, so "<p/>" opens a paragraph and does
    // not close it.
    QTest::newRow("<p/>") << QByteArray("<p/>x") << QByteArray("<p/>") << "<p>";
    QTest::newRow("<div/>") << QByteArray("<div/>x</div>") << QByteArray("<div/>") << "<div>";
    // Without quotes the slash is part of the value, which is "x/". The tag is thus an ordinary
    // start tag, and what is reported is the missing </a>, at the opening "<a".
    QTest::newRow("<a name=x/>") << QByteArray("<a name=x/>x") << QByteArray("<a")
                                 << "<a> is not closed before </body>";
    QTest::newRow("stray </p>") << QByteArray("<div>x</div></p>") << QByteArray("</p>") << "</p>";
    QTest::newRow("unknown end tag")
        << QByteArray("<p>x</trn></p>") << QByteArray("</trn>") << "</trn>";
    QTest::newRow("nested form") << QByteArray("<form><form></form>") << QByteArray("<form>")
                                 << "<form>";
    // The mark is on the start tag that lacks its end, while the message names the end tag that
    // came instead.
    QTest::newRow("unclosed inside another")
        << QByteArray("<div><span>x</div>") << QByteArray("<span") << "</div>";
    // At "</b>" the i opened inside is still open, so the two elements overlap. The mark is on the
    // end tag that comes too early.
    QTest::newRow("misnested") << QByteArray("<p><b>bold <i>both</b> italic</i></p>")
                               << QByteArray("</b>") << "</b>";
    QTest::newRow("stray end tag")
        << QByteArray("<p>x</p></section>") << QByteArray("</section>") << "</section>";
    QTest::newRow("unknown element")
        << QByteArray("<p><foo>x</foo></p>") << QByteArray("<foo") << "<foo>";
    QTest::newRow("id given twice")
        << QByteArray("<p id=\"x\">a</p>\n<p id=\"x\">b</p>") << QByteArray("id=\"x\"") << "\"x\"";
    QTest::newRow("attribute given twice")
        << QByteArray("<p class=a title=t class=b>a</p>") << QByteArray("class=b") << "\"class\"";
    QTest::newRow("unknown character reference")
        << QByteArray("<p>Fish &chips;</p>") << QByteArray("&chips;") << "&chips;";
    QTest::newRow("less-than in text") << QByteArray("<p>1 < 2</p>") << QByteArray("<") << "&lt;";
    // The é takes two bytes and the euro sign three. Offsets counted in characters instead of
    // bytes would mark the wrong place after them.
    QTest::newRow("after characters of many bytes")
        << QByteArray("<p>caf\xC3\xA9 \xE2\x82\xAC </x></p>") << QByteArray("</x>") << "</x>";
  }

  void eachProblemIsFoundWhereItIs() {
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, marked);
    QFETCH(QString, message);
    const QByteArray page = pageWith(body);
    const auto problems = problemsOf(page);
    // Only problems from here on count, so that one reported in the part before the body cannot
    // satisfy a row.
    const long from = long(page.indexOf(body));
    // One problem that fits in place, marked text and message is enough. A mistake may lead to
    // others, and those do not fail the row.
    bool found = false;
    for (const markup::HtmlProblem& problem : problems)
      found = found || (problem.start >= from &&
                        page.mid(problem.start, problem.end - problem.start) == marked &&
                        problem.message.contains(message));
    QVERIFY2(found, qPrintable(listed(page, problems)));
  }

  // What HTML allows is never marked: the false alarms of the checker before this one.
  void whatHtmlAllowsIsNotMarked_data() {
    QTest::addColumn<QByteArray>("page");
    // A row that starts with a doctype is a whole page and is used as it is. Any other is a body
    // and is put into pageWith(), since a second doctype inside it would itself be a mistake.
    auto row = [](const char* name, const QByteArray& body) {
      QTest::newRow(name) << (body.startsWith("<!DOCTYPE") ? body : pageWith(body));
    };
    // In an attribute value an '&' followed by a name and then '=' is plain text, not a character
    // reference that lacks its semicolon.
    row("&display= in a URL",
        "<link href=\"https://fonts.example/css2?family=Roboto&display=swap\" "
        "rel=\"stylesheet\">");
    row("&b= in a URL", "<a href=\"search?a=1&b=2\">x</a>");
    row("search", "<search><form><input name=q></form></search>");
    row("slot", "<template><slot name=x></slot></template>");
    row("data", "<data value=\"1\">one</data>");
    row("tr in template", "<template><tr><td>1</td></tr></template>");
    // The next option or optgroup, or the end of the select, closes these elements, so their end
    // tags may be left out.
    row("optgroup ends left out",
        "<select><optgroup label=a><option>1<optgroup label=b><option>2</select>");
    row("rt and rp ends left out", "<ruby>\xE6\xBC\xA2<rp>(<rt>kan<rp>)</ruby>");
    row("caption end left out", "<table><caption>c<tr><td>1</table>");
    row("div in dl", "<dl><div><dt>t<dd>d</div></dl>");
    // The contents of a textarea are text, so the p tags in it open and close nothing. The same
    // holds for title, iframe, noembed, noframes and xmp in the rows below.
    row("p in textarea", "<textarea><p>x</p></textarea>");
    row("p in title", "<!DOCTYPE html>\n<title><p>x</p></title>\n<p>y");
    row("iframe contents", "<iframe><p>fallback</p></iframe>");
    row("noembed contents", "<noembed><b>x</noembed>");
    row("noframes contents", "<noframes><i>x</noframes>");
    row("xmp contents", "<xmp><b>x</xmp>");
    row("custom element", "<my-widget data-x=\"1\">custom</my-widget>");
    // Inside svg the slash in "<circle/>" does close the element, unlike in "<p/>", and
    // foreignObject goes back to HTML contents.
    row("svg and math",
        "<svg viewBox=\"0 0 1 1\"><circle r=\"1\"/><foreignObject>"
        "<p>x</p></foreignObject></svg><math><mi>x</mi></math>");
    // Brings many allowed forms together in one page: end tags left out, an '&' before a space, an
    // empty paragraph, and a '<' and "&&" inside a script.
    row("a whole page",
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>Valid</title>\n<style>p > a { color: red }</style>\n</head>\n<body>\n"
        "<header><nav aria-label=\"main\"><ul><li><a href=\"a.htm\">A</a><li>B</ul></nav>"
        "</header>\n<main>\n<p>An end tag left out\n<p>Fish & chips, 1 &lt; 2, &copy; &#169;\n"
        "<p></p>\n<table><tr><td>1<td>2<tr><td>3<td>4</table>\n"
        "<dl><dt>term<dd>definition</dl>\n<select><option>a<option selected>b</select>\n"
        "<img src=\"a.png\" alt=\"a\"><br><input type=\"date\" required>\n"
        "<script>if (a < b && c) document.write(\"<p>\");</script>\n"
        "<!-- <div> in a comment -->\n</main>\n</body>\n</html>\n");
  }

  void whatHtmlAllowsIsNotMarked() {
    QFETCH(QByteArray, page);
    const auto problems = problemsOf(page);
    QVERIFY2(problems.empty(), qPrintable(listed(page, problems)));
  }

  // Bytes that are not a page: nothing is lost and nothing breaks.
  void oddTextIsCheckedWithoutHarm_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    // The length is given because the constructor would otherwise stop at the first NUL, after 4
    // of the 16 bytes.
    QTest::newRow("NUL bytes") << QByteArray("<p>a\0b</p>\0<div>", 16);
    // The bytes FF and FE occur nowhere in UTF-8, and C3 begins a character of two bytes whose
    // second byte is missing.
    QTest::newRow("not UTF-8") << QByteArray("<p>\xff\xfe\xc3</p>&\xe9;");
    QTest::newRow("a lone <") << QByteArray("<");
    QTest::newRow("an open comment") << QByteArray("<p>a<!-- b");
    QTest::newRow("a tag never ended") << QByteArray("<div class=\"a");
  }

  void oddTextIsCheckedWithoutHarm() {
    QFETCH(QByteArray, text);
    for (const markup::HtmlProblem& problem : problemsOf(text)) {
      // Each problem has to cover at least one byte and stay inside the text, or the editor could
      // not mark it. For the empty text no start can pass, so there the checker may report nothing
      // at all.
      QVERIFY(problem.start >= 0 && problem.start < text.size());
      QVERIFY(problem.end > problem.start && problem.end <= text.size());
    }
  }

  void problemsAreMarkedInTheEditorAndGoWhenFixed() {
    auto editor = shownEditor();
    QVERIFY(editor);
    HtmlChecker& checker = checkerOf(*editor);
    const QByteArray page =
        "<!DOCTYPE html>\n<html><head><title>T</title></head><body>\n"
        "<p>x</p></section>\n</body></html>\n";
    editor->SetTextBytes(page);
    QTRY_COMPARE(checker.marks().size(), size_t(1));
    // A copy, because the checker's own list changes when the text is edited below, while the
    // position and message are still needed.
    const HtmlChecker::Mark mark = checker.marks().front();
    QCOMPARE(page.mid(mark.start, mark.end - mark.start), QByteArray("</section>"));
    // Two bytes into "</section>", so the lookup has to cover the whole range and not just its
    // first byte. Position 0 in the next line is outside it and must give an empty message.
    QCOMPARE(checker.messageAt(mark.start + 2), mark.message);
    QVERIFY(checker.messageAt(0).isEmpty());
    // The message shows when the mouse rests on the squiggle.
    QWidget* view = editor->scintillaForTests().viewport();
    // Scintilla gives the top left point of the character. Four pixels further down is within the
    // line itself and not on its edge.
    const QPoint over(
        int(send(*editor, QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, mark.start + 2)),
        int(send(*editor, QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, mark.start + 2)) + 4);
    // The event is sent straight to the viewport, so the test depends neither on the real mouse
    // nor on the delay before a tip appears.
    QHelpEvent rest(QEvent::ToolTip, over, view->mapToGlobal(over));
    QApplication::sendEvent(view, &rest);
    QTRY_COMPARE(tooltipShown(), mark.message);
    // The text is as it was, and what is saved is the text.
    QCOMPARE(editor->TextBytes(), page);
    // Fixed by hand: the mark goes a moment later.
    send(*editor, QsciScintillaBase::SCI_SETSEL, mark.start, mark.end);
    // Removes the selected "</section>" with a real key. The next check then finds a page without
    // a problem.
    QTest::keyClick(editor->focusProxy(), Qt::Key_Delete);
    QTRY_COMPARE(checker.marks().size(), size_t(0));
  }

  void aMessageThatStartsWithATagIsShownAsWritten() {
    auto editor = shownEditor();
    QVERIFY(editor);
    HtmlChecker& checker = checkerOf(*editor);
    editor->SetTextBytes(
        "<!DOCTYPE html>\n<html><head><title>T</title></head><body>\n"
        "<p><b><i>x</b></i></p>\n</body></html>\n");
    QTRY_VERIFY(!checker.marks().empty());
    const HtmlChecker::Mark mark = checker.marks().front();
    // The test proves something only for a message that begins with '<', since it is such a text
    // that a tooltip may take for markup.
    QVERIFY2(mark.message.startsWith(QLatin1Char('<')), qPrintable(mark.message));
    QWidget* view = editor->scintillaForTests().viewport();
    const QPoint over(
        int(send(*editor, QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, mark.start + 1)),
        int(send(*editor, QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, mark.start + 1)) + 4);
    QHelpEvent rest(QEvent::ToolTip, over, view->mapToGlobal(over));
    QApplication::sendEvent(view, &rest);
    // Read at once: the tip hides again a moment later.
    QCOMPARE(tooltipShown(), mark.message);
  }

  // The marks are the editor's: a print of the page has none.
  void marksAreNotPrinted() {
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty()) QSKIP("poppler-utils is not installed");
    auto editor = shownEditor();
    QVERIFY(editor);
    QTemporaryDir dir;
    // Prints to a PDF, turns that into a PNG at 100 dpi and loads it. A true result from
    // PrintContents() is taken as a failure and gives a null image. The same comes out if pdftoppm
    // fails, because there is then no file to load.
    auto print = [&](const QString& name) {
      const QString pdf = dir.filePath(name + QStringLiteral(".pdf"));
      editor->Printer().setOutputFormat(QPrinter::PdfFormat);
      editor->Printer().setOutputFileName(pdf);
      if (editor->PrintContents()) return QImage();
      QProcess render;
      // With -singlefile the output is called name.png, without a page number, which is the name
      // loaded below.
      render.start(pdftoppm, {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"),
                              QStringLiteral("-singlefile"), pdf, dir.filePath(name)});
      render.waitForFinished(30000);
      return QImage(dir.filePath(name + QStringLiteral(".png")));
    };
    const QByteArray page = "<!DOCTYPE html><p>x</p></section>\n<div>a</div>\n";
    editor->SetTextBytes(page);
    QTRY_COMPARE(checkerOf(*editor).marks().size(), size_t(1));
    // The caret in text: no tag marked.
    send(*editor, QsciScintillaBase::SCI_GOTOPOS, page.indexOf("a</div>") + 1);
    QTRY_COMPARE(runs(*editor, TagHighlight::kMatchedIndicator).size(), 0);
    const QImage plain = print(QStringLiteral("plain"));
    // Has to come first: a null image has no pixels, so the count below would be 0 and pass
    // without any print.
    QVERIFY(!plain.isNull());
    // Counts the pixels that are strongly red, as the sign that a mark got into the print. The
    // page itself has to print without any for this to work.
    int red = 0;
    for (int y = 0; y < plain.height(); ++y)
      for (int x = 0; x < plain.width(); ++x) {
        const QColor c = plain.pixelColor(x, y);
        if (c.red() > 180 && c.green() < 60 && c.blue() < 60) ++red;
      }
    QCOMPARE(red, 0);
    // The caret in a tag: the print is the same.
    send(*editor, QsciScintillaBase::SCI_GOTOPOS, page.indexOf("<div>") + 2);
    QTRY_COMPARE(runs(*editor, TagHighlight::kMatchedIndicator).size(), 2);
    // Compares pixels and not files, since a PDF also stores things such as its creation time. A
    // null image from a failed second print would differ from the first and fail here.
    QCOMPARE(print(QStringLiteral("marked")), plain);
    // And the editor shows the marks again.
    QCOMPARE(send(*editor, QsciScintillaBase::SCI_INDICGETSTYLE, HtmlChecker::kIndicator),
             long(QsciScintillaBase::INDIC_SQUIGGLEPIXMAP));
  }

  // A problem's message shows when the caret rests in it, on one line.
  void theMessageShowsWhereTheCaretRests() {
    auto editor = shownEditor();
    QVERIFY(editor);
    HtmlChecker& checker = checkerOf(*editor);
    editor->SetTextBytes(
        "<!DOCTYPE html>\n<html><head><title>T</title></head><body>\n"
        "<p>x</p></span>\n</body></html>\n");
    QTRY_COMPARE(checker.marks().size(), size_t(1));
    const HtmlChecker::Mark mark = checker.marks().front();
    // A message without spaces could not be wrapped, and the check for a single line at the end
    // would then say nothing.
    QVERIFY2(mark.message.count(QLatin1Char(' ')) >= 2, qPrintable(mark.message));
    // A tip left over from before could otherwise be taken for the one this test waits for.
    QToolTip::hideText();
    // The caret starts just before the problem and is moved into it with the Right key, as a user
    // would do it.
    send(*editor, QsciScintillaBase::SCI_GOTOPOS, mark.start - 1);
    QTest::keyClick(editor->focusProxy(), Qt::Key_Right);
    QTRY_COMPARE(tooltipShown(), mark.message);
    const QLabel* tip = tooltipLabel();
    QVERIFY(tip);
    // Wide enough for the whole message on one line.
    QVERIFY2(tip->width() > tip->fontMetrics().horizontalAdvance(mark.message),
             qPrintable(QStringLiteral("%1 < %2")
                            .arg(tip->width())
                            .arg(tip->fontMetrics().horizontalAdvance(mark.message))));
  }

  // There are three problems, numbered 0 to 2, and both directions go round: forward from the last
  // comes to 0, backward from the first comes to the last.
  void f8GoesFromProblemToProblem_data() {
    QTest::addColumn<int>("from");  // in that problem; -1 the start of the text, -2 its end
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("to");  // -1 the last problem
    QTest::newRow("next from the start") << -1 << true << 0;
    QTest::newRow("next from a problem") << 0 << true << 1;
    QTest::newRow("next from the end, round") << -2 << true << 0;
    QTest::newRow("next from the last, round") << 2 << true << 0;
    QTest::newRow("previous from the end") << -2 << false << -1;
    QTest::newRow("previous from a problem") << 1 << false << 0;
    QTest::newRow("previous from the start, round") << -1 << false << -1;
    QTest::newRow("previous from the first, round") << 0 << false << -1;
  }

  void f8GoesFromProblemToProblem() {
    QFETCH(int, from);
    QFETCH(bool, forward);
    QFETCH(int, to);
    auto editor = shownEditor();
    QVERIFY(editor);
    HtmlChecker& checker = checkerOf(*editor);
    // Further apart than the view shows: each one is scrolled to.
    const QByteArray apart(100, '\n');
    editor->SetTextBytes(
        "<!DOCTYPE html>\n<html><head><title>T</title></head><body>\n"
        "<p>x</p></span>\n" +
        apart + "<p>Fish &chips;</p>\n" + apart + "<p>1 < 2</p>\n</body></html>\n");
    QTRY_COMPARE(checker.marks().size(), size_t(3));
    const std::vector<HtmlChecker::Mark> marks = checker.marks();
    // One past the start of the problem, so the caret is no longer at its beginning. Going back
    // must then reach the problem before, and not the start of the one the caret is in.
    const long caret = from == -1   ? 0
                       : from == -2 ? long(editor->TextLength())
                                    : marks[size_t(from)].start + 1;
    send(*editor, QsciScintillaBase::SCI_GOTOPOS, caret);
    QToolTip::hideText();
    QTest::keyClick(editor->focusProxy(), Qt::Key_F8, forward ? Qt::NoModifier : Qt::ShiftModifier);
    const HtmlChecker::Mark& reached = to == -1 ? marks.back() : marks[size_t(to)];
    // The caret has to land exactly on the first byte of the problem, while the tip and its place
    // are checked separately below.
    QCOMPARE(send(*editor, QsciScintillaBase::SCI_GETCURRENTPOS), reached.start);
    QTRY_COMPARE(tooltipShown(), reached.message);
    // Shown where the caret is.
    const QWidget* view = editor->scintillaForTests().viewport();
    const QLabel* tip = tooltipLabel();
    QVERIFY(tip);
    // Both sides are in screen coordinates. If the view had not scrolled to the problem, the tip
    // would lie outside this rectangle.
    QVERIFY(QRect(view->mapToGlobal(QPoint(0, 0)), view->size()).contains(tip->pos()));
  }

  // The check goes on from its last parse: edits in several places between two checks are
  // told to it as one, and what it marks is what a check of the whole text finds.
  void editsBetweenChecksAreCheckedAsTheTextIs() {
    auto editor = shownEditor();
    QVERIFY(editor);
    HtmlChecker& checker = checkerOf(*editor);
    // Made before the text is set, so that the signal of the first check cannot be missed.
    QSignalSpy marked(&checker, &HtmlChecker::marked);
    editor->SetTextBytes(pageWith(QByteArray("<div><p>a</p><ul><li>b</ul></div>\n").repeated(50)));
    QVERIFY(marked.wait(30000));
    QsciScintilla& text = editor->scintillaForTests();
    const long length = long(editor->TextLength());
    // The four edits are sent without returning to the event loop, so no check can be reported
    // between them. Their positions come from the first length, though each edit shifts the text
    // after it. Removing 7 bytes and adding 11 moves this insertion from length / 2 to length / 2
    // + 4. The last deletion at length / 2 + 5 therefore cuts "/sp" out of it and leaves "<an><!--
    // ", an open comment that swallows the rest of the page.
    text.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(length / 2),
                       "</span><!-- ");
    text.SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(length / 4),
                       7L);
    text.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(length / 3),
                       "<b><i>x</b>");
    text.SendScintilla(QsciScintillaBase::SCI_DELETERANGE,
                       static_cast<unsigned long>(length / 2 + 5), 3L);
    QVERIFY(marked.wait(30000));
    QList<long> shown;
    for (const HtmlChecker::Mark& mark : checker.marks()) shown << mark.start;
    QList<long> found;
    for (const markup::HtmlProblem& problem : problemsOf(editor->TextBytes()))
      found << problem.start;
    // Several problems may start at one place, where a single mark is expected. std::unique drops
    // only equal neighbours, so this relies on the problems coming in text order.
    found.erase(std::unique(found.begin(), found.end()), found.end());
    QCOMPARE(shown, found);
  }

  void aResultForAnOlderTextIsNeverShown() {
    auto editor = shownEditor();
    QVERIFY(editor);
    HtmlChecker& checker = checkerOf(*editor);
    std::vector<size_t> shown;
    // Notes the number of marks each time a result is shown, so a wrong result is caught even if
    // the right one replaces it at once.
    connect(&checker, &HtmlChecker::marked, this, [&] { shown.push_back(checker.marks().size()); });
    QSignalSpy started(&checker, &HtmlChecker::checkStarted);
    editor->SetTextBytes("<p>x</p></section><p>&b</p>");
    // Waits until the check of the first text has begun. Without this the second text might arrive
    // before any check, and no outdated result would exist.
    QVERIFY(started.wait());
    // Changed while the check of the old text runs: its result must not be shown.
    editor->SetTextBytes("<!DOCTYPE html><p>x</p>");
    QTRY_VERIFY(!shown.empty());
    // A single report with no marks. The first text has a stray "</section>", so its result would
    // have added a number above 0.
    QCOMPARE(shown, std::vector<size_t>{0});
    // Two checks were started, one for each text, but only the second was shown.
    QCOMPARE(started.size(), 2);
  }

  // Pages that broke the checker before: a million elements nested, 20 MB on one line full of
  // mistakes. They are checked and marked, and the help at the caret answers in them.
  void aPageOfExtremesIsCheckedAndMarked_data() {
    QTest::addColumn<QByteArray>("page");
    QTest::newRow("1,000,000 nested elements") << QByteArray("<div>").repeated(1000000);
    const QByteArray mistakes = "<p>a < b && c &x; </q><b><i>x</b></i><p/>";
    // The piece has 41 bytes, so the division gives 511,500 copies, a little under 20 MB and
    // without a line break.
    QTest::newRow("20 MB on one line of mistakes")
        << mistakes.repeated(20 * 1024 * 1024 / mistakes.size());
  }

  void aPageOfExtremesIsCheckedAndMarked() {
    QFETCH(QByteArray, page);
    auto editor = shownEditor();
    QVERIFY(editor);
    HtmlChecker& checker = checkerOf(*editor);
    QSignalSpy marked(&checker, &HtmlChecker::marked);
    editor->SetTextBytes(page);
    // Allows five minutes, since the time for pages of this size depends much on the machine.
    QVERIFY(marked.wait(300000));
    QVERIFY(!checker.marks().empty());
    // Position 2 is inside the first tag of both pages, "<div>" as well as "<p>".
    send(*editor, QsciScintillaBase::SCI_GOTOPOS, 2);
    editor->findChild<TagHighlight*>()->update();
    const auto shown = runs(*editor, TagHighlight::kMatchedIndicator) +
                       runs(*editor, TagHighlight::kUnmatchedIndicator);
    // The two pages may mark this tag differently, so both kinds are joined and only the place is
    // checked. The default of -1 makes a missing mark a failed comparison and not an access
    // outside the list.
    QCOMPARE(shown.value(0, {-1L, -1L}).first, 0L);
  }
};

TAGWRIGHT_TEST_MAIN(HtmlProblemsTest)
#include "tst_html_problems.moc"
