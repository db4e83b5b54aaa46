// Typing markup: the end tag that comes with a start tag, typed over when typed by hand, and
// the renames that a tag's name and its partner's share. Keys go in through the real editor,
// as QTest key events; the text and the caret come out.
#include <QSignalSpy>

#include <Qsci/qsciscintilla.h>

#include "editor/editor_component.h"
#include "support/editor_harness.h"
#include "support/html_help_steps.h"
#include "support/test_main.h"

using namespace tagwright;
using documents::EditorComponent;
using testing::send;
using testing::setMarked;
using testing::shownEditor;

namespace {

// The text with the caret marked '|'.
QByteArray marked(EditorComponent& editor) {
  // Scintilla counts positions in bytes, so the caret indexes this byte copy directly. Only the
  // caret's end of a selection shows: a text with a selection compares equal to the same text with
  // a bare caret there.
  QByteArray text = editor.TextBytes();
  text.insert(send(editor, QsciScintillaBase::SCI_GETCURRENTPOS), '|');
  return text;
}

// Types the keys: characters as they are, and '\b' Backspace, '\n' Return, '\t' Tab,
// '\x01' Left, '\x02' Right, '\x1a' Ctrl+Z.
void type(EditorComponent& editor, const QByteArray& keys) {
  // Keys go to the focus proxy, the widget that takes the focus in the component's place. In a key
  // string a hex escape swallows the hex digits that follow it: "\x1ay" is Ctrl+Z and y, but
  // "\x1ab" would be one escape too large for a char, so split such a literal in two.
  QWidget* to = editor.focusProxy();
  for (const char key : keys) {
    switch (key) {
      case '\b': QTest::keyClick(to, Qt::Key_Backspace); break;
      case '\n': QTest::keyClick(to, Qt::Key_Return); break;
      case '\t': QTest::keyClick(to, Qt::Key_Tab); break;
      case '\x01': QTest::keyClick(to, Qt::Key_Left); break;
      case '\x02': QTest::keyClick(to, Qt::Key_Right); break;
      case '\x1a': QTest::keyClick(to, Qt::Key_Z, Qt::ControlModifier); break;
      // One byte becomes one Latin-1 character, so the keys must be ASCII: the two UTF-8 bytes of
      // an accented letter would be typed as two characters.
      default: QTest::keyClicks(to, QString(QLatin1Char(key))); break;
    }
  }
}

}  // namespace

// QTest runs the private slots and pairs a test with the _data slot of its name if there is one.
// The two static helpers stand outside the slots so that they are not run as tests themselves.
class MarkupTypingTest : public QObject {
  Q_OBJECT

  // The rows of a table of keys typed into a text, the caret marked '|'.
  static void typedColumns() {
    // Rows stream their cells in this order, and QFETCH finds them by these names and types. The
    // cells are spelled QByteArray(...) because a bare literal would go in as a QString and fail
    // the type check.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<QByteArray>("after");
  }

