// Style sheets and scripts in the editor: the CSS inside pages (<style> and style attributes)
// coloured as CSS, kept in step as the text is edited; .css and .js pages coloured by their own
// lexers, without the help with the markup; the language following the page's name.
#include <QSignalSpy>

#include <Qsci/qscilexercss.h>
#include <Qsci/qsciscintilla.h>

#include "documents/editor_window.h"
#include "editor/abbreviation_expansion.h"
#include "editor/editor_component.h"
#include "editor/end_tags.h"
#include "editor/folding.h"
#include "editor/html_checker.h"
#include "editor/tag_highlight.h"
#include "support/editor_harness.h"
#include "support/test_main.h"

using namespace tagwright;
using documents::EditorComponent;
using documents::EditorLanguage;
using testing::setText;
using testing::shownEditor;

namespace {

// The colours of the scheme an editor window gives its editor (0x00BBGGRR).
constexpr long kBlack = 0x000000;
// Read from the right, as red, green and blue bytes: 0xFF0019 is red 0x19, green 0x00, blue 0xFF,
// so it differs from kBlue in its red byte alone.
constexpr long kTagBlue = 0xFF0019;
constexpr long kMagenta = 0xFF32FF;
constexpr long kViolet = 0xFF2080;
constexpr long kRed = 0x0000FF;
constexpr long kGreen = 0x008000;
constexpr long kBlue = 0xFF0000;
constexpr long kLightBlue = 0xFF9600;

// Sends one Scintilla message to the editor's widget. Both arguments default to 0, for messages
// that take none; text goes in through another overload, which this one does not cover.
long send(EditorComponent& e, unsigned int message, unsigned long w = 0, long l = 0) {
  return e.scintillaForTests().SendScintilla(message, w, l);
}

// The sample's token at the marker "|", coloured, with the marker removed: its style.
long styleOfMarked(EditorComponent& editor, QString sample) {
  // The sample must hold a marker, and only the first "|" counts. The token looked at is the one
  // that starts where the marker stood.
  const qsizetype at = sample.indexOf(QLatin1Char('|'));
  sample.remove(at, 1);
  setText(editor, sample);
  // From 0 to -1 is the whole text. The call colours it before it returns, so the style can be
  // read at once, even in a window that was never shown.
  send(editor, QsciScintillaBase::SCI_COLOURISE, 0, -1);
  // Scintilla counts positions in bytes of UTF-8, so the text before the marker is converted to
  // find its length. In "<style>|p { }</style>" that is 7, the byte of "p". The mask keeps the
  // style between 0 and 255, whatever sign the byte comes back with.
  return send(editor, QsciScintillaBase::SCI_GETSTYLEAT, sample.left(at).toUtf8().size()) & 0xFF;
}

// Comparing colours as hex text makes a failed QCOMPARE print them in the notation of the
// constants above, though without leading zeros: kGreen prints as 8000.
QString hex(long colour) { return QString::number(colour & 0xFFFFFF, 16); }

// One style byte for each byte of the text, so an index into the result is also a position in the
// document. Two editors with the same text can then be compared byte by byte.
QByteArray styles(EditorComponent& e) {
  QByteArray bytes(send(e, QsciScintillaBase::SCI_GETLENGTH), 0);
  for (qsizetype i = 0; i < bytes.size(); ++i)
    bytes[i] = char(send(e, QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(i)));
  return bytes;
}

// The colour, boldness and italics of the token at the marker.
struct Look {
  long fore;
  bool bold;
  bool italic;
};
// Colours the sample first, then asks how the style found at the marker is defined. The look is
// that of the style, not something stored with the token.
Look lookOfMarked(EditorComponent& editor, const QString& sample) {
  const long style = styleOfMarked(editor, sample);
  return {send(editor, QsciScintillaBase::SCI_STYLEGETFORE, style) & 0xFFFFFF,
          // QScintilla hands Qt's weight to the editor negated.
          std::abs(send(editor, QsciScintillaBase::SCI_STYLEGETWEIGHT, style)) > QFont::Normal,
          send(editor, QsciScintillaBase::SCI_STYLEGETITALIC, style) != 0};
}

// The column names and types must match the QFETCH calls in compareLook, and each row must give
// its values in this order.
void addLookColumns() {
  QTest::addColumn<QString>("sample");  // "|" marks the token looked at
  QTest::addColumn<long>("fore");
  QTest::addColumn<bool>("bold");
  QTest::addColumn<bool>("italic");
}

// A failed QCOMPARE returns from this function only, not from the test that called it, so callers
// make this their last step.
void compareLook(EditorComponent& editor) {
  QFETCH(QString, sample);
  QFETCH(long, fore);
  QFETCH(bool, bold);
  QFETCH(bool, italic);
  const Look look = lookOfMarked(editor, sample);
  QCOMPARE(hex(look.fore), hex(fore));
  QCOMPARE(look.bold, bold);
  QCOMPARE(look.italic, italic);
}

}  // namespace

