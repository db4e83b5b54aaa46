// Tab after an abbreviation, typed key by key into the real editor component: the markup that
// replaces it, the empty places Tab and Shift+Tab go to, undo, and the places where Tab stays
// Tab (tags, comments, scripts, styles, values, ordinary text, an open list of names).

#include <QtTest>

#include <Qsci/qsciscintilla.h>

#include <memory>

#include "editor/editor_component.h"
#include "support/editor_harness.h"
#include "support/test_main.h"

using namespace tagwright;
using documents::EditorComponent;
using testing::shownEditor;

namespace {

// Scintilla counts positions in bytes, so shown puts its mark into the bytes before decoding them;
// an index into the decoded text would drift after a non-ASCII character.
long caretOf(EditorComponent& editor) {
  return long(editor.scintillaForTests().SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
}

// The text with the caret shown as '|'.
QString shown(EditorComponent& editor) {
  QByteArray text = editor.TextBytes();
  text.insert(caretOf(editor), '|');
  return QString::fromUtf8(text);
}

// Loads the marked text without its first '|' and puts the caret there: "<p |>" becomes "<p >"
// with the caret at 3. The text has to hold a '|'.
void start(EditorComponent& editor, const QString& marked) {
  QByteArray text = marked.toUtf8();
  const qsizetype caret = text.indexOf('|');
  text.remove(caret, 1);
  // The text goes in before the caret, since the position refers to the new text.
  editor.SetTextBytes(text);
  editor.scintillaForTests().SendScintilla(QsciScintillaBase::SCI_GOTOPOS,
                                           static_cast<unsigned long>(caret));
}

// Types the keys: text as it is, and {tab}, {backtab} (Shift+Tab), {undo} (Ctrl+Z), {home},
// {end}, {up}, {down}, {bs} (Backspace).
void type(EditorComponent& editor, const QString& keys) {
  // The focus proxy is the widget that takes the keyboard for the editor, so the keys run through
  // its real key handling.
  QWidget* target = editor.focusProxy();
  // The loop has no step of its own; both branches move the index. In "a{tab}b" the brace at 1
  // closes at 5, the name is "tab", and typing goes on at 6.
  for (qsizetype at = 0; at < keys.size();) {
    // A brace without a closing one after it is typed as a plain character, and a name the chain
    // does not know is typed with its braces.
    if (keys[at] == QLatin1Char('{') && keys.indexOf(QLatin1Char('}'), at) > at) {
      const qsizetype close = keys.indexOf(QLatin1Char('}'), at);
      const QString name = keys.mid(at + 1, close - at - 1);
      if (name == QLatin1String("tab"))
        QTest::keyClick(target, Qt::Key_Tab);
      else if (name == QLatin1String("backtab"))
        QTest::keyClick(target, Qt::Key_Backtab, Qt::ShiftModifier);
      else if (name == QLatin1String("undo"))
        QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
      else if (name == QLatin1String("end"))
        QTest::keyClick(target, Qt::Key_End);
      else if (name == QLatin1String("home"))
        QTest::keyClick(target, Qt::Key_Home);
      else if (name == QLatin1String("up"))
        QTest::keyClick(target, Qt::Key_Up);
      else if (name == QLatin1String("down"))
        QTest::keyClick(target, Qt::Key_Down);
      else if (name == QLatin1String("bs"))
        QTest::keyClick(target, Qt::Key_Backspace);
      else
        QTest::keyClicks(target, keys.mid(at, close - at + 1));
      at = close + 1;
      continue;
    }
    QTest::keyClicks(target, QString(keys[at]));
    ++at;
  }
}

}  // namespace

class AbbreviationTypingTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void typed_data();
  void typed();
  void followsThePagesLineEndingAndIndent();

 private:
  // One editor serves all rows: start replaces its text, but not the line ending and indent
  // settings. The test that changes those is declared last, and Qt Test runs slots in that order.
  std::unique_ptr<EditorComponent> editor_;
};

void AbbreviationTypingTest::initTestCase() {
  editor_ = shownEditor();
  // A failure here makes Qt Test skip the test functions, so they can dereference editor_.
  QVERIFY(editor_);
}

