// The HTML editing component's colours and font styles: a new page's, kept in step as the text
// is edited, set item by item, and on the printed page.
#include <QFileInfo>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

#include "editor/editor_component.h"
#include "documents/editor_window.h"
#include "platform/keyboard_indicators.h"
#include "support/editor_harness.h"
#include "support/scripted_dialogs.h"
#include "support/test_main.h"

using namespace tagwright;
using documents::EditorComponent;
using testing::setText;
using testing::shownEditor;

namespace {

// A colour as the component holds it: 0x00BBGGRR.
long styleFore(EditorComponent& e, long style) {
  return e.scintillaForTests().SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, style) & 0xFFFFFF;
}
long styleBack(EditorComponent& e, long style) {
  return e.scintillaForTests().SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, style) & 0xFFFFFF;
}
// QScintilla hands Qt's weight to the editor negated.
bool styleBold(EditorComponent& e, long style) {
  return std::abs(e.scintillaForTests().SendScintilla(QsciScintillaBase::SCI_STYLEGETWEIGHT, style)) > QFont::Normal;
}
bool styleItalic(EditorComponent& e, long style) {
  return e.scintillaForTests().SendScintilla(QsciScintillaBase::SCI_STYLEGETITALIC, style) != 0;
}

}  // namespace

class EditorColoursTest : public QObject {
  Q_OBJECT

  testing::ScriptedDialogs dialogs_;