// A slot whose name ends in _data supplies the rows for the slot named without that ending, which
// then runs once for each row. Every test makes its own window or editor, so no state passes from
// one to the next.
class EditorStyleSheetsTest : public QObject {
  Q_OBJECT

 private slots:
  // --- CSS inside a page ------------------------------------------------------------------

  void cssInAPageIsColouredAsCss_data() {
    QTest::addColumn<QString>("sample");  // "|" marks the token looked at
    QTest::addColumn<int>("cssStyle");    // QsciLexerCSS's style, or -1 for the page's own
    QTest::addColumn<long>("fore");
    // In <style>.
    QTest::newRow("element selector") << "<style>|p { color: red; }</style>" << int(QsciLexerCSS::Tag) << kTagBlue;
    QTest::newRow("class selector") << "<style>p.|note { }</style>" << int(QsciLexerCSS::ClassSelector) << kTagBlue;
    QTest::newRow("ID selector") << "<style>#|main { }</style>" << int(QsciLexerCSS::IDSelector) << kTagBlue;
    QTest::newRow("pseudo-class") << "<style>a:|hover { }</style>" << int(QsciLexerCSS::PseudoClass) << kLightBlue;
    QTest::newRow("pseudo-element") << "<style>p::|before { }</style>" << int(QsciLexerCSS::PseudoElement) << kLightBlue;
    QTest::newRow("brace") << "<style>p |{ color: red; }</style>" << int(QsciLexerCSS::Operator) << kRed;
    QTest::newRow("property") << "<style>p { |color: red; }</style>" << int(QsciLexerCSS::CSS1Property) << kMagenta;
    // A property newer than CSS1 must still get the style of a known property, not that of an
    // unknown one.
    QTest::newRow("current property") << "<style>p { |grid-template-columns: 1fr; }</style>" << int(QsciLexerCSS::CSS1Property) << kMagenta;
    // The colour is the same as for a known property, so only the style number tells this row from
    // the two before it.
    QTest::newRow("unknown property") << "<style>p { |colour: red; }</style>" << int(QsciLexerCSS::UnknownProperty) << kMagenta;
    QTest::newRow("value") << "<style>p { color: |red; }</style>" << int(QsciLexerCSS::Value) << kViolet;
    QTest::newRow("string") << "<style>p { content: |\"x\"; }</style>" << int(QsciLexerCSS::DoubleQuotedString) << kViolet;
    QTest::newRow("!important") << "<style>p { color: red !|important; }</style>" << int(QsciLexerCSS::Important) << kBlue;
    QTest::newRow("@media") << "<style>@|media print { p { color: red } }</style>" << int(QsciLexerCSS::MediaRule) << kBlue;
    // Inside the at-rule's braces selectors are expected again: "p" must be a selector here, not a
    // property as it would be inside a rule's braces.
    QTest::newRow("rule inside @media") << "<style>@media print { |p { color: red } }</style>" << int(QsciLexerCSS::Tag) << kTagBlue;
    QTest::newRow("@import") << "<style>@|import url(a.css);</style>" << int(QsciLexerCSS::AtRule) << kBlue;
    QTest::newRow("comment") << "<style>/* |note */ p { }</style>" << int(QsciLexerCSS::Comment) << kGreen;
    // The value stands on a later line than its property, so the lexer's state has to carry over
    // the line breaks.
    QTest::newRow("over lines") << "<style>\np {\n  color:\n    |red;\n}\n</style>" << int(QsciLexerCSS::Value) << kViolet;
    QTest::newRow("upper-case tag") << "<STYLE type=text/css>|p { }</STYLE>" << int(QsciLexerCSS::Tag) << kTagBlue;
    QTest::newRow("in the head") << "<html><head><style media=\"screen\">|body { }</style></head>" << int(QsciLexerCSS::Tag) << kTagBlue;
    // The element's text ends at "</style" and nothing else, a string or comment included, as
    // the browser ends it.
    QTest::newRow("an end tag in a string") << "<style>p { content: \"</p>|x\"; }</style>" << int(QsciLexerCSS::DoubleQuotedString) << kViolet;
    QTest::newRow("</styles> is text") << "<style>a {}</styles>|b {}</style>" << int(QsciLexerCSS::Tag) << kTagBlue;
    // The marker stands after "</", on the tag's name. The end tag belongs to the page, not to the
    // style sheet.
    QTest::newRow("the end tag") << "<style>p { }</|style>" << -1 << kTagBlue;
    QTest::newRow("after the end tag") << "<style>p { }</style>|text" << -1 << kBlack;
    // The comment never closes, yet it must not run past the end tag: the next tag is coloured as
    // a tag of the page.
    QTest::newRow("ended inside a comment") << "<style>/* x </style><|p>" << -1 << kTagBlue;
    QTest::newRow("ended inside a string") << "<style>p { content: \"x</style>|text" << -1 << kBlack;
    QTest::newRow("a script after it") << "<style>p { }</style><script>|var x;</script>" << -1 << kBlue;
    // In style attributes, the declarations of one rule.
    QTest::newRow("attribute: property") << "<p style=\"|color: red\">x</p>" << int(QsciLexerCSS::CSS1Property) << kMagenta;
    QTest::newRow("attribute: colon") << "<p style=\"color|: red\">x</p>" << int(QsciLexerCSS::Operator) << kRed;
    QTest::newRow("attribute: value") << "<p style=\"color: |red\">x</p>" << int(QsciLexerCSS::Value) << kViolet;
    QTest::newRow("attribute: second property") << "<p style=\"color: red; |margin: 0\">x</p>" << int(QsciLexerCSS::CSS1Property) << kMagenta;
    QTest::newRow("attribute: single quotes") << "<p style='color: |red'>x</p>" << int(QsciLexerCSS::Value) << kViolet;
    // Single quotes inside the double-quoted attribute open a CSS string and do not end the
    // attribute.
    QTest::newRow("attribute: a string inside") << "<p style=\"font-family: |'Noto Sans'\">x</p>" << int(QsciLexerCSS::SingleQuotedString) << kViolet;
    QTest::newRow("attribute: spaced =") << "<p style = \"|color: red\">x</p>" << int(QsciLexerCSS::CSS1Property) << kMagenta;
    QTest::newRow("attribute: upper case") << "<p STYLE=\"|color: red\">x</p>" << int(QsciLexerCSS::CSS1Property) << kMagenta;
    QTest::newRow("attribute: over lines") << "<p style=\"color: red;\n  |margin: 0\">x</p>" << int(QsciLexerCSS::CSS1Property) << kMagenta;
    // The quotes around the declarations keep the page's own style for attribute values; the CSS
    // lies strictly between them.
    QTest::newRow("attribute: the quote") << "<p style=|\"color: red\">x</p>" << -1 << kViolet;
    QTest::newRow("attribute: the closing quote") << "<p style=\"color: red|\">x</p>" << -1 << kViolet;
    QTest::newRow("attribute: the next attribute") << "<p style=\"color: red\" |title=\"t\">x</p>" << -1 << kMagenta;
    QTest::newRow("attribute: the tag's text") << "<p style=\"color: red\">|x</p>" << -1 << kBlack;
    // The whole attribute name has to be "style"; a name that merely ends in it leaves the value
    // to the page.
    QTest::newRow("attribute: another name") << "<p data-style=\"|color: red\">x</p>" << -1 << kViolet;
    QTest::newRow("attribute: a value before") << "<p title=\"|color: red\" style=\"a: b\">x</p>" << -1 << kViolet;
    // Without quotes the value stays an ordinary attribute value, in the page's own style.
    QTest::newRow("attribute: unquoted") << "<p style=|color:red>x</p>" << -1 << kViolet;
  }
  void cssInAPageIsColouredAsCss() {
    QFETCH(QString, sample);
    QFETCH(int, cssStyle);
    QFETCH(long, fore);
    documents::EditorWindow window;
    EditorComponent& editor = window.editor();
    // The window has no name set, so its editor treats the text as HTML. It need not be shown,
    // since styleOfMarked colours the text itself.
    const long style = styleOfMarked(editor, sample);
    // CSS inside a page uses QsciLexerCSS's numbers raised by 128, which keeps them apart from the
    // page's own styles below 128. A property, 6 in QsciLexerCSS, becomes 134, and a value, 8,
    // becomes 136.
    if (cssStyle >= 0)
      QCOMPARE(style, long(128 + cssStyle));
    else
      QVERIFY2(style < 128, qPrintable(QString::number(style)));
    QCOMPARE(hex(send(editor, QsciScintillaBase::SCI_STYLEGETFORE, style)), hex(fore));
    // White behind every token: CSS inside a page is not set off by a background of its own.
    QCOMPARE(send(editor, QsciScintillaBase::SCI_STYLEGETBACK, style) & 0xFFFFFF, 0xFFFFFFL);
  }