void AbbreviationTypingTest::typed_data() {
  QTest::addColumn<QString>("before");
  QTest::addColumn<QString>("keys");
  QTest::addColumn<QString>("after");
  auto row = [](const char* name, const char* before, const char* keys, const char* after) {
    QTest::newRow(name) << QString::fromUtf8(before) << QString::fromUtf8(keys)
                        << QString::fromUtf8(after);
  };
  row("expanded", "|", "ul>li*2{tab}", "<ul>\n\t<li>|</li>\n\t<li></li>\n</ul>");
  row("from place to place", "|", "a{tab}x.html{tab}Home", "<a href=\"x.html\">Home|</a>");
  // The second Tab leaves href empty; Shift+Tab goes back into it.
  row("back a place", "|", "a{tab}{tab}Home{backtab}x", "<a href=\"x|\">Home</a>");
  // Typing in a place gone back to replaces its old text: "one" becomes "two".
  row("back over what was typed", "|", "a{tab}one{tab}Home{backtab}two",
      "<a href=\"two|\">Home</a>");
  row("on from a place gone back to", "|", "a{tab}one{tab}Home{backtab}{tab}Away",
      "<a href=\"one\">Away|</a>");
  row("past the last place", "|", "p{tab}hi{tab}", "<p>hi\t|</p>");
  // Four places in order: href and content of the first link, then of the second. The Tab after
  // "1" reaches the first content and the next one the second href.
  row("every place of repeats", "<ul>\n\t|\n</ul>", "li*2>a{tab}1{tab}{tab}2{tab}b",
      "<ul>\n\t<li><a href=\"1\"></a></li>\n\t<li><a href=\"2\">b|</a></li>\n</ul>");
  row("places follow a deletion", "|", "a{tab}xyz{bs}{bs}{tab}Home",
      "<a href=\"x\">Home|</a>");
  row("left behind", "|", "a{tab}{end}{tab}", "<a href=\"\"></a>\t|");
  // Home, Up and Down bring the caret back to the start of the link's line, but the places are
  // given up by then.
  row("left and come back", "x\n|", "a{tab}{home}{up}{down}{tab}", "x\n\t|<a href=\"\"></a>");
  row("indented as its line", "\t|", "div>p{tab}", "\t<div>\n\t\t<p>|</p>\n\t</div>");
  // The page steps by two spaces, so the b lines get six: the caret line's four and one more step.
  row("indented as the page", "<ul>\n  <li>\n    |", "p>b*3{tab}",
      "<ul>\n  <li>\n    <p>\n      <b>|</b>\n      <b></b>\n      <b></b>\n    </p>");
  row("after a tag", "<main>|</main>", "h1{tab}", "<main><h1>|</h1></main>");
  row("named by its parent", "<ul>\n\t|\n</ul>", ".item*2{tab}",
      "<ul>\n\t<li class=\"item\">|</li>\n\t<li class=\"item\"></li>\n</ul>");
  row("in a table", "<table>\n|\n</table>", ".row>.cell{tab}",
      "<table>\n<tr class=\"row\">\n\t<td class=\"cell\">|</td>\n</tr>\n</table>");
  // A single Ctrl+Z takes back the whole expansion and leaves the caret after the abbreviation.
  row("one step to undo", "|", "ul>li{tab}{undo}", "ul>li|");
  // Tab stays Tab.
  row("in a tag", "<p |>", "ul{tab}", "<p ul\t|>");
  row("in a value", "<a title=\"|\">", "p{tab}", "<a title=\"p\t|\">");
  row("in a comment", "<!-- | -->", "ul{tab}", "<!-- ul\t| -->");
  row("in a script", "<script>|</script>", "p{tab}", "<script>p\t|</script>");
  row("in a style", "<style>|</style>", ".x{tab}", "<style>.x\t|</style>");
  row("in a noscript", "<noscript>|</noscript>", "p{tab}", "<noscript>p\t|</noscript>");
  row("a sentence", "<p>|", "Hello world.{tab}", "<p>Hello world.\t|");
  // The b alone would be a tag name; the words before it make it text.
  row("a word of a sentence", "<p>|", "Make it b{tab}", "<p>Make it b\t|");
  row("inside a word", "ul|li", "{tab}", "ul\t|li");
  row("a list open", "|", "<l{tab}", "<label|");
}

void AbbreviationTypingTest::typed() {
  QFETCH(QString, before);
  QFETCH(QString, keys);
  QFETCH(QString, after);
  EditorComponent& editor = *editor_;
  start(editor, before);
  type(editor, keys);
  QCOMPARE(shown(editor), after);
}

void AbbreviationTypingTest::followsThePagesLineEndingAndIndent() {
  EditorComponent& editor = *editor_;
  QsciScintilla& text = editor.scintillaForTests();
  text.setEolMode(QsciScintilla::EolWindows);
  text.setIndentationsUseTabs(false);
  text.setIndentationWidth(2);
  start(editor, "  |");
  type(editor, "ul>li{tab}");
  // The ul lines keep the two spaces of the caret's line, and li gets two more, with CR LF between
  // the lines.
  QCOMPARE(shown(editor), QStringLiteral("  <ul>\r\n    <li>|</li>\r\n  </ul>"));
}

TAGWRIGHT_TEST_MAIN(AbbreviationTypingTest)

#include "tst_abbreviation_typing.moc"