  // A failing QVERIFY or QCOMPARE returns from this function only, not from the slot that called
  // it. That is enough while the call is the slot's whole body; a line added after the call would
  // still run.
  static void typeAndCompare() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, keys);
    QFETCH(QByteArray, after);
    auto editor = shownEditor();
    QVERIFY(editor);
    setMarked(*editor, before);
    type(*editor, keys);
    QCOMPARE(marked(*editor), after);
  }

 private slots:
  void theEndTagComesWithTheStartTag_data() {
    typedColumns();
    QTest::newRow("an element") << QByteArray("|") << QByteArray("<section>")
                                << QByteArray("<section>|</section>");
    QTest::newRow("upper case, as written") << QByteArray("|") << QByteArray("<DIV>")
                                            << QByteArray("<DIV>|</DIV>");
    QTest::newRow("with attributes") << QByteArray("|") << QByteArray("<a href=\"x>y\" b>")
                                     << QByteArray("<a href=\"x>y\" b>|</a>");
    QTest::newRow("in a page") << QByteArray("<body>\n|\n</body>") << QByteArray("<p>")
                               << QByteArray("<body>\n<p>|</p>\n</body>");
    QTest::newRow("nested") << QByteArray("|") << QByteArray("<ul><li>")
                            << QByteArray("<ul><li>|</li></ul>");
    // The end tag already there would close the inner div and leave the outer one open. Two start
    // tags need two end tags, so one more goes in.
    QTest::newRow("in an element of its name") << QByteArray("<div>|</div>")
                                               << QByteArray("<div>")
                                               << QByteArray("<div><div>|</div></div>");
    QTest::newRow("an item before an item") << QByteArray("<ul>|<li>b</li></ul>")
                                            << QByteArray("<li>")
                                            << QByteArray("<ul><li>|</li><li>b</li></ul>");
    QTest::newRow("a paragraph before a block") << QByteArray("|<div>x</div>")
                                                << QByteArray("<p>")
                                                << QByteArray("<p>|</p><div>x</div>");
    QTest::newRow("svg") << QByteArray("|") << QByteArray("<svg><g>")
                         << QByteArray("<svg><g>|</g></svg>");
    // Script content runs to the first script end tag. Without one of its own the new script would
    // swallow the paragraph and the second start tag, and take the end tag that belongs to that
    // script.
    QTest::newRow("a script before a script") << QByteArray("|<p>a</p><script>x</script>")
                                              << QByteArray("<script>")
                                              << QByteArray("<script>|</script><p>a</p>"
                                                            "<script>x</script>");
  }
  void theEndTagComesWithTheStartTag() { typeAndCompare(); }

  void noEndTagWhereNoneBelongs_data() {
    typedColumns();
    QTest::newRow("void") << QByteArray("<p>|</p>") << QByteArray("<br>")
                          << QByteArray("<p><br>|</p>");
    QTest::newRow("void with attributes") << QByteArray("|") << QByteArray("<img src=x>")
                                          << QByteArray("<img src=x>|");
    QTest::newRow("closed with />") << QByteArray("|") << QByteArray("<div/>")
                                    << QByteArray("<div/>|");
    QTest::newRow("svg's own closed with />") << QByteArray("<svg>|</svg>")
                                              << QByteArray("<circle/>")
                                              << QByteArray("<svg><circle/>|</svg>");
    QTest::newRow("the > of an existing tag") << QByteArray("<section|\nx</section>")
                                              << QByteArray(">")
                                              << QByteArray("<section>|\nx</section>");
    // Without its '>' the start tag runs into the next one and its name reads as "div<p". Only
    // after the key does the parse see a div, which the end tag at the close already matches.
    QTest::newRow("the > of an existing tag before a tag")
        << QByteArray("<div|<p>x</p></div>") << QByteArray(">")
        << QByteArray("<div>|<p>x</p></div>");
    QTest::newRow("a paragraph before text") << QByteArray("|Some text<p>more")
                                             << QByteArray("<p>")
                                             << QByteArray("<p>|Some text<p>more");
    QTest::newRow("an end tag") << QByteArray("<div>x|") << QByteArray("</div>")
                                << QByteArray("<div>x</div>|");
    QTest::newRow("in a comment") << QByteArray("<!-- |") << QByteArray("<b>")
                                  << QByteArray("<!-- <b>|");
    // In script, style and textarea, as in the comment above and the attribute value below, what
    // looks like a tag is plain text, so its '>' completes nothing.
    QTest::newRow("in a script") << QByteArray("<script>|") << QByteArray("if (a<b>c)")
                                 << QByteArray("<script>if (a<b>c)|");
    QTest::newRow("in a style") << QByteArray("<style>|") << QByteArray("<b>")
                                << QByteArray("<style><b>|");
    QTest::newRow("in a textarea") << QByteArray("<textarea>|") << QByteArray("<b>")
                                   << QByteArray("<textarea><b>|");
    QTest::newRow("in an attribute value") << QByteArray("<a title=\"|") << QByteArray("<b>")
                                           << QByteArray("<a title=\"<b>|");
    QTest::newRow("a DOCTYPE") << QByteArray("|") << QByteArray("<!DOCTYPE html>")
                               << QByteArray("<!DOCTYPE html>|");
  }
  void noEndTagWhereNoneBelongs() { typeAndCompare(); }

  void theEndTagIsTypedOver_data() {
    typedColumns();
    // After the start tag the text is <b>|</b>. The y goes in before the end tag, and the four
    // keys of the end tag then move the caret over it instead of adding four characters.
    QTest::newRow("typed over") << QByteArray("|") << QByteArray("<b>y</b>")
                                << QByteArray("<b>y</b>|");
    QTest::newRow("typed over, nested") << QByteArray("|") << QByteArray("<ul><li>a</li></ul>")
                                        << QByteArray("<ul><li>a</li></ul>|");
    QTest::newRow("typed over, on lines")
        << QByteArray("|") << QByteArray("<ul>\n<li>a</li>\n</ul>\n")
        << QByteArray("<ul>\n<li>a</li>\n</ul>\n|");
    QTest::newRow("a whole page typed over")
        << QByteArray("|")
        << QByteArray("<html>\n<head><title>T</title></head>\n<body>\n<p>x</p>\n</body>\n</html>\n")
        << QByteArray("<html>\n<head><title>T</title></head>\n<body>\n<p>x</p>\n</body>\n</html>\n|");
    QTest::newRow("typed over in another case") << QByteArray("|") << QByteArray("<B>y</b>")
                                                << QByteArray("<B>y</B>|");
    // The '<' also matches the start of the waiting end tag, and only the i after it tells that a
    // new tag begins. The result must hold a '<' for the new tag and the waiting end tag whole.
    QTest::newRow("a start tag where it starts") << QByteArray("|") << QByteArray("<b><i>")
                                                 << QByteArray("<b><i>|</i></b>");
    QTest::newRow("another end tag where it starts") << QByteArray("|")
                                                     << QByteArray("<b></i>")
                                                     << QByteArray("<b></i>|</b>");
    QTest::newRow("a '<' deleted") << QByteArray("|") << QByteArray("<b><\bx")
                                   << QByteArray("<b>x|</b>");
    QTest::newRow("Enter after </ takes it") << QByteArray("|") << QByteArray("<b>y</\nz")
                                             << QByteArray("<b>y</b>z|");
    QTest::newRow("Tab after </ takes it") << QByteArray("|") << QByteArray("<em>y</\t")
                                           << QByteArray("<em>y</em>|");
    // Ctrl+Z removes the end tag of b only, leaving <p><b>|</p>. Enter after "</" must then
    // complete b, the innermost open element, and not take the waiting end tag of p; that one is
    // typed over next.
    QTest::newRow("</ for an element inside it") << QByteArray("|")
                                                 << QByteArray("<p><b>\x1ay</\n</p>")
                                                 << QByteArray("<p><b>y</b></p>|");
    QTest::newRow("Enter after <") << QByteArray("|") << QByteArray("<b><\n")
                                   << QByteArray("<b><\n|</b>");
    QTest::newRow("back to it") << QByteArray("|") << QByteArray("<b>y\x02\x01\x01\x02</b>")
                                << QByteArray("<b>y</b>|");
    // Typing "</" leaves the caret before the b, and Right moves it past the b. The x is then an
    // edit of the end tag's name, not typing over, and goes to the start tag too.
    QTest::newRow("a caret moved while typing over") << QByteArray("|")
                                                     << QByteArray("<b></\x02x")
                                                     << QByteArray("<bx></bx|>");
  }

  void theEndTagIsTypedOver() { typeAndCompare(); }

  void undoTakesBackTheEndTagAlone_data() {
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<QByteArrayList>("undone");  // the text after each Ctrl+Z
    QTest::newRow("right after") << QByteArray("<section>")
                                 << QByteArrayList{"<section>|", "|"};
    // Three steps: one Ctrl+Z takes the y, the next the end tag, the last the typed start tag as a
    // whole. The row below expects the same three texts, as moving over the end tag adds no undo
    // step.
    QTest::newRow("after typing in it") << QByteArray("<b>y")
                                        << QByteArrayList{"<b>|</b>", "<b>|", "|"};
    QTest::newRow("after typing over") << QByteArray("<b>y</b>")
                                       << QByteArrayList{"<b>|</b>", "<b>|", "|"};
  }

  void undoTakesBackTheEndTagAlone() {
    QFETCH(QByteArray, keys);
    QFETCH(QByteArrayList, undone);
    auto editor = shownEditor();
    QVERIFY(editor);
    type(*editor, keys);
    for (const QByteArray& text : undone) {
      type(*editor, "\x1a");
      QCOMPARE(marked(*editor), text);
    }
  }

  // An end tag tried and not wanted leaves nothing to undo or redo.
  void aGreaterTypedAgainLeavesNothingToRedo() {
    auto editor = shownEditor();
    QVERIFY(editor);
    setMarked(*editor, "<div|<p>x</p></div>");
    type(*editor, ">");
    QCOMPARE(marked(*editor), QByteArray("<div>|<p>x</p></div>"));
    // If the end tag had been put in and undone, it would wait here for a redo. The one Ctrl+Z
    // below must likewise take back the '>' alone.
    QVERIFY(!editor->CanRedo());
    type(*editor, "\x1a");
    QCOMPARE(marked(*editor), QByteArray("<div|<p>x</p></div>"));
  }

  void theListOfEndTagsDoesNotDoubleOne() {
    auto editor = shownEditor();
    QVERIFY(editor);
    type(*editor, "<section><em>x</em>");
    QCOMPARE(marked(*editor), QByteArray("<section><em>x</em>|</section>"));
    type(*editor, "</");
    // A completion list open here would take the Enter below and could add a second section end
    // tag in front of the waiting one. With no list, Enter takes the waiting one.
    QVERIFY(!send(*editor, QsciScintillaBase::SCI_AUTOCACTIVE));
    type(*editor, "\n");
    QCOMPARE(marked(*editor), QByteArray("<section><em>x</em></section>|"));
  }

  void theJournalHearsOfTheEndTag() {
    auto editor = shownEditor();
    QVERIFY(editor);
    QList<std::tuple<qint64, qint64, QByteArray>> edits;
    editor->SetEditHook([&edits](qint64 at, qint64 removed, QByteArrayView inserted) {
      edits.append({at, removed, inserted.toByteArray()});
    });
    type(*editor, "<p>");
    // Flushing hands over edits that may still be held back, so it must come before edits is read.
    // The last one is the end tag: at byte 3, right after <p>, with nothing removed.
    editor->FlushEditHook();
    QCOMPARE(edits.last(), std::make_tuple(qint64(3), qint64(0), QByteArray("</p>")));
  }

  void aRenameGoesToThePartner_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QByteArray>("undone");  // after one Ctrl+Z
    QTest::newRow("start tag") << QByteArray("<di|v>x</div>") << QByteArray("x")
                               << QByteArray("<dix|v>x</dixv>") << QByteArray("<di|v>x</div>");
    // The start tag grows ahead of the caret, which must shift with it: from byte 10 to 11 for the
    // typed x, then to 12 for its copy.
    QTest::newRow("end tag") << QByteArray("<div>x</di|v>") << QByteArray("x")
                             << QByteArray("<dixv>x</dix|v>") << QByteArray("<div>x</di|v>");
    QTest::newRow("deleted") << QByteArray("<div|>x</div>") << QByteArray("\b")
                             << QByteArray("<di|>x</di>") << QByteArray("<div|>x</div>");
    // Three Backspaces leave <|>x</>, where neither is a tag to a parser, so the pairing has to
    // outlast a state that the text alone does not show. The undo takes back only the n.
    QTest::newRow("through an empty name") << QByteArray("<div|>x</div>")
                                           << QByteArray("\b\b\bspan")
                                           << QByteArray("<span|>x</span>")
                                           << QByteArray("<spa|>x</spa>");
    // '^' marks the other end of the selection, so div is selected and p replaces it in both tags.
    QTest::newRow("a selection typed over") << QByteArray("<^div|>x</div>") << QByteArray("p")
                                            << QByteArray("<p|>x</p>")
                                            << QByteArray("<div|>x</div>");
    // Only the edit is copied, not the whole name: X is added to div as typed, giving divX.
    QTest::newRow("the partner keeps its case") << QByteArray("<DIV|>x</div>")
                                                << QByteArray("X")
                                                << QByteArray("<DIVX|>x</divX>")
                                                << QByteArray("<DIV|>x</div>");
    QTest::newRow("the inner of two") << QByteArray("<div><d|iv>a</div></div>")
                                      << QByteArray("l")
                                      << QByteArray("<div><dl|iv>a</dliv></div>")
                                      << QByteArray("<div><d|iv>a</div></div>");
    QTest::newRow("a partner lines away")
        << QByteArray("<ul|>\n<li>a</li>\n<li>b</li>\n</ul>") << QByteArray("\b\bol")
        << QByteArray("<ol|>\n<li>a</li>\n<li>b</li>\n</ol>")
        << QByteArray("<o|>\n<li>a</li>\n<li>b</li>\n</o>");
    QTest::newRow("a name taken from the list")
        << QByteArray("<ul|>\n<li>a</li>\n</ul>") << QByteArray("\b\bse\t")
        << QByteArray("<search|>\n<li>a</li>\n</search>")
        << QByteArray("<se|>\n<li>a</li>\n</se>");
    // Alone.
    QTest::newRow("an end tag left out") << QByteArray("<ul><li|>a<li>b</ul>")
                                         << QByteArray("x")
                                         << QByteArray("<ul><lix|>a<li>b</ul>")
                                         << QByteArray("<ul><li|>a<li>b</ul>");
    QTest::newRow("an implied end") << QByteArray("<p|>a<div>b</div>") << QByteArray("x")
                                    << QByteArray("<px|>a<div>b</div>")
                                    << QByteArray("<p|>a<div>b</div>");
    QTest::newRow("a stray end tag") << QByteArray("<p>a</di|v>") << QByteArray("x")
                                     << QByteArray("<p>a</dix|v>")
                                     << QByteArray("<p>a</di|v>");
    // The space ends the name, so what follows belongs to the start tag alone. One Ctrl+Z takes
    // back the three keys together, unlike the renames typed above, where it takes back the last
    // letter.
    QTest::newRow("an attribute") << QByteArray("<div|>x</div>") << QByteArray(" id")
                                  << QByteArray("<div id|>x</div>")
                                  << QByteArray("<div|>x</div>");
  }

  void aRenameGoesToThePartner() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, keys);
    QFETCH(QByteArray, after);
    QFETCH(QByteArray, undone);
    auto editor = shownEditor();
    QVERIFY(editor);
    setMarked(*editor, before);
    type(*editor, keys);
    QCOMPARE(marked(*editor), after);
    type(*editor, "\x1a");
    QCOMPARE(marked(*editor), undone);
  }

  // An end tag that was put in can still be typed over after a rename has changed it: </b> becomes
  // </i>, and typing </i> passes over it.
  void aRenameOfAnEndTagPutIn() {
    auto editor = shownEditor();
    QVERIFY(editor);
    type(*editor, "<b>y\x01\x01");
    QCOMPARE(marked(*editor), QByteArray("<b|>y</b>"));
    type(*editor, "\bi");
    QCOMPARE(marked(*editor), QByteArray("<i|>y</i>"));
    send(*editor, QsciScintillaBase::SCI_DOCUMENTEND);
    type(*editor, "\x01\x01\x01\x01");
    type(*editor, "</i>");
    QCOMPARE(marked(*editor), QByteArray("<i>y</i>|"));
  }
};

TAGWRIGHT_TEST_MAIN(MarkupTypingTest)
#include "tst_markup_typing.moc"
