// The editor's help with HTML while typing: the tag that matches the one at the caret, and the
// names offered after "</", '<' and in start tags.
#include <QAccessible>
#include <QClipboard>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTextDocument>
#include <QStandardPaths>
#include <QTemporaryDir>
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

// A text with the caret marked '|' (and the partner's '<' marked '^'): the text without the
// marks, and where they were.
struct Marked {
  QByteArray text;
  // Both positions count bytes in the text without the marks. -1 stands for a mark that was not
  // there: a row without '^' names no partner.
  long caret = -1;
  long partner = -1;
};

// Takes out '^' first, so that the place of '|' is counted without it, and then moves the partner
// back by one if it lies after the caret. In "<di|v><div>a</div>^</div>" the '^' is at 18 and the
// '|' at 3, so the partner ends up at 17, the '<' of the last end tag. Every text needs a '|',
// while '^' may be left out. The first of each character is taken for the mark, so neither can
// stand earlier in a text as plain content.
Marked unmark(QByteArray text) {
  Marked marked;
  marked.partner = text.indexOf('^');
  if (marked.partner >= 0) text.remove(marked.partner, 1);
  marked.caret = text.indexOf('|');
  text.remove(marked.caret, 1);
  if (marked.partner > marked.caret) --marked.partner;
  marked.text = text;
  return marked;
}

// The name list the editor shows, or null when none is open.
QListWidget* nameList(EditorComponent& editor) {
  // Asked first, because finding a list widget among the children does not by itself tell that a
  // list is open now.
  if (!send(editor, QsciScintillaBase::SCI_AUTOCACTIVE)) return nullptr;
  // Each list shown is a new widget: the last one made is the one shown.
  const auto lists =
      editor.scintillaForTests().findChildren<QListWidget*>(Qt::FindDirectChildrenOnly);
  // An active list without a widget also gives null, so callers must be ready for null in both
  // cases.
  return lists.isEmpty() ? nullptr : lists.last();
}

// A null list gives no names, so a closed list compares equal to an empty QStringList in the
// tables below.
QStringList namesIn(const QListWidget* list) {
  QStringList names;
  for (int row = 0; list != nullptr && row < list->count(); ++row) names << list->item(row)->text();
  return names;
}

// The first name the open list offers, or "" when none is open.
QByteArray offered(EditorComponent& editor) {
  if (!send(editor, QsciScintillaBase::SCI_AUTOCACTIVE)) return {};
  // Scintilla writes the name with a closing NUL into a buffer that the caller owns. The buffer
  // starts out as zeros, and building the result from constData() cuts it at the first NUL instead
  // of returning all 256 bytes.
  QByteArray current(256, '\0');
  send(editor, QsciScintillaBase::SCI_AUTOCGETCURRENTTEXT, 0,
       reinterpret_cast<long>(current.data()));
  return QByteArray(current.constData());
}