  // Colouring after an edit stops where the lexer is back in step with the old colours; the
  // result must be what colouring the whole text afresh gives.
  void editsColourAsAFreshColouringWould_data() {
    QTest::addColumn<QStringList>("edits");
    // Each edit: "+<marker>|<text>" inserts text after the first marker, "-<marker>|<n>"
    // deletes n characters after it, "undo" undoes the last edit.
    QTest::newRow("a comment opened in a style sheet")
        << QStringList{"+.r10 { color: red; }\n|/* "};
    // The second edit closes the comment thirty rules further down, so the colours of .r11 to .r39
    // must stay those of a comment while the rules after .r40 return to normal.
    QTest::newRow("a comment opened, then closed")
        << QStringList{"+.r10 { color: red; }\n|/* ", "+.r40 {|*/"};
    QTest::newRow("a comment opened, then undone")
        << QStringList{"+.r10 { color: red; }\n|/* ", "undo"};
    QTest::newRow("a style sheet ended early") << QStringList{"+.r10 { color: red; }\n|</style>"};
    // The eight characters deleted are "</style>". The style sheet then runs on into the body, up
    // to the end tag of the first style element there, until the undo puts the tag back.
    QTest::newRow("a style element's end tag undone")
        << QStringList{"-.r299 { color: red; }\n|8", "undo"};
    // Deletes "style" and then types "script" in its place. The text is compared after each edit,
    // so the nameless "<>" in between is checked too. In the end "</style>" no longer ends the
    // element.
    QTest::newRow("a style element made a script")
        << QStringList{"-<head>\n<|5", "+<head>\n<|script"};
    // The one character after ".r10 " is the opening brace.
    QTest::newRow("a brace taken out") << QStringList{"-.r10 |1"};
    QTest::newRow("an at-rule put around rules")
        << QStringList{"+.r10 { color: red; }\n|@media print {\n"};
    // The character deleted is the closing brace, so the rules that follow are read as part of
    // .r10's block.
    QTest::newRow("a declaration block left open")
        << QStringList{"-.r10 { color: red; |1"};
    // The new quote ends the first attribute after "color: red". What was its second line becomes
    // markup, and the old closing quote now opens a value.
    QTest::newRow("a quote in a style attribute")
        << QStringList{"+style=\"color: red|\""};
    // Deleting "le" and inserting "lo" turns "style" into "stylo", so declarations coloured as CSS
    // must go back to the page's own style.
    QTest::newRow("a style attribute's name changed")
        << QStringList{"-<p sty|2", "+<p sty|lo"};
    QTest::newRow("a style attribute broken over a line")
        << QStringList{"+<p style=\"color: red;|\n"};
    QTest::newRow("a line broken before a style attribute's value")
        << QStringList{"+<p style=|\n"};
    // The tag now ends right after the attribute's closing quote, so " id=p0" turns from an
    // attribute into text.
    QTest::newRow("a tag over lines ended inside a style attribute")
        << QStringList{"+<p style=\"color: red;\n  margin: 0\"|>"};
  }
  void editsColourAsAFreshColouringWould() {
    QFETCH(QStringList, edits);
    // More lines than the window shows: edits at the top have effects far below the view.
    QByteArray page = "<html>\n<head>\n<style>\n";
    // The numbers give each edit a marker of its own: ".r10 " with its space finds rule 10 and not
    // .r100.
    for (int i = 0; i < 300; ++i)
      page += ".r" + QByteArray::number(i) + " { color: red; }\n";
    page += "</style>\n</head>\n<body>\n";
    // Tags that run over line breaks and a small style element in each group give the lines many
    // different states to start in, so wrongly kept colours show up.
    for (int i = 0; i < 600; ++i)
      page += "<p style=\"color: red;\n  margin: 0\" id=p" + QByteArray::number(i) +
              ">text</p>\n<div\n  class=x>d</div>\n<style>a { b: c }</style>\n";
    page += "</body>\n</html>\n";

    auto editor = shownEditor();
    QVERIFY(editor);
    editor->SetTextBytes(page);
    // The first edit needs old colours that are complete, as they are what the recolouring falls
    // back in step with.
    QTRY_VERIFY(editor->ColouredToEnd());
    // The yardstick: an editor that is never shown and never edited, only given the whole text and
    // coloured in one go.
    EditorComponent fresh;
    for (const QString& edit : edits) {
      if (edit == QLatin1String("undo")) {
        editor->Undo();
      } else {
        // Dropping the sign and splitting at "|" turns "-.r10 |1" into the marker ".r10 " and the
        // count "1". Neither part may contain a "|" itself.
        const QStringList parts = edit.mid(1).split(QLatin1Char('|'));
        const QByteArray marker = parts[0].toUtf8();
        // A missing marker makes indexOf return -1, so the position comes out one less than the
        // marker's length and the check below fails. The search is in bytes, as Scintilla's
        // positions are, and finds the first match only.
        const long at = editor->TextBytes().indexOf(marker) + marker.size();
        QVERIFY2(at >= marker.size(), qPrintable(edit));
        if (edit.startsWith(QLatin1Char('+')))
          editor->scintillaForTests().SendScintilla(QsciScintillaBase::SCI_INSERTTEXT,
                                                    static_cast<unsigned long>(at),
                                                    parts[1].toUtf8().constData());
        else
          send(*editor, QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(at),
               parts[1].toLong());
      }
      // Painting colours the lines in view at once; the rest follows in the event loop, which the
      // next line waits for.
      editor->repaint();
      QTRY_VERIFY(editor->ColouredToEnd());
      fresh.SetTextBytes(editor->TextBytes());
      send(fresh, QsciScintillaBase::SCI_COLOURISE, 0, -1);
      const QByteArray expected = styles(fresh);
      const QByteArray actual = styles(*editor);
      // The first position where the two colourings part, or -1 when they agree. Both arrays have
      // the same length, since the texts are the same.
      const qsizetype differs = [&] {
        for (qsizetype i = 0; i < expected.size(); ++i)
          if (actual[i] != expected[i]) return i;
        return qsizetype(-1);
      }();
      QVERIFY2(differs < 0, qPrintable(QStringLiteral("after \"%1\", the colour at %2 (%3) is %4, "
                                                      "a fresh colouring gives %5")
                                           .arg(edit)
                                           .arg(differs)
                                           .arg(QString::fromUtf8(editor->TextBytes().mid(
                                               std::max<qsizetype>(0, differs - 20), 40)))
                                           .arg(int(uchar(actual[differs])))
                                           .arg(int(uchar(expected[differs])))));
    }
  }