  // The sample's token at the marker "|" styled, with the marker removed.
  static long styleOfMarked(EditorComponent& editor, QString sample) {
    const qsizetype at = sample.indexOf(QLatin1Char('|'));
    sample.remove(at, 1);
    setText(editor, sample);
    editor.scintillaForTests().SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    const long position = sample.left(at).toUtf8().size();
    return editor.scintillaForTests().SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, position) & 0xFF;
  }

 private slots:
  void init() {
    dialogs_.reset();
    platform::KeyboardIndicators::instance().setInsertMode(true);
  }

  void cleanup() { QVERIFY2(dialogs_.unexpected().isEmpty(), qPrintable(dialogs_.unexpected().join('\n'))); }

  // --- Colours and font styles of a new page -------------------------------------------------

  void newPageColoursHtml_data() {
    QTest::addColumn<QString>("sample");  // "|" marks the token looked at
    QTest::addColumn<long>("fore");       // 0x00BBGGRR
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::newRow("text") << "<p>|hello</p>" << 0x000000L << false << false;
    QTest::newRow("tag element name") << "<|p>hello</p>" << 0xFF0019L << false << false;
    QTest::newRow("closing tag") << "<p>hello</|p>" << 0xFF0019L << false << false;
    QTest::newRow("html5 section") << "<|section>x</section>" << 0xFF0019L << false << false;
    QTest::newRow("html5 nav") << "<|nav>x</nav>" << 0xFF0019L << false << false;
    QTest::newRow("custom element") << "<|my-widget>x</my-widget>" << 0xFF0019L << false << false;
    QTest::newRow("custom element, after the hyphen") << "<my-|widget>x</my-widget>" << 0xFF0019L
                                                      << false << false;
    QTest::newRow("unknown tag") << "<|blink2>x</blink2>" << 0xFF0019L << false << false;
    QTest::newRow("attribute name") << "<a |href=\"x\">y</a>" << 0xFF32FFL << false << false;
    QTest::newRow("data attribute") << "<div |data-id=\"x\">y</div>" << 0xFF32FFL << false
                                    << false;
    QTest::newRow("double-quoted string") << "<a href=|\"x\">y</a>" << 0xFF2080L << false << false;
    QTest::newRow("single-quoted string") << "<a href=|'x'>y</a>" << 0xFF2080L << false << false;
    QTest::newRow("tag text") << "<a href|=\"x\">y</a>" << 0x000000L << true << false;
    QTest::newRow("entity") << "<p>a |&amp; b</p>" << 0xFF9600L << false << false;
    QTest::newRow("number") << "<td width=|100>x</td>" << 0x000000L << false << false;
    QTest::newRow("comment") << "<!-- |note -->" << 0x008000L << false << true;
    QTest::newRow("script keyword") << "<script>|var x = 1;</script>" << 0xFF0000L << true
                                    << false;
    QTest::newRow("script keyword let") << "<script>|let x = 1;</script>" << 0xFF0000L << true
                                        << false;
    QTest::newRow("script operator") << "<script>var x |= 1;</script>" << 0x0000FFL << false
                                     << false;
    QTest::newRow("script number") << "<script>var x = |1;</script>" << 0x000000L << false
                                   << false;
    QTest::newRow("script string") << "<script>var x = |'a';</script>" << 0xFF2080L << false
                                   << false;
    QTest::newRow("script comment") << "<script>// |note\n</script>" << 0x008000L << false
                                    << true;
    QTest::newRow("script identifier") << "<script>var |abc = 1;</script>" << 0x000000L << false
                                       << false;
  }

  void newPageColoursHtml() {
    QFETCH(QString, sample);
    QFETCH(long, fore);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    documents::EditorWindow window;
    EditorComponent& editor = window.editor();
    const long style = styleOfMarked(editor, sample);
    QCOMPARE(QString::number(styleFore(editor, style), 16), QString::number(fore, 16));
    QCOMPARE(styleBack(editor, style), 0xFFFFFFL);
    QCOMPARE(styleBold(editor, style), bold);
    QCOMPARE(styleItalic(editor, style), italic);
  }

  // Colouring after an edit stops where the lexer is back in step with the old colours; the
  // result must be what colouring the whole text afresh gives, for edits whose effect ends at
  // once and for those that reach far (a comment, a script, a quote, a tag over several lines).
  void editsColourAsAFreshColouringWould_data() {
    QTest::addColumn<QStringList>("edits");
    // Each edit: "+<marker>|<text>" inserts text after the first marker, "-<marker>|<n>"
    // deletes n characters after it, "undo" undoes the last edit.
    QTest::newRow("a letter in text") << QStringList{"+text |x"};
    QTest::newRow("a comment opened, then closed") << QStringList{"+<body>\n|<!-- ", "+</p>\n|-->"};
    QTest::newRow("a comment opened, then undone") << QStringList{"+<body>\n|<!-- ", "undo"};
    // (A "<script>" opened in the body would end at the next "</p>": a comment in a script reaches
    // further.)
    QTest::newRow("a comment opened in a script, then deleted")
        << QStringList{"+var a0 = 1 + a;\n|/* ", "-var a0 = 1 + a;\n|3"};
    QTest::newRow("a quote in an attribute, then removed")
        << QStringList{"+class=|\"", "-class=|1"};
    QTest::newRow("the language of a script tag over two lines")
        << QStringList{"-type=\"text/|10", "+type=\"text/|vbscript"};
    QTest::newRow("a line broken inside a tag") << QStringList{"+<a href='x.htm'|\n"};
    QTest::newRow("a comment closed early") << QStringList{"-comment 0 -|2"};
    QTest::newRow("a script closed early") << QStringList{"+var a0 = 1 + a;\n|</script>"};
    // Below the view, where nothing but the idle colouring goes.
    QTest::newRow("a line broken to open a comment, below the view")
        << QStringList{"+<p class=c700>te|\n<!--"};
    QTest::newRow("a tag over three lines made a script, below the view")
        << QStringList{"-comment 0 -->\n<|4", "+comment 0 -->\n<|script"};
    QTest::newRow("the language of a script tag over three lines, below the view")
        << QStringList{"-  language=|10", "+  language=|vbscript"};
  }
  void editsColourAsAFreshColouringWould() {
    QFETCH(QStringList, edits);
    // Far more lines than the window shows, with long stretches free of what ends a comment, a
    // script or a quoted value, so that an edit at the top has its effect far below the view.
    QByteArray page = "<html>\n<head><title>t</title>\n<script\n  type=\"text/javascript\">\n";
    for (int i = 0; i < 300; ++i) page += "var a" + QByteArray::number(i) + " = 1 + a;\n";
    page += "</script>\n</head>\n<body>\n";
    for (int i = 0; i < 800; ++i)
      page += "<p class=c" + QByteArray::number(i) + ">text &amp; <b>bold</b></p>\n";
    for (int i = 0; i < 300; ++i)
      page += "<!-- comment " + QByteArray::number(i) + " -->\n<span\n  id=s\n>in span</span>\n"
              "<script\n  language=javascript\n  id=j>var b = 'q';\nb = 2;\n</script>\n"
              "<a href='x.htm'\n   title=\"two\n"
              "lines\">link</a>\n<script>if (a < 2) { a = \"s\"; }</script>\n";
    page += "</body>\n</html>\n";

    auto editor = shownEditor();
    QVERIFY(editor);
    editor->SetTextBytes(page);
    QTRY_VERIFY(editor->ColouredToEnd());
    EditorComponent fresh;
    auto styles = [](EditorComponent& e) {
      QByteArray bytes(e.scintillaForTests().SendScintilla(QsciScintillaBase::SCI_GETLENGTH), 0);
      for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(e.scintillaForTests().SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT,
                                        static_cast<unsigned long>(i)));
      return bytes;
    };
    for (const QString& edit : edits) {
      if (edit == QLatin1String("undo")) {
        editor->Undo();
      } else {
        const QStringList parts = edit.mid(1).split(QLatin1Char('|'));
        const QByteArray marker = parts[0].toUtf8();
        const long at = editor->TextBytes().indexOf(marker) + marker.size();
        QVERIFY2(at >= marker.size(), qPrintable(edit));
        if (edit.startsWith(QLatin1Char('+')))
          editor->scintillaForTests().SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(at),
                                parts[1].toUtf8().constData());
        else
          editor->scintillaForTests().SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(at),
                                parts[1].toLong());
      }
      editor->repaint();
      QTRY_VERIFY(editor->ColouredToEnd());
      fresh.SetTextBytes(editor->TextBytes());
      fresh.scintillaForTests().SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
      const QByteArray got = styles(*editor);
      const QByteArray want = styles(fresh);
      qsizetype first = 0;
      while (first < want.size() && got[first] == want[first]) ++first;
      QVERIFY2(first == want.size(),
               qPrintable(QStringLiteral("after \"%1\": colours differ from offset %2 (%3)")
                              .arg(edit)
                              .arg(first)
                              .arg(QString::fromUtf8(editor->TextBytes().mid(first, 30)))));
    }
  }

  void newPageMarginsAndBackground() {
    documents::EditorWindow window;
    EditorComponent& e = window.editor();
    // Window background: the style of the space beyond the text.
    QCOMPARE(styleBack(e, QsciScintillaBase::STYLE_DEFAULT), 0xFFFFFFL);
    // Line numbers are shown, near black on grey.
    QVERIFY(e.scintillaForTests().marginLineNumbers(documents::kLineNumberMargin));
    QVERIFY(e.scintillaForTests().marginWidth(documents::kLineNumberMargin) > 0);
    QCOMPARE(styleFore(e, QsciScintillaBase::STYLE_LINENUMBER), 0x0F0F0FL);
    QCOMPARE(styleBack(e, QsciScintillaBase::STYLE_LINENUMBER), 0x9F9F9FL);
    QVERIFY(!styleBold(e, QsciScintillaBase::STYLE_LINENUMBER));
    // The left margin and the divider line are white.
    QCOMPARE(e.scintillaForTests().SendScintilla(QsciScintillaBase::SCI_GETMARGINBACKN, documents::kLeftMargin) &
                 0xFFFFFF,
             0xFFFFFFL);
    QCOMPARE(e.scintillaForTests().SendScintilla(QsciScintillaBase::SCI_GETMARGINBACKN, documents::kDividerMargin) &
                 0xFFFFFF,
             0xFFFFFFL);
    QCOMPARE(e.scintillaForTests().SendScintilla(QsciScintillaBase::SCI_GETCARETFORE) & 0xFFFFFF, 0x000000L);
    // Every style the lexer uses has the white background.
    QsciLexerHTML names;
    for (int style = 0; style < 128; ++style)
      if (!names.description(style).isEmpty() && style != QsciScintillaBase::STYLE_LINENUMBER)
        QVERIFY2(styleBack(e, style) == 0xFFFFFF, qPrintable(QString::number(style)));
    // The font: a fixed-pitch face, normal weight, 15 pixels.
    const QFont font = e.scintillaForTests().lexer()->font(QsciLexerHTML::Default);
    QVERIFY(QFontInfo(font).fixedPitch());
    QCOMPARE(font.weight(), QFont::Normal);
    QCOMPARE(QFontInfo(font).pixelSize(), EditorComponent::kFontPixelHeight);
  }

  void colourItemsWithoutAColour() {
    EditorComponent e;
    e.SetColour(documents::kColourWindowBackground, 0x00FFEEDD);
    e.SetColour(documents::kColourCommentBackground, EditorComponent::kNoColour);
    e.SetColour(documents::kColourComment, EditorComponent::kNoColour);
    // No colour: the background shows the window background, the text is black.
    QCOMPARE(styleBack(e, QsciLexerHTML::HTMLComment), 0xFFEEDDL);
    QCOMPARE(styleFore(e, QsciLexerHTML::HTMLComment), 0x000000L);
    // And follows it when the window background changes later.
    e.SetColour(documents::kColourWindowBackground, 0x00112233);
    QCOMPARE(styleBack(e, QsciLexerHTML::HTMLComment), 0x112233L);
    // Style values other than normal, bold and italic change nothing.
    e.SetFontStyle(documents::kFontComment, EditorComponent::kStyleItalic);
    e.SetFontStyle(documents::kFontComment, 0xFFFFFF);
    QVERIFY(styleItalic(e, QsciLexerHTML::HTMLComment));
    QCOMPARE(e.FontStyle(documents::kFontComment), EditorComponent::kStyleItalic);
    // Items out of range are ignored.
    e.SetColour(31, 0);
    e.SetFontStyle(12, 1);
    e.SetColour(-1, 0);
  }

  // --- Printing ------------------------------------------------------------------------------

  void printsTheColouredText() {
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftotext.isEmpty() || pdftoppm.isEmpty()) QSKIP("poppler-utils is not installed");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    documents::EditorWindow window;
    EditorComponent& editor = window.editor();
    setText(editor, QStringLiteral("<html>\n<body>\n<p class=\"intro\">Printed page text</p>\n"
                                   "</body>\n</html>\n"));
    dialogs_.answerPrinter(pdf);
    QVERIFY(dialogs_.choosePrinter(editor.Printer()));
    QCOMPARE(editor.PrintContents(), std::nullopt);

    QProcess text;
    text.start(pdftotext, {pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(printed.contains(QStringLiteral("Printed page text")), qPrintable(printed));
    QVERIFY(printed.contains(QStringLiteral("class=\"intro\"")));

    // The tag names are printed in their blue.
    QProcess render;
    render.start(pdftoppm, {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"),
                            QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("page"))});
    QVERIFY(render.waitForFinished(30000));
    const QImage image(dir.filePath(QStringLiteral("page.png")));
    QVERIFY(!image.isNull());
    int blue = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.blue() > 200 && c.red() < 90 && c.green() < 60) ++blue;
      }
    QVERIFY2(blue > 20, qPrintable(QString::number(blue)));

    // Nothing is printed within 15 mm of the paper's edges (59 pixels at 100 dpi), where
    // printers cannot reach; the text starts just inside that.
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) < 200) ink |= QRect(x, y, 1, 1);
    const int margin = qRound(15 / 25.4 * 100);
    QVERIFY2(ink.top() >= margin && ink.left() >= margin, qPrintable(QString("%1,%2").arg(ink.left()).arg(ink.top())));
    QVERIFY(ink.right() < image.width() - margin && ink.bottom() < image.height() - margin);
    QVERIFY2(ink.top() < margin + 40, qPrintable(QString::number(ink.top())));
  }

  void printFailureIsReported() {
    EditorComponent editor;
    setText(editor, QStringLiteral("<p>x</p>"));
    QPrinter& printer = editor.Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QStringLiteral("/nonexistent-folder/page.pdf"));
    QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
    const std::optional<platform::Error> error = editor.PrintContents();
    QVERIFY(error.has_value());
    QVERIFY(!error->description.isEmpty());
    // An empty page prints a blank sheet.
    QTemporaryDir dir;
    setText(editor, QString());
    printer.setOutputFileName(dir.filePath(QStringLiteral("empty.pdf")));
    QCOMPARE(editor.PrintContents(), std::nullopt);
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("empty.pdf"))).size() > 0);
  }
};

TAGWRIGHT_TEST_MAIN(EditorColoursTest)
#include "tst_editor_colours.moc"