// The starts of the tags marked at a caret.
QList<long> markedAt(EditorComponent& editor, const QByteArray& text, long caret) {
  // Replaces the whole text, moves the caret and then calls update() directly, so the marks can be
  // read without waiting for the highlight to notice the move. The same editor can therefore be
  // used for one case after the other. The caret is a byte position in the text without marks, as
  // unmark() gives it.
  editor.SetTextBytes(text);
  send(editor, QsciScintillaBase::SCI_GOTOPOS, caret);
  auto* highlight = editor.findChild<TagHighlight*>();
  Q_ASSERT(highlight);
  highlight->update();
  // Matched and unmatched marks are gathered in one list, so the caller learns where marks are but
  // not of which kind. Sorting puts them in text order, which lets a test compare with a plain
  // {start tag, end tag} list.
  QList<long> starts;
  for (int indicator : {TagHighlight::kMatchedIndicator, TagHighlight::kUnmatchedIndicator})
    for (const auto& run : runs(editor, indicator)) starts << run.first;
  std::sort(starts.begin(), starts.end());
  return starts;
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data fills the table
// for the slot of the same name. Every test makes its own editor through shownEditor(), so no
// text, caret or open list passes from one to the next. Most of them set the text, move the caret
// or type real keys, and then read back the indicators or the name list.
class HtmlHelpTest : public QObject {
  Q_OBJECT

 private slots:
 private slots:
  // --- Matching tags ------------------------------------------------------------------------

  void theTagAtTheCaretShowsItsPartner_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("kind");  // matched, implicit, unmatched or none
    // Only the "matched" rows carry a '^', since only they have a second tag to name. "implicit"
    // is for an element that ends without an end tag of its own: its start tag gets the matched
    // mark, but alone.
    QTest::newRow("outer of nested same-name") << QByteArray("<di|v><div>a</div>^</div>")
                                               << "matched";
    QTest::newRow("inner of nested same-name") << QByteArray("<div><d|iv>a^</div></div>")
                                               << "matched";
    QTest::newRow("end tag to its start") << QByteArray("^<div><div>a</div></d|iv>")
                                          << "matched";
    QTest::newRow("caret just after the '<'") << QByteArray("<|section>a^</section>")
                                              << "matched";
    QTest::newRow("upper case") << QByteArray("<DI|V>x^</div>") << "matched";
    // A void element has no end tag and needs none, so its tag must not be marked as unmatched
    // either.
    QTest::newRow("void element") << QByteArray("<p>a<b|r>b</p>") << "none";
    QTest::newRow("self-closed void") << QByteArray("<im|g src=x />") << "none";
    QTest::newRow("li ended by the next li") << QByteArray("<ul><l|i>one<li>two</ul>")
                                             << "implicit";
    QTest::newRow("li with its end tag") << QByteArray("<ul><l|i>one^</li><li>two</ul>")
                                         << "matched";
    // The caret is between the letters of "two", not in a tag, so nothing is marked although the
    // item around it is still open there.
    QTest::newRow("li ended by its list") << QByteArray("<ul><li>one<li>t|wo</ul>") << "none";
    QTest::newRow("li ended by its list's end") << QByteArray("<ul><li>one<l|i>two</ul>")
                                                << "implicit";
    QTest::newRow("nested list keeps the item") << QByteArray(
        "<ul><l|i>a<ul><li>b</ul>^</li></ul>") << "matched";
    QTest::newRow("p ended by a div") << QByteArray("<p|>text<div>x</div>") << "implicit";
    // The <div> has already closed the paragraph, so at "</p>" no open p is left for it to end.
    // The start tag before the div must not be shown as its partner.
    QTest::newRow("end of a p that a div ended") << QByteArray("<p>a<div>b</div></|p>")
                                                 << "unmatched";
    QTest::newRow("td ended by the next td") << QByteArray("<table><tr><t|d>1<td>2</table>")
                                             << "implicit";
    QTest::newRow("tags in a comment are not tags")
        << QByteArray("<d|iv><!-- </div> -->a^</div>") << "matched";
    QTest::newRow("caret in a comment") << QByteArray("<!-- <d|iv> --><div></div>") << "none";
    // A script's contents are text up to "</script>", so the "</div>" inside must not close the
    // outer div. The partner is the end tag after the script.
    QTest::newRow("tags in a script are not tags")
        << QByteArray("<d|iv><script>if (a </div> b) {}</script>^</div>") << "matched";
    QTest::newRow("script to its end") << QByteArray("<scr|ipt>var a = \"<b>\";^</script>")
                                       << "matched";
    QTest::newRow("caret in a script") << QByteArray("<script>x = '<d|iv>';</script>")
                                       << "none";
    QTest::newRow("tags in a style are not tags")
        << QByteArray("<d|iv><style>a::after { content: \"</div>\" }</style>^</div>")
        << "matched";
    QTest::newRow("tags in a value are not tags")
        << QByteArray("<d|iv title=\"</div>\">x^</div>") << "matched";
    // The parent's end tag closes the span, but unlike li, p or td a span may not leave out its
    // end tag. It is therefore "unmatched" and not "implicit".
    QTest::newRow("unclosed in its parent") << QByteArray("<div><sp|an>a</div>") << "unmatched";
    QTest::newRow("unclosed at the end") << QByteArray("<d|iv>a") << "unmatched";
    QTest::newRow("stray end tag") << QByteArray("<p>a</p></d|iv>") << "unmatched";
    QTest::newRow("caret in text") << QByteArray("<div>a|b</div>") << "none";
    QTest::newRow("caret in an attribute") << QByteArray("<div cl|ass=a></div>") << "none";
  }

  void theTagAtTheCaretShowsItsPartner() {
    QFETCH(QByteArray, text);
    QFETCH(QString, kind);
    const Marked marked = unmark(text);
    auto editor = shownEditor();
    QVERIFY(editor);
    editor->SetTextBytes(marked.text);
    editor->ColourToEnd();
    send(*editor, QsciScintillaBase::SCI_GOTOPOS, marked.caret);
    auto* highlight = editor->findChild<TagHighlight*>();
    QVERIFY(highlight);
    // Called directly so that the marks can be read in the next lines. That the highlight also
    // reacts to the caret by itself is tested separately, with waiting, further down.
    highlight->update();
    const auto matched = runs(*editor, TagHighlight::kMatchedIndicator);
    const auto unmatched = runs(*editor, TagHighlight::kUnmatchedIndicator);
    // The tag the caret is in starts at the '<' before it.
    const long tag = marked.text.lastIndexOf('<', marked.caret - 1);
    if (kind == "none") {
      QCOMPARE(matched.size(), 0);
      QCOMPARE(unmatched.size(), 0);
    } else if (kind == "matched") {
      QCOMPARE(matched.size(), 2);
      QCOMPARE(unmatched.size(), 0);
      // The pair is checked as a set: the caret may be in either the start or the end tag, and the
      // test does not rely on the order in which the two runs come back.
      QList<long> starts{matched[0].first, matched[1].first};
      QVERIFY2(starts.contains(tag), qPrintable(QString::number(starts[0])));
      QVERIFY2(starts.contains(marked.partner),
               qPrintable(QStringLiteral("%1 %2").arg(starts[0]).arg(starts[1])));
    } else if (kind == "implicit") {
      // One matched mark and no unmatched one: the tag is in order, there is just no end tag to
      // show with it.
      QCOMPARE(matched.size(), 1);
      QCOMPARE(matched[0].first, tag);
      QCOMPARE(unmatched.size(), 0);
    } else {
      // What is left is "unmatched". A misspelt kind in the table would land here too.
      QCOMPARE(matched.size(), 0);
      QCOMPARE(unmatched.size(), 1);
      QCOMPARE(unmatched[0].first, tag);
    }
  }

  void theHighlightFollowsTheCaretAndTypingLeavesNoneBehind() {
    auto editor = shownEditor();
    QVERIFY(editor);
    editor->SetTextBytes("<div>a</div> text");
    // Position 2 is inside "<div>" and 14, used below, is inside the word "text". No update() is
    // called here: the highlight has to follow the caret by itself, hence the QTRY macros.
    send(*editor, QsciScintillaBase::SCI_GOTOPOS, 2);
    QTRY_COMPARE(runs(*editor, TagHighlight::kMatchedIndicator).size(), 2);
    send(*editor, QsciScintillaBase::SCI_GOTOPOS, 14);
    QTRY_COMPARE(runs(*editor, TagHighlight::kMatchedIndicator).size(), 0);
    // The marks are indicators laid over the text, so setting and clearing them must leave the
    // bytes as they were.
    QCOMPARE(editor->TextBytes(), QByteArray("<div>a</div> text"));
  }

  // Marking a tag changes what the view shows, which the view reports as it does a move of the
  // caret: the marks must not be made again and again for it.
  void aMarkedTagLeavesTheEditorIdle() {
    auto editor = shownEditor();
    QVERIFY(editor);
    editor->SetTextBytes("<div><span>a</span></div>");
    send(*editor, QsciScintillaBase::SCI_GOTOPOS, 7);
    QTRY_COMPARE(runs(*editor, TagHighlight::kMatchedIndicator).size(), 2);
    // Lets the notifications caused by the first marking run out before the spy starts to count,
    // so that only later ones are seen.
    QTest::qWait(100);
    QSignalSpy updates(&editor->scintillaForTests(), &QsciScintillaBase::SCN_UPDATEUI);
    QTest::qWait(500);
    // One late notification is tolerated. If marking set off a new update that marked again, half
    // a second would collect many of them.
    QVERIFY2(updates.size() <= 1, qPrintable(QString::number(updates.size())));
  }

  // However far the partner is, it is found.
  void aPartnerFarAwayIsHighlighted() {
    auto editor = shownEditor();
    QVERIFY(editor);
    const QByteArray filler = QByteArray("<p>filler text</p>\n").repeated(40000);  // 760 KB
    const QByteArray text = "<div>" + filler + "</div>";
    // The filler is 40,000 lines of 19 bytes, so the text has 5 + 760,000 + 6 bytes. The end tag
    // is its last 6 bytes and starts at 760,005, which is the second position expected.
    QCOMPARE(markedAt(*editor, text, 2), (QList<long>{0, long(text.size()) - 6}));
  }

  // The classes of tags that hand-written rules read otherwise than browsers do: the tag at the
  // caret and its partner as parse5 reads the page.
  void tagsAreMatchedAsParse5ReadsThem() {
    // These texts have a '|' but no '^': the partner is not written down by hand but worked out
    // below from parse5's tree. A new case needs nothing more than the text and the caret.
    const QList<QByteArray> cases{
        "<p|>a<li>b</li>", "<p>a<li>b</l|i>", "<dl><p|>a<dt>b</dl>", "<p|>a<dd>b",
        "<details><p|>x<summary>s</summary></details>",
        "<html><h|ead><title>t</title>x</head>", "<html><head><title>t</title>x</h|ead>",
        "<xm|p><b></xmp>", "<xmp><|b></b></xmp>", "<ifr|ame><p>x</p></iframe>",
        "<noembed><d|iv></div></noembed>", "<noframes><d|iv></div></noframes>",
        "<plaintext><d|iv></div>", "<d|iv><param><b>x</b></div>", "<d|iv><keygen>x</div>",
        "<d|iv><basefont><bgsound>x</div>", "<frameset><fr|ame></frameset>",
        "<a><p|>x</a>", "<a><p>x</|a>", "<sp|an><p>x</span>", "<span><p|>x</span>",
        "<span><p>x</s|pan>", "<table><d|iv>x</div><tr><td>1</table>",
        "<table><tr><t|d>1<td>2</table>", "<table><t|r><td>1</td></tr></table>",
        "<template><t|r><td>1</td></tr></template>", "<svg><ci|rcle/><g>x</g></svg>",
        "<svg><g|>x</g></svg>", "<math><m|i>x</mi></math>", "<svg><p|>x</svg>",
        "<select><opti|on>a<option>b</select>", "<select><d|iv>x</div></select>",
        "<b><i|>x</b></i>", "<b><i>x</b></|i>"};
    std::vector<std::string> pages;
    for (const QByteArray& text : cases) pages.push_back(unmark(text).text.toStdString());
    // One call parses all the pages. The loop below takes trees[i] for cases[i], so both lists
    // must keep the same order.
    const std::vector<markup::Document> trees = testing::parse5Trees(pages);
    auto editor = shownEditor();
    QVERIFY(editor);
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const Marked marked = unmark(cases[qsizetype(i)]);
      const long tag = marked.text.lastIndexOf('<', marked.caret - 1);
      // parse5's partner: the other tag of the element that the tag opened or closed.
      QList<long> expected;
      for (const markup::Element& element : trees[i].elements) {
        // An element that the parser opened again after misnested formatting is a copy of one that
        // a tag in the text opened. Left in, it could replace the pair already found for that tag.
        if (element.opened == markup::Opened::Reconstructed) continue;
        // Only an element closed by its own end tag has a partner to show. One closed by another
        // tag or by the end of the text leaves just the start tag, as the first td in
        // "<table><tr><td>1<td>2</table>" does: expected is then {11} alone.
        const bool ownEnd = element.closed == markup::Closed::ByEndTag;
        // Elements that the parser adds without a tag in the text, such as html and body, have an
        // empty start tag. They are ruled out before the positions are compared, so that they
        // cannot pass for a tag at the caret.
        if (!element.startTag.empty() && element.startTag.begin == std::size_t(tag))
          expected = ownEnd ? QList<long>{tag, long(element.endTag.begin)} : QList<long>{tag};
        else if (ownEnd && element.endTag.begin == std::size_t(tag))
          expected = {long(element.startTag.begin), tag};
      }
      // markedAt() sorts its result, and a start tag comes before its end tag, so the two lists
      // can be compared as they are.
      QList<long> shown = markedAt(*editor, marked.text, marked.caret);
      // Without a partner, the tag alone or nothing is marked (a void element, raw text).
      if (expected.size() < 2 && shown.size() < 2) shown = expected;
      QVERIFY2(shown == expected, cases[qsizetype(i)].constData());
    }
  }

  // The same classes for the end tag offered after "</": parse5's innermost open element.
  void endTagsAreOfferedAsParse5ReadsThem() {
    const QList<QByteArray> before{
        "<p>a<li>b", "<p>a<dd>b", "<p>a<dt>b", "<details><p>a<summary>s",
        "<html><head><title>t</title>x", "<xmp><b>", "<iframe><p>", "<noembed><p>",
        "<div><param>", "<div><keygen>", "<div><basefont>", "<div><bgsound>",
        "<a><p>x</a>", "<span><p>x</span>", "<table><tr><td>1", "<table><div>",
        "<table><tr><td>1</td><span>", "<body><template><tr>", "<svg><g>", "<math><mi>",
        "<svg><foreignObject><p>", "<select><option>a", "<select><optgroup><option>"};
    std::vector<std::string> pages;
    for (const QByteArray& text : before) pages.push_back(text.toStdString());
    const std::vector<markup::Document> trees = testing::parse5Trees(pages);
    auto editor = shownEditor();
    QVERIFY(editor);
    for (std::size_t i = 0; i < pages.size(); ++i) {
      // Of those still open at the end, the last one parse5 made is the innermost.
      QByteArray innermost;
      for (const markup::Element& element : trees[i].elements)
        if (element.closed == markup::Closed::AtEndOfFile)
          innermost = QByteArray::fromStdString(element.name);
      editor->SetTextBytes(before[qsizetype(i)]);
      send(*editor, QsciScintillaBase::SCI_DOCUMENTEND);
      // Typed as keys and not set as text, because it is the typing of "</" that opens the list.
      // The caret must already be at the end, since SetTextBytes() is not relied on to put it
      // there.
      QTest::keyClicks(editor->focusProxy(), QStringLiteral("</"));
      QVERIFY2(offered(*editor) == innermost,
               qPrintable(QStringLiteral("%1: %2, not %3")
                              .arg(before[qsizetype(i)], offered(*editor), innermost)));
      // The editor is reused, so a list left open here could answer for the next text, or take its
      // keys.
      send(*editor, QsciScintillaBase::SCI_AUTOCCANCEL);
    }
  }

  // --- Names offered ------------------------------------------------------------------------

  void endTagOffersTheInnermostOpenElement_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("offered");
    QTest::newRow("innermost") << QByteArray("<div><p>a <em>b") << QByteArray("em");
    QTest::newRow("after closed ones") << QByteArray("<div><p>a <em>b</em>") << QByteArray("p");
    QTest::newRow("void elements are never open") << QByteArray("<div>a<br><img src=x>")
                                                   << QByteArray("div");
    // The start of the div closed the paragraph, so after "</div>" the innermost open element is
    // the section and not p.
    QTest::newRow("a p that a div ended") << QByteArray("<section><p>a<div>b</div>")
                                          << QByteArray("section");
    QTest::newRow("the end of a script") << QByteArray("<body><script>var a = 1;")
                                         << QByteArray("script");
  }

  void endTagOffersTheInnermostOpenElement() {
    QFETCH(QByteArray, before);
    // This variable hides the helper offered() inside the test, which is why the list's current
    // name is read by hand below.
    QFETCH(QByteArray, offered);
    auto editor = shownEditor();
    QVERIFY(editor);
    editor->SetTextBytes(before);
    send(*editor, QsciScintillaBase::SCI_DOCUMENTEND);
    QTest::keyClicks(editor->focusProxy(), QStringLiteral("</"));
    QTRY_VERIFY(send(*editor, QsciScintillaBase::SCI_AUTOCACTIVE));
    QByteArray current(256, '\0');
    send(*editor, QsciScintillaBase::SCI_AUTOCGETCURRENTTEXT, 0,
         reinterpret_cast<long>(current.data()));
    QCOMPARE(QByteArray(current.constData()), offered);
    // Enter takes it, with the '>', as one step to undo.
    QTest::keyClick(editor->focusProxy(), Qt::Key_Return);
    // The expected text has exactly one "</": Enter completes what was typed and does not insert a
    // whole tag after it. For the first row that is "<div><p>a <em>b</em>".
    QCOMPARE(editor->TextBytes(), before + "</" + offered + ">");
    QVERIFY(!send(*editor, QsciScintillaBase::SCI_AUTOCACTIVE));
    // A single undo must take away both the name and the '>', but keep the "</" that the user
    // typed.
    editor->Undo();
    QCOMPARE(editor->TextBytes(), before + "</");
  }

  // Far into a page, "</" is answered from the parse's checkpoint before it, and one before an
  // edit not yet parsed is never taken for one after it.
  void endTagFarIntoAPageAfterAnEditBeforeIt() {
    // The page has only 5 + 100 * 17 = 1,705 bytes before its <em>, so the spacing is set small
    // for checkpoints to fall inside it. The setting is global to the process, and a failing
    // QCOMPARE returns at once, so a scope guard puts the usual values back on every way out.
    markup::detail::setCheckpointSpacing(64, 0);
    auto restoreSpacing =
        qScopeGuard([] { markup::detail::setCheckpointSpacing(48 * 1024, 16); });
    auto editor = shownEditor();
    QVERIFY(editor);
    QByteArray text = "<div>";
    for (int i = 0; i < 100; ++i) text += "<p>Some text</p>\n";
    editor->SetTextBytes(text + "<em>b");
    send(*editor, QsciScintillaBase::SCI_DOCUMENTEND);
    QTest::keyClicks(editor->focusProxy(), QStringLiteral("</"));
    QCOMPARE(offered(*editor), QByteArray("em"));
    send(*editor, QsciScintillaBase::SCI_AUTOCCANCEL);
    // Everything after it becomes the script's text.
    send(*editor, QsciScintillaBase::SCI_GOTOPOS, 5);
    // Goes in right after the "<div>" at the start. The editor adds "</script>" by itself, and the
    // undo that follows takes that away again, because only an unclosed script reaches down to the
    // end of the page.
    QTest::keyClicks(editor->focusProxy(), QStringLiteral("<script>"));
    editor->Undo();  // its end tag
    send(*editor, QsciScintillaBase::SCI_DOCUMENTEND);
    QTest::keyClicks(editor->focusProxy(), QStringLiteral("</"));
    // The same place answered "em" a moment ago. An answer taken from a checkpoint made before the
    // script was typed would still be "em".
    QCOMPARE(offered(*editor), QByteArray("script"));
  }

  void aCommandFromTheMenusClosesTheList_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("undo") << "undo";
    QTest::newRow("paste") << "paste";
  }

  void aCommandFromTheMenusClosesTheList() {
    QFETCH(QString, command);
    auto editor = shownEditor();
    QVERIFY(editor);
    editor->SetTextBytes("<div>a\n");
    send(*editor, QsciScintillaBase::SCI_DOCUMENTEND);
    QTest::keyClicks(editor->focusProxy(), QStringLiteral("</"));
    QTRY_VERIFY(send(*editor, QsciScintillaBase::SCI_AUTOCACTIVE));
    // Set for both rows, though only the paste uses it. It gives the paste a known text whatever
    // the clipboard held before.
    QApplication::clipboard()->setText(QStringLiteral("x"));
    // As a toolbar button runs it: the text keeps the focus, and no key reaches the list.
    if (command == QLatin1String("undo"))
      editor->Undo();
    else
      editor->Paste();
    // No waiting here: the list must be gone when the command returns, since the very next key
    // could otherwise be taken as a choice.
    QVERIFY(!send(*editor, QsciScintillaBase::SCI_AUTOCACTIVE));
    // Enter is a new line then, not a name offered for a text that has changed.
    const QByteArray before = editor->TextBytes();
    QTest::keyClick(editor->focusProxy(), Qt::Key_Return);
    QCOMPARE(editor->TextBytes(), before + "\n");
  }

  // The list is open during much of this typing, and the editor adds some text by itself, such as
  // end tags. None of it may double or replace what the user types in full.
  void typingOnGivesExactlyWhatWasTyped_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("typed");
    QTest::newRow("end tag typed whole") << QByteArray("<div>a") << "</div>";
    // The list offers div here, but a different name typed to its end must win.
    QTest::newRow("end tag of another name") << QByteArray("<div>a") << "</span>";
    // After the '>' an end tag may already stand behind the caret, so typing "</a>" must still
    // leave a single one.
    QTest::newRow("start tag and attribute") << QByteArray("") << "<a href=\"x\"></a>";
    QTest::newRow("attribute of its own") << QByteArray("") << "<div my-thing=1 c></div>";
    QTest::newRow("upper case") << QByteArray("<P>a") << "</P>";
  }

  void typingOnGivesExactlyWhatWasTyped() {
    QFETCH(QByteArray, before);
    QFETCH(QString, typed);
    auto editor = shownEditor();
    QVERIFY(editor);
    editor->SetTextBytes(before);
    send(*editor, QsciScintillaBase::SCI_DOCUMENTEND);
    QTest::keyClicks(editor->focusProxy(), typed);
    QCOMPARE(editor->TextBytes(), before + typed.toUtf8());
    QVERIFY(!send(*editor, QsciScintillaBase::SCI_AUTOCACTIVE));
  }

  void namesAreOfferedOnlyInMarkup_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("offered");  // the name the list shows first; "" for no list
    QTest::newRow("element") << QByteArray("<body>") << "<se" << QByteArray("search");
    QTest::newRow("element at the start") << QByteArray("") << "<h" << QByteArray("h1");
    QTest::newRow("attribute of the element") << QByteArray("<body>") << "<a hr"
                                              << QByteArray("href");
    QTest::newRow("global attribute") << QByteArray("<body>") << "<div cl"
                                      << QByteArray("class");
    QTest::newRow("aria attribute") << QByteArray("") << "<nav aria-l"
                                    << QByteArray("aria-label");
    QTest::newRow("data attribute") << QByteArray("") << "<nav da" << QByteArray("data-");
    QTest::newRow("selectedcontent") << QByteArray("<body>") << "<selecte"
                                     << QByteArray("selectedcontent");
    QTest::newRow("button command") << QByteArray("") << "<button comm"
                                    << QByteArray("command");
    QTest::newRow("button commandfor") << QByteArray("") << "<button commandf"
                                       << QByteArray("commandfor");
    QTest::newRow("dialog closedby") << QByteArray("") << "<dialog clo"
                                     << QByteArray("closedby");
    QTest::newRow("template shadowrootserializable")
        << QByteArray("") << "<template shadowroots" << QByteArray("shadowrootserializable");
    QTest::newRow("attribute after a value") << QByteArray("") << "<img src=\"x\" al"
                                             << QByteArray("alt");
    // From here on no list may open: the caret is in text, a comment, raw text, a value or an end
    // tag, where a '<', a space or letters start neither an element nor an attribute.
    QTest::newRow("not in text") << QByteArray("<p>") << "some words" << QByteArray();
    QTest::newRow("not in a comment") << QByteArray("<!-- ") << "<d" << QByteArray();
    QTest::newRow("not in a script") << QByteArray("<script>if (a ") << "<b" << QByteArray();
    QTest::newRow("not in a style") << QByteArray("<style>a ") << "<b" << QByteArray();
    QTest::newRow("not in a noscript") << QByteArray("<noscript>a ") << "<b" << QByteArray();
    QTest::newRow("not in a value") << QByteArray("<a title=\"x ") << "<b" << QByteArray();
    // The quote is still open, so the space and the letter belong to the value. After "title=" in
    // the next row spaces may stand before an unquoted value, so there too the 'y' is the value
    // and not a new name.
    QTest::newRow("no attributes in a value") << QByteArray("<a title=\"x") << " y"
                                              << QByteArray();
    QTest::newRow("no attributes after '='") << QByteArray("<a title=") << " y" << QByteArray();
    QTest::newRow("no attributes in an end tag") << QByteArray("<a></a") << " x"
                                                 << QByteArray();
    QTest::newRow("no attributes in a comment") << QByteArray("<!-- <a") << " x"
                                                << QByteArray();
  }

  void namesAreOfferedOnlyInMarkup() {
    QFETCH(QByteArray, before);
    QFETCH(QString, typed);
    QFETCH(QByteArray, offered);
    auto editor = shownEditor();
    QVERIFY(editor);
    editor->SetTextBytes(before);
    send(*editor, QsciScintillaBase::SCI_DOCUMENTEND);
    QTest::keyClicks(editor->focusProxy(), typed);
    // Checked before the list is: an open list offers names but must not have changed the text.
    QCOMPARE(editor->TextBytes(), before + typed.toUtf8());
    if (offered.isEmpty()) {
      QVERIFY(!send(*editor, QsciScintillaBase::SCI_AUTOCACTIVE));
      return;
    }
    QVERIFY(send(*editor, QsciScintillaBase::SCI_AUTOCACTIVE));
    QByteArray current(256, '\0');
    send(*editor, QsciScintillaBase::SCI_AUTOCGETCURRENTTEXT, 0,
         reinterpret_cast<long>(current.data()));
    QCOMPARE(QByteArray(current.constData()), offered);
    // Tab takes the name, and only the name.
    QTest::keyClick(editor->focusProxy(), Qt::Key_Tab);
    const QByteArray typedBytes = typed.toUtf8();
    // The name being typed begins after the last '<' or space, whichever comes later. In "<img
    // src=\"x\" al" they are at 0 and 12, so the first 13 bytes are kept and "alt" replaces "al".
    // In "<se" there is no space, which gives -1, and the '<' at 0 counts.
    const qsizetype wordStart = std::max(typedBytes.lastIndexOf('<'), typedBytes.lastIndexOf(' '));
    QCOMPARE(editor->TextBytes(), before + typedBytes.left(wordStart + 1) + offered);
  }

  void theListKeepsOnlyTheNamesTyped_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("keys");  // '\b' for Backspace
    QTest::addColumn<QStringList>("shown");  // none: the list is closed
    QTest::addColumn<QString>("offers");  // what the list is called
    QTest::newRow("element") << QByteArray() << "<tex" << QStringList{"textarea"}
                             << "Element names";
    QTest::newRow("several elements") << QByteArray() << "<su"
                                      << QStringList{"sub", "summary", "sup"} << "Element names";
    // After two Backspaces "<su" is left, so the names that "summ" had ruled out must come back,
    // as in the row before.
    QTest::newRow("deleting widens it") << QByteArray() << "<summ\b\b"
                                        << QStringList{"sub", "summary", "sup"} << "Element names";
    QTest::newRow("deleting its letter closes it") << QByteArray() << "<t\b" << QStringList()
                                                   << "";
    QTest::newRow("upper case") << QByteArray() << "<TEX" << QStringList{"textarea"}
                                << "Element names";
    QTest::newRow("no element matches") << QByteArray() << "<texz" << QStringList() << "";
    // All open elements are offered, from the innermost outwards. The text has no body or html
    // tag, but the parser makes both elements, so they are in the list.
    QTest::newRow("end tag") << QByteArray("<div><em>a") << "</"
                             << QStringList{"em", "div", "body", "html"} << "End tag";
    QTest::newRow("end tag typed on") << QByteArray("<div><em>a") << "</d" << QStringList{"div"}
                                      << "End tag";
    QTest::newRow("attributes") << QByteArray() << "<a hr" << QStringList{"href", "hreflang"}
                                << "Attributes of <a>";
    // The tag is typed in capitals, yet its attributes are found and the list's title gives the
    // name in lower case.
    QTest::newRow("aria attributes") << QByteArray() << "<NAV aria-lab"
                                     << QStringList{"aria-label", "aria-labelledby"}
                                     << "Attributes of <nav>";
    QTest::newRow("no attribute matches") << QByteArray() << "<p x" << QStringList() << "";
  }

  void theListKeepsOnlyTheNamesTyped() {
    QFETCH(QByteArray, before);
    QFETCH(QString, keys);
    QFETCH(QStringList, shown);
    QFETCH(QString, offers);
    auto editor = shownEditor();
    QVERIFY(editor);
    editor->SetTextBytes(before);
    send(*editor, QsciScintillaBase::SCI_DOCUMENTEND);
    type(*editor, keys);
    // Plays the Backspaces out on the string: each round drops the first '\b' with the character
    // before it, so "<summ\b\b" becomes "<sum\b" and then "<su". A row must therefore not begin
    // with a Backspace.
    QString typed = keys;
    while (typed.contains(QLatin1Char('\b'))) typed.remove(typed.indexOf(QLatin1Char('\b')) - 1, 2);
    QCOMPARE(editor->TextBytes(), before + typed.toUtf8());
    QListWidget* list = nameList(*editor);
    QCOMPARE(namesIn(list), shown);
    if (list == nullptr) return;
    // What a screen reader hears.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(list);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), offers);
  }

  // The element's own first, then the global ones, ARIA's, and the event handlers last.
  void attributesComeInTheOrderAnAuthorReachesForThem() {
    auto editor = shownEditor();
    QVERIFY(editor);
    type(*editor, QStringLiteral("<a "));
    const QStringList names = namesIn(nameList(*editor));
    const QStringList own{"download", "href",  "hreflang", "ping",
                          "referrerpolicy", "rel", "target", "type"};
    QCOMPARE(names.mid(0, own.size()), own);
    // Gives each name the number of its group: 0 the element's own, 1 global, 2 role and aria-*, 3
    // event handlers. Any name that fits no other group counts as global.
    auto part = [&own](const QString& name) {
      if (name.startsWith(QLatin1String("on"))) return 3;
      if (name == QLatin1String("role") || name.startsWith(QLatin1String("aria-"))) return 2;
      return own.contains(name) ? 0 : 1;
    };
    // These three make sure that groups 1 to 3 are there at all. The loop below would also pass on
    // a list that lacked one of them.
    QVERIFY(names.contains(QLatin1String("class")));
    QVERIFY(names.contains(QLatin1String("aria-label")));
    QVERIFY(names.contains(QLatin1String("onclick")));
    // If no name has a lower group than the one before it, the whole list is in group order. The
    // order within a group is checked only for the element's own names, above.
    for (qsizetype i = 1; i < names.size(); ++i)
      QVERIFY2(part(names[i - 1]) <= part(names[i]), qPrintable(names[i - 1] + " " + names[i]));
  }
};

// The test class is declared in a source file and not in a header, so what moc makes for its
// Q_OBJECT has to be included here, after the class.
TAGWRIGHT_TEST_MAIN(HtmlHelpTest)
#include "tst_html_help.moc"