  // --- Style sheets and scripts of their own ----------------------------------------------

  void aStyleSheetIsColouredAsCss_data() {
    addLookColumns();
    QTest::newRow("selector") << "|p.note { color: red; }" << kTagBlue << false << false;
    QTest::newRow("property") << "p { |color: red; }" << kMagenta << false << false;
    QTest::newRow("current property") << "p { |display: grid; gap: 1em; }" << kMagenta << false << false;
    QTest::newRow("value") << "p { color: |red; }" << kViolet << false << false;
    QTest::newRow("operator") << "p |{ color: red; }" << kRed << false << false;
    QTest::newRow("pseudo-class") << "a:|focus-visible { }" << kLightBlue << false << false;
    QTest::newRow("at-rule") << "@|media print { }" << kBlue << true << false;
    QTest::newRow("comment") << "/* |note */" << kGreen << false << true;
    // No HTML here: a tag is not one.
    QTest::newRow("markup is not a tag") << "<|p>" << kTagBlue << false << false;
  }
  void aStyleSheetIsColouredAsCss() {
    documents::EditorWindow window;
    // The name is set before any text goes in. The language and lexer are checked first, so that a
    // wrong lexer is not reported as a wrong colour.
    window.page().setName(QStringLiteral("/site/style.css"));
    EditorComponent& editor = window.editor();
    QCOMPARE(editor.Language(), EditorLanguage::Css);
    QCOMPARE(send(editor, QsciScintillaBase::SCI_GETLEXER), long(QsciScintillaBase::SCLEX_CSS));
    compareLook(editor);
  }

  void aScriptIsColouredAsJavaScript_data() {
    addLookColumns();
    QTest::newRow("keyword") << "|const x = 1;" << kBlue << true << false;
    QTest::newRow("newer keyword") << "async function f() { |await g(); }" << kBlue << true << false;
    QTest::newRow("identifier") << "let |abc = 1;" << kBlack << false << false;
    QTest::newRow("operator") << "let x |= 1;" << kRed << false << false;
    QTest::newRow("number") << "let x = |42;" << kBlack << false << false;
    QTest::newRow("string") << "let s = |'a';" << kViolet << false << false;
    // The marker is inside the ${} substitution: the expression there keeps the colour of the
    // string around it.
    QTest::newRow("template literal") << "let s = `a ${|b}`;" << kViolet << false << false;
    QTest::newRow("regular expression") << "let r = |/a+/g;" << kViolet << false << false;
    QTest::newRow("line comment") << "// |note" << kGreen << false << true;
    QTest::newRow("block comment") << "/* |note */" << kGreen << false << true;
    // The "#" belongs to the name, so the field looks like any other identifier.
    QTest::newRow("private field") << "class A { |#n = 1; }" << kBlack << false << false;
  }
  void aScriptIsColouredAsJavaScript() {
    documents::EditorWindow window;
    window.page().setName(QStringLiteral("/site/app.js"));
    EditorComponent& editor = window.editor();
    QCOMPARE(editor.Language(), EditorLanguage::JavaScript);
    // Scintilla colours JavaScript with its lexer for C++ and languages like it, so this is the
    // number expected for a script.
    QCOMPARE(send(editor, QsciScintillaBase::SCI_GETLEXER), long(QsciScintillaBase::SCLEX_CPP));
    compareLook(editor);
  }

  // The page's name decides: a page saved as a style sheet becomes one, and back.
  void theLanguageFollowsThePagesName() {
    // Shown: the text below the view is coloured in the editor's idle time.
    documents::EditorWindow window;
    window.resize(600, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The same editor object serves every step below: its language changes in place, with no new
    // editor made.
    EditorComponent* editor = &window.editor();
    documents::Page& page = window.page();
    // The text has one "color" in the style attribute, at 10, and one in the rule, at 32. The
    // first is a property when the text is read as a page, the last when it is read as a style
    // sheet.
    const QString text = QStringLiteral("<p style=\"color: red\">x</p>\np { color: red; }\n");
    setText(*editor, text);
    QCOMPARE(editor->Language(), EditorLanguage::Html);
    // The help with the markup consists of child objects of the editor, so finding them or not
    // shows whether it is switched on.
    QVERIFY(!editor->findChildren<documents::HtmlChecker*>().isEmpty());
    QVERIFY(!editor->findChildren<documents::TagHighlight*>().isEmpty());
    struct Step {
      QString name;
      EditorLanguage language;
      long lexer;
      QString spoken;
    };
    // Each step's language differs from the one before, starting from HTML, so each must give
    // exactly one signal. The extension counts in either case, and a file named just "css" has
    // none and is a page.
    const Step steps[] = {
        {QStringLiteral("/site/a.CSS"), EditorLanguage::Css, QsciScintillaBase::SCLEX_CSS,
         QStringLiteral("CSS source of /site/a.CSS")},
        {QStringLiteral("/site/a.mjs"), EditorLanguage::JavaScript, QsciScintillaBase::SCLEX_CPP,
         QStringLiteral("JavaScript source of /site/a.mjs")},
        {QStringLiteral("/site/a.html"), EditorLanguage::Html, QsciScintillaBase::SCLEX_HTML,
         QStringLiteral("HTML source of /site/a.html")},
        {QStringLiteral("/site/a.css"), EditorLanguage::Css, QsciScintillaBase::SCLEX_CSS,
         QStringLiteral("CSS source of /site/a.css")},
        {QStringLiteral("/site/css"), EditorLanguage::Html, QsciScintillaBase::SCLEX_HTML,
         QStringLiteral("HTML source of /site/css")},
    };
    for (const Step& step : steps) {
      // A new spy for each step starts its count at 0. The count is read straight after setName,
      // so the signal has to come before that call returns.
      QSignalSpy changed(editor, &EditorComponent::LanguageChanged);
      page.setName(step.name);
      QCOMPARE(changed.count(), 1);
      QCOMPARE(editor->Language(), step.language);
      QCOMPARE(send(*editor, QsciScintillaBase::SCI_GETLEXER), step.lexer);
      // The accessible name sits on the widget that takes the focus, where a screen reader looks
      // for it, and must follow both the language and the name.
      QCOMPARE(editor->focusProxy()->accessibleName(), step.spoken);
      const bool html = step.language == EditorLanguage::Html;
      // The helpers must be gone, or back, by the time setName returns; nothing here waits for a
      // later deletion.
      QCOMPARE(editor->findChildren<documents::HtmlChecker*>().isEmpty(), !html);
      QCOMPARE(editor->findChildren<documents::TagHighlight*>().isEmpty(), !html);
      QCOMPARE(editor->findChildren<documents::AbbreviationExpansion*>().isEmpty(), !html);
      QCOMPARE(editor->findChildren<documents::Folding*>().isEmpty(), !html);
      QCOMPARE(editor->findChildren<documents::EndTags*>().isEmpty(), !html);
      QCOMPARE(send(*editor, QsciScintillaBase::SCI_GETMARGINWIDTHN, documents::kFoldMargin) > 0,
               html);
      // The text keeps its colours' items: a property is magenta in a style sheet and in a
      // page's style attribute alike, and the text is coloured to its end.
      QTRY_VERIFY(editor->ColouredToEnd());
      // The text is plain ASCII, so an index in the string is also a byte position in the editor.
      const long property = send(*editor, QsciScintillaBase::SCI_GETSTYLEAT,
                                 html ? text.indexOf(QLatin1String("color")) : text.lastIndexOf(QLatin1String("color"))) & 0xFF;
      // "color" is no property in a script, so there is no magenta to expect there.
      if (step.language != EditorLanguage::JavaScript)
        QCOMPARE(hex(send(*editor, QsciScintillaBase::SCI_STYLEGETFORE, property)), hex(kMagenta));
      QCOMPARE(editor->TextBytes(), text.toUtf8());
    }
    // Another name of the same language changes nothing.
    QSignalSpy changed(editor, &EditorComponent::LanguageChanged);
    // The last step left the editor on HTML, and .htm is HTML as well, so no signal may come.
    page.setName(QStringLiteral("/site/b.htm"));
    QCOMPARE(changed.count(), 0);
  }

  // Without the help, markup typed in a style sheet goes in as typed: no end tag comes with a
  // start tag, and no names are offered.
  void aStyleSheetHasNoHelpWithTheMarkup() {
    auto editor = shownEditor();
    QVERIFY(editor);
    editor->page().setName(QStringLiteral("/site/style.css"));
    // Keys go to the focus proxy, the widget that really takes the typing.
    QTest::keyClicks(editor->focusProxy(), QStringLiteral("<p>"));
    QCOMPARE(editor->TextBytes(), QByteArray("<p>"));
    QTest::keyClicks(editor->focusProxy(), QStringLiteral("<d"));
    QCOMPARE(send(*editor, QsciScintillaBase::SCI_AUTOCACTIVE), 0L);
    QCOMPARE(editor->TextBytes(), QByteArray("<p><d"));
    // In a page, the same keys put the end tag in, and offer the names of elements.
    editor->page().setName(QStringLiteral("/site/page.htm"));
    // Starts again from an empty page, so that the comparison below sees only the newly typed tag
    // and its end tag.
    setText(*editor, QString());
    QTest::keyClicks(editor->focusProxy(), QStringLiteral("<p>"));
    QTRY_COMPARE(editor->TextBytes(), QByteArray("<p></p>"));
    QTest::keyClicks(editor->focusProxy(), QStringLiteral("<d"));
    QTRY_COMPARE(send(*editor, QsciScintillaBase::SCI_AUTOCACTIVE), 1L);
  }

  // A page's problems and tag marks go when it becomes a style sheet.
  void theMarksGoWithTheHelp() {
    auto editor = shownEditor();
    QVERIFY(editor);
    // Valid only until the rename below, which takes the checker away. After that only the class's
    // constant kIndicator is used.
    auto* checker = editor->findChild<documents::HtmlChecker*>();
    QVERIFY(checker);
    // Connected before the text goes in, so that the signal from checking it is not missed.
    QSignalSpy marked(checker, &documents::HtmlChecker::marked);
    // "</trn>" closes nothing that is open, which gives the checker a problem to mark.
    setText(*editor, QStringLiteral("<!DOCTYPE html><p></trn>"));
    QVERIFY(marked.wait());
    // Taken once, as the rename leaves the text alone.
    const long length = editor->TextLength();
    // Asks for the indicator's value at each position in turn; any value but 0 means a mark there.
    auto marksOf = [&](int indicator) {
      for (long at = 0; at < length; ++at)
        if (send(*editor, QsciScintillaBase::SCI_INDICATORVALUEAT, indicator, at) != 0) return true;
      return false;
    };
    // Shows that there is a mark to lose; without this the last check would pass on a text that
    // was never marked.
    QVERIFY(marksOf(documents::HtmlChecker::kIndicator));
    editor->page().setName(QStringLiteral("/site/style.css"));
    QVERIFY(!marksOf(documents::HtmlChecker::kIndicator));
  }
};

TAGWRIGHT_TEST_MAIN(EditorStyleSheetsTest)
#include "tst_editor_style_sheets.moc"
