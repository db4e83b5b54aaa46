// The HTML editing component: its colours and font styles, files read and written byte for
// byte, its find, replace and go-to-line dialogs, the edit commands' state, printing.
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciprinter.h>

#include "documents/editor_component.h"
#include "documents/editor_dialogs.h"
#include "documents/editor_window.h"
#include "documents/text_codec.h"
#include "platform/keyboard_indicators.h"
#include "support/as_nobody.h"
#include "support/scripted_dialogs.h"
#include "support/file_bytes.h"
#include "support/test_main.h"
#include "support/fixtures.h"

using namespace tagwright;
using documents::EditorComponent;
using documents::LineEnding;

namespace {


// A colour as the component holds it: 0x00BBGGRR.
long StyleFore(EditorComponent& e, long style) {
  return e.SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, style) & 0xFFFFFF;
}
long StyleBack(EditorComponent& e, long style) {
  return e.SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, style) & 0xFFFFFF;
}
// QScintilla hands Qt's weight to the editor negated.
bool StyleBold(EditorComponent& e, long style) {
  return std::abs(e.SendScintilla(QsciScintillaBase::SCI_STYLEGETWEIGHT, style)) > QFont::Normal;
}
bool StyleItalic(EditorComponent& e, long style) {
  return e.SendScintilla(QsciScintillaBase::SCI_STYLEGETITALIC, style) != 0;
}

}  // namespace

class EditorComponentTest : public QObject {
  Q_OBJECT

  testing::ScriptedDialogs dialogs_;

  // A component in a window of its own, shown, with the keyboard focus.
  std::unique_ptr<EditorComponent> ShownEditor() {
    auto editor = std::make_unique<EditorComponent>();
    editor->resize(600, 400);
    editor->show();
    editor->activateWindow();
    if (!QTest::qWaitForWindowActive(editor.get())) qWarning("editor window not active");
    editor->setFocus();
    return editor;
  }

  static void SetText(EditorComponent& editor, const QString& text) {
    editor.SetTextBytes(text.toUtf8());
  }

  // The sample's token at the marker "|" styled, with the marker removed.
  static long StyleOfMarked(EditorComponent& editor, QString sample) {
    const qsizetype at = sample.indexOf(QLatin1Char('|'));
    sample.remove(at, 1);
    SetText(editor, sample);
    editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    const long position = sample.left(at).toUtf8().size();
    return editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, position) & 0xFF;
  }

 private slots:
  void init() {
    dialogs_.Reset();
    platform::KeyboardIndicators::Instance().SetInsertMode(true);
  }

  void cleanup() { QVERIFY2(dialogs_.Unexpected().isEmpty(), qPrintable(dialogs_.Unexpected().join('\n'))); }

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
    const long style = StyleOfMarked(editor, sample);
    QCOMPARE(QString::number(StyleFore(editor, style), 16), QString::number(fore, 16));
    QCOMPARE(StyleBack(editor, style), 0xFFFFFFL);
    QCOMPARE(StyleBold(editor, style), bold);
    QCOMPARE(StyleItalic(editor, style), italic);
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

    auto editor = ShownEditor();
    editor->SetTextBytes(page);
    QTRY_VERIFY(editor->ColouredToEnd());
    EditorComponent fresh;
    auto styles = [](EditorComponent& e) {
      QByteArray bytes(e.SendScintilla(QsciScintillaBase::SCI_GETLENGTH), 0);
      for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(e.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT,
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
          editor->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(at),
                                parts[1].toUtf8().constData());
        else
          editor->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(at),
                                parts[1].toLong());
      }
      editor->repaint();
      QTRY_VERIFY(editor->ColouredToEnd());
      fresh.SetTextBytes(editor->TextBytes());
      fresh.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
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
    QCOMPARE(StyleBack(e, QsciScintillaBase::STYLE_DEFAULT), 0xFFFFFFL);
    // Line numbers are shown, near black on grey.
    QVERIFY(e.marginLineNumbers(documents::kLineNumberMargin));
    QVERIFY(e.marginWidth(documents::kLineNumberMargin) > 0);
    QCOMPARE(StyleFore(e, QsciScintillaBase::STYLE_LINENUMBER), 0x0F0F0FL);
    QCOMPARE(StyleBack(e, QsciScintillaBase::STYLE_LINENUMBER), 0x9F9F9FL);
    QVERIFY(!StyleBold(e, QsciScintillaBase::STYLE_LINENUMBER));
    // The left margin and the divider line are white.
    QCOMPARE(e.SendScintilla(QsciScintillaBase::SCI_GETMARGINBACKN, documents::kLeftMargin) &
                 0xFFFFFF,
             0xFFFFFFL);
    QCOMPARE(e.SendScintilla(QsciScintillaBase::SCI_GETMARGINBACKN, documents::kDividerMargin) &
                 0xFFFFFF,
             0xFFFFFFL);
    QCOMPARE(e.SendScintilla(QsciScintillaBase::SCI_GETCARETFORE) & 0xFFFFFF, 0x000000L);
    // Every style the lexer uses has the white background.
    QsciLexerHTML names;
    for (int style = 0; style < 128; ++style)
      if (!names.description(style).isEmpty() && style != QsciScintillaBase::STYLE_LINENUMBER)
        QVERIFY2(StyleBack(e, style) == 0xFFFFFF, qPrintable(QString::number(style)));
    // The font: a fixed-pitch face, normal weight, 15 pixels.
    const QFont font = e.lexer()->font(QsciLexerHTML::Default);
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
    QCOMPARE(StyleBack(e, QsciLexerHTML::HTMLComment), 0xFFEEDDL);
    QCOMPARE(StyleFore(e, QsciLexerHTML::HTMLComment), 0x000000L);
    // And follows it when the window background changes later.
    e.SetColour(documents::kColourWindowBackground, 0x00112233);
    QCOMPARE(StyleBack(e, QsciLexerHTML::HTMLComment), 0x112233L);
    // Style values other than normal, bold and italic change nothing.
    e.SetFontStyle(documents::kFontComment, EditorComponent::kStyleItalic);
    e.SetFontStyle(documents::kFontComment, 0xFFFFFF);
    QVERIFY(StyleItalic(e, QsciLexerHTML::HTMLComment));
    QCOMPARE(e.FontStyle(documents::kFontComment), EditorComponent::kStyleItalic);
    // Items out of range are ignored.
    e.SetColour(31, 0);
    e.SetFontStyle(12, 1);
    e.SetColour(-1, 0);
  }

  // --- Files ---------------------------------------------------------------------------------

  // Only the labels of the web's encoding table count: the converter library knows encodings
  // (EBCDIC, UTF-7, SCSU) in which markup is not ASCII, and a page declaring one is read as a
  // browser reads it. Bytes in are bytes out either way.
  void pageLabelsAreThoseOfTheWeb_data() {
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QByteArray>("text");  // not UTF-8, so that the label decides
    QTest::addColumn<QByteArray>("encoding");
    for (const char* label : {"cp037", "ibm500", "ibm-1047", "ebcdic-cp-us", "scsu", "utf-7",
                              "utf-32", "x-no-such-thing"})
      QTest::newRow(label) << QByteArray(label) << QByteArray("caf\xE9") << QByteArray("windows-1252");
    QTest::newRow("koi8-r") << QByteArray("koi8-r") << QByteArray("\xE9") << QByteArray("KOI8-R");
    QTest::newRow("latin2") << QByteArray("Latin2") << QByteArray("\xE9") << QByteArray("ISO-8859-2");
    QTest::newRow("cp1251") << QByteArray("cp1251") << QByteArray("\xE9") << QByteArray("windows-1251");
    QTest::newRow("x-euc-jp") << QByteArray("x-euc-jp") << QByteArray("\xB0\xA1") << QByteArray("EUC-JP");
  }
  void pageLabelsAreThoseOfTheWeb() {
    QFETCH(QByteArray, label);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, encoding);
    const QByteArray page = "<html><head><meta charset=\"" + label + "\"></head><p>" + text + "</p>\n";
    const documents::DecodedText decoded = documents::DecodeText(page);
    QCOMPARE(decoded.format.encoding, encoding);
    QVERIFY(decoded.utf8.contains("<p>"));
    QByteArray back;
    QVERIFY(!documents::EncodeText(decoded.utf8, decoded.format, &back));
    QCOMPARE(back, page);
    // A label from a meta that names UTF-16 means UTF-8.
    QCOMPARE(documents::EncodingForLabel("UTF-16LE"), std::optional<QByteArray>("UTF-8"));
  }

  void roundTrip_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("bom");
    QTest::addColumn<int>("lineEnding");
    QTest::addColumn<QString>("contains");  // a piece of the text as it must be shown

    const int crlf = int(LineEnding::CRLF), lf = int(LineEnding::LF), cr = int(LineEnding::CR);
    QTest::newRow("utf-8") << "utf8.htm" << QByteArray("UTF-8") << QByteArray() << lf
                           << QString::fromUtf8("caf\u00e9 \u2014 \u5b57 \U0001F600");
    QTest::newRow("utf-8 with bom") << "utf8-bom.htm" << QByteArray("UTF-8")
                                    << QByteArray("\xEF\xBB\xBF") << crlf
                                    << QString::fromUtf8("Na\u00efve");
    QTest::newRow("utf-16le with bom") << "utf16le-bom.htm" << QByteArray("UTF-16LE")
                                       << QByteArray("\xFF\xFE") << crlf
                                       << QString::fromUtf8("\u5b57 \U0001F600");
    QTest::newRow("utf-16be with bom") << "utf16be-bom.htm" << QByteArray("UTF-16BE")
                                       << QByteArray("\xFE\xFF") << lf
                                       << QString::fromUtf8("\u5b57 \U0001F600");
    QTest::newRow("windows-1252") << "windows-1252.htm" << QByteArray("windows-1252")
                                  << QByteArray() << crlf
                                  << QString::fromUtf8("\u20ac5 \u2013 caf\u00e9 \u201cquoted\u201d");
    QTest::newRow("meta charset shift_jis") << "meta-shift_jis.htm" << QByteArray("Shift_JIS")
                                            << QByteArray() << lf
                                            << QString::fromUtf8("\u3053\u3093\u306b\u3061\u306f");
    QTest::newRow("http-equiv euc-jp") << "meta-euc-jp.htm" << QByteArray("EUC-JP")
                                       << QByteArray() << crlf
                                       << QString::fromUtf8("\u6771\u4eac\u3068\u5927\u962a");
    QTest::newRow("meta charset iso-8859-15") << "meta-iso-8859-15.htm"
                                              << QByteArray("ISO-8859-15") << QByteArray() << lf
                                              << QString::fromUtf8("\u20ac \u0160\u0161");
    QTest::newRow("crlf") << "crlf.htm" << QByteArray("UTF-8") << QByteArray() << crlf
                          << "<p>one</p>\r\n";
    QTest::newRow("lf") << "lf.htm" << QByteArray("UTF-8") << QByteArray() << lf
                        << "<p>one</p>\n";
    QTest::newRow("cr") << "cr.htm" << QByteArray("UTF-8") << QByteArray() << cr
                        << "<p>one</p>\r<p>";
    QTest::newRow("mixed") << "mixed.htm" << QByteArray("UTF-8") << QByteArray() << crlf
                           << "<p>two</p>\r<p>three";
    QTest::newRow("nul bytes") << "nul.htm" << QByteArray("UTF-8") << QByteArray() << lf
                               << QString::fromUtf8("before\0after", 12);
    // Bytes invalid in the encoding they claim are kept all the same.
    QTest::newRow("meta utf-8, invalid bytes") << "meta-utf8-invalid.htm"
                                               << QByteArray("windows-1252") << QByteArray() << lf
                                               << QString::fromUtf8("caf\u00e9 \u00ff\u00fe");
    QTest::newRow("utf-8 bom, invalid bytes") << "bom-utf8-invalid.htm"
                                              << QByteArray("windows-1252") << QByteArray() << lf
                                              << QString::fromUtf8("\u00ef\u00bb\u00bf<p>caf\u00e9");
    QTest::newRow("meta shift_jis, invalid bytes") << "meta-shift_jis-invalid.htm"
                                                   << QByteArray("windows-1252") << QByteArray()
                                                   << lf << QString::fromUtf8("<p>\u201a\u00a0");
  }

  void roundTrip() {
    QFETCH(QString, file);
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, bom);
    QFETCH(int, lineEnding);
    QFETCH(QString, contains);
    QTemporaryDir dir;
    const QByteArray original = testing::FileBytes(testing::Fixture("editor", file));
    const QString path = dir.filePath(file);
    QVERIFY(testing::WriteFileBytes(path, original));

    EditorComponent editor;
    QSignalSpy changes(&editor, &EditorComponent::Change);
    QCOMPARE(editor.OpenFile(path), std::nullopt);
    QVERIFY(changes.count() > 0);
    QCOMPARE(editor.Format().encoding, encoding);
    QCOMPARE(editor.Format().bom, bom);
    QCOMPARE(int(editor.Format().lineEnding), lineEnding);
    QVERIFY2(QString::fromUtf8(editor.TextBytes()).contains(contains),
             qPrintable(QString::fromUtf8(editor.TextBytes())));
    QVERIFY(!editor.CanUndo());

    // Saved without an edit, to the same file and to another: the same bytes.
    QCOMPARE(editor.SaveFile(path, false), std::nullopt);
    QCOMPARE(testing::FileBytes(path).toHex(' '), original.toHex(' '));
    const QString copy = dir.filePath(QStringLiteral("copy.htm"));
    QCOMPARE(editor.SaveFile(copy, false), std::nullopt);
    QCOMPARE(testing::FileBytes(copy).toHex(' '), original.toHex(' '));

    // The same text comes back when the saved file is opened again.
    EditorComponent again;
    QCOMPARE(again.OpenFile(copy), std::nullopt);
    QCOMPARE(again.TextBytes(), editor.TextBytes());
    QCOMPARE(again.Format(), editor.Format());
  }

  void newLinesTypedUseTheFilesEnding_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("newLine");
    QTest::newRow("crlf") << "crlf.htm" << QByteArray("\r\n");
    QTest::newRow("lf") << "lf.htm" << QByteArray("\n");
    QTest::newRow("cr") << "cr.htm" << QByteArray("\r");
    QTest::newRow("mixed, mostly crlf") << "mixed.htm" << QByteArray("\r\n");
  }

  void newLinesTypedUseTheFilesEnding() {
    QFETCH(QString, file);
    QFETCH(QByteArray, newLine);
    auto editor = ShownEditor();
    QCOMPARE(editor->OpenFile(testing::Fixture("editor", file)), std::nullopt);
    const QByteArray before = editor->TextBytes();
    editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0UL);
    QTest::keyClick(editor.get(), Qt::Key_Return);
    QCOMPARE(editor->TextBytes(), newLine + before);
  }

  void newPageIsUtf8WithLf() {
    QTemporaryDir dir;
    auto editor = ShownEditor();
    QTest::keyClicks(editor.get(), QStringLiteral("<p>"));
    QTest::sendKeyEvent(QTest::Click, editor.get(), Qt::Key_unknown, QString::fromUtf8("\u00e9"),
                        Qt::NoModifier);
    QTest::keyClick(editor.get(), Qt::Key_Return);
    QTest::keyClicks(editor.get(), QStringLiteral("x"));
    const QString path = dir.filePath(QStringLiteral("new.htm"));
    QCOMPARE(editor->SaveFile(path), std::nullopt);
    QCOMPARE(testing::FileBytes(path), QByteArray("<p>\xC3\xA9\nx"));
  }

  void characterTheEncodingCannotHold() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.htm"));
    const QByteArray original = testing::FileBytes(testing::Fixture("editor", QStringLiteral("windows-1252.htm")));
    QVERIFY(testing::WriteFileBytes(path, original));
    EditorComponent editor;
    QCOMPARE(editor.OpenFile(path), std::nullopt);
    // Line 2 is "<body>": the character goes in at its fourth column.
    editor.setCursorPosition(1, 3);
    editor.insert(QString::fromUtf8("\u5b57"));
    const std::optional<platform::Error> error = editor.SaveFile(path);
    QVERIFY(error.has_value());
    QCOMPARE(error->number, EILSEQ);
    QVERIFY2(error->description.contains(QStringLiteral("U+5B57")), qPrintable(error->description));
    QVERIFY(error->description.contains(QStringLiteral("line 2, column 4")));
    QVERIFY(error->description.contains(QStringLiteral("windows-1252")));
    QCOMPARE(testing::FileBytes(path), original);
    // Nothing was written anywhere else either.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"page.htm"});
    // A character the encoding holds saves.
    editor.undo();
    editor.insert(QString::fromUtf8("\u00e9\u20ac"));
    QCOMPARE(editor.SaveFile(path), std::nullopt);
    QVERIFY(testing::FileBytes(path).contains("<bo\xE9\x80" "dy>"));
  }

  void saveFailuresLeaveTheOldFile() {
    QTemporaryDir dir;
    // The folder must be reachable by the user the save runs as.
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther));
    const QString folder = dir.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/page.htm");
    QVERIFY(testing::WriteFileBytes(path, "old content"));
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);

    EditorComponent editor;
    SetText(editor, QStringLiteral("new content"));
    std::optional<platform::Error> error;
    {
      testing::AsNobody nobody;
      // The folder may not be written, but the file may: no new file can be made, and none is.
      error = editor.SaveFile(dir.filePath(QStringLiteral("locked/other.htm")));
    }
    QVERIFY(error.has_value());
    QCOMPARE(error->number, EACCES);
    QCOMPARE(error->description, platform::Error::FromErrno(EACCES).description);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"page.htm"});
    QCOMPARE(testing::FileBytes(path), QByteArray("old content"));

    // A read-only file is refused.
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
    {
      testing::AsNobody nobody;
      error = editor.SaveFile(path);
    }
    QVERIFY(error.has_value());
    QCOMPARE(error->number, EACCES);
    QCOMPARE(testing::FileBytes(path), QByteArray("old content"));

    // A folder that is not there, and a path that is a folder.
    error = editor.SaveFile(dir.filePath(QStringLiteral("missing/page.htm")));
    QVERIFY(error.has_value());
    QCOMPARE(error->number, ENOENT);
    error = editor.SaveFile(folder);
    QVERIFY(error.has_value());
    QCOMPARE(error->number, EISDIR);
  }

  void openFailures() {
    QTemporaryDir dir;
    EditorComponent editor;
    SetText(editor, QStringLiteral("kept"));
    std::optional<platform::Error> error = editor.OpenFile(dir.filePath(QStringLiteral("no.htm")));
    QVERIFY(error.has_value());
    QCOMPARE(error->number, ENOENT);
    QCOMPARE(error->description, platform::Error::FromErrno(ENOENT).description);
    error = editor.OpenFile(dir.path());
    QVERIFY(error.has_value());
    QCOMPARE(error->number, EISDIR);
    QCOMPARE(editor.TextBytes(), QByteArray("kept"));
  }

  void saveKeepsPermissionsAndLinks() {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("real.htm"));
    const QString link = dir.filePath(QStringLiteral("link.htm"));
    QVERIFY(testing::WriteFileBytes(target, "<p>old</p>\r\n"));
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0640) == 0);
    QVERIFY(QFile::link(QStringLiteral("real.htm"), link));

    EditorComponent editor;
    QCOMPARE(editor.OpenFile(link), std::nullopt);
    editor.SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    editor.insert(QStringLiteral("<p>new</p>\r\n"));
    QCOMPARE(editor.SaveFile(link), std::nullopt);

    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    QCOMPARE(testing::FileBytes(target), QByteArray("<p>old</p>\r\n<p>new</p>\r\n"));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, 0640u);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
  }

  // --- Edit commands' state ------------------------------------------------------------------

  void commandState() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.htm"));
    QVERIFY(testing::WriteFileBytes(path, "<p>hello</p>"));
    EditorComponent editor;
    QCOMPARE(editor.OpenFile(path), std::nullopt);
    QVERIFY(!editor.CanUndo());
    QVERIFY(!editor.CanRedo());
    QVERIFY(!editor.CanCut());
    QVERIFY(!editor.CanCopy());
    editor.setSelection(0, 3, 0, 8);
    QVERIFY(editor.CanCut());
    QVERIFY(editor.CanCopy());
    editor.Cut();
    QCOMPARE(editor.TextBytes(), QByteArray("<p></p>"));
    QVERIFY(editor.CanUndo());
    QVERIFY(!editor.CanCut());
    editor.Undo();
    QCOMPARE(editor.TextBytes(), QByteArray("<p>hello</p>"));
    QVERIFY(editor.CanRedo());
    editor.Redo();
    QCOMPARE(editor.TextBytes(), QByteArray("<p></p>"));
    editor.setReadOnly(true);
    editor.selectAll();
    QVERIFY(editor.CanCopy());
    QVERIFY(!editor.CanCut());
    QVERIFY(editor.ExecuteCmd(EditorComponent::kCmdSelectAll));
    QVERIFY(!editor.ExecuteCmd(12345));
  }

  void canPasteTellsTheTruth() {
    EditorComponent editor;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    QTRY_VERIFY(!editor.CanPaste());
    clipboard->setText(QStringLiteral("pasted"));
    QTRY_VERIFY(editor.CanPaste());
    editor.Paste();
    QCOMPARE(editor.TextBytes(), QByteArray("pasted"));
    editor.setReadOnly(true);
    QVERIFY(!editor.CanPaste());
    editor.setReadOnly(false);
    // Something that is not text cannot be pasted.
    auto* image = new QMimeData;
    image->setImageData(QImage(4, 4, QImage::Format_RGB32));
    clipboard->setMimeData(image);
    QTRY_VERIFY(!editor.CanPaste());
    // Copy puts text there.
    editor.selectAll();
    editor.Copy();
    QTRY_VERIFY(editor.CanPaste());
  }

  void changeNotification() {
    auto editor = ShownEditor();
    QSignalSpy changes(editor.get(), &EditorComponent::Change);
    QSignalSpy qsciChanges(editor.get(), &QsciScintilla::textChanged);
    QTest::keyClicks(editor.get(), QStringLiteral("ab"));
    QCOMPARE(changes.count(), 2);
    QCOMPARE(qsciChanges.count(), 2);
    editor->Undo();
    QVERIFY(changes.count() > 2);
    const int before = changes.count();
    // Moving the caret or selecting changes nothing.
    editor->selectAll();
    QTest::keyClick(editor.get(), Qt::Key_Left);
    QCOMPARE(changes.count(), before);
    // The line numbers get the room they need as lines come in.
    const int narrow = editor->marginWidth(documents::kLineNumberMargin);
    editor->SetTextBytes(QByteArray(20000, '\n'));
    QTRY_VERIFY(editor->marginWidth(documents::kLineNumberMargin) > narrow);
    const int wide = editor->marginWidth(documents::kLineNumberMargin);
    editor->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    QTest::keyClick(editor.get(), Qt::Key_Return);
    for (int i = 0; i < 80000; ++i) editor->SendScintilla(QsciScintillaBase::SCI_NEWLINE);
    QTRY_VERIFY(editor->marginWidth(documents::kLineNumberMargin) > wide);
  }

  void inputMethodsSeeTheCaretsLine() {
    auto editor = ShownEditor();
    editor->SetTextBytes(QByteArray("first\nsec\xC3\xA9ond line\nthird"));
    editor->setCursorPosition(1, 5);  // after "secéo"
    QCOMPARE(editor->inputMethodQuery(Qt::ImSurroundingText).toString(),
             QString::fromUtf8("sec\u00e9ond line"));
    QCOMPARE(editor->inputMethodQuery(Qt::ImCursorPosition).toInt(), 5);
    editor->setSelection(1, 1, 1, 4);
    QCOMPARE(editor->inputMethodQuery(Qt::ImAnchorPosition).toInt(), 1);
    QCOMPARE(editor->inputMethodQuery(Qt::ImCursorPosition).toInt(), 4);
    // A long line is cut to a window around the caret.
    editor->SetTextBytes(QByteArray(100000, 'a') + "X" + QByteArray(100000, 'b'));
    editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 100000UL);
    const QString around = editor->inputMethodQuery(Qt::ImSurroundingText).toString();
    QVERIFY(around.size() <= 2001);
    const int at = editor->inputMethodQuery(Qt::ImCursorPosition).toInt();
    QCOMPARE(around.mid(at, 1), QStringLiteral("X"));
  }

  void bookmarks() {
    auto editor = ShownEditor();
    SetText(*editor, QStringLiteral("0\n1\n2\n3\n4\n5"));
    editor->setCursorPosition(2, 0);
    QTest::keyClick(editor.get(), Qt::Key_F2, Qt::ControlModifier);
    editor->setCursorPosition(4, 0);
    QTest::keyClick(editor.get(), Qt::Key_F2, Qt::ControlModifier);
    QVERIFY(editor->HasBookmark(2));
    QVERIFY(editor->HasBookmark(4));
    QVERIFY(!editor->HasBookmark(3));
    int line, index;
    QTest::keyClick(editor.get(), Qt::Key_F2);  // wraps round to the first
    editor->getCursorPosition(&line, &index);
    QCOMPARE(line, 2);
    QTest::keyClick(editor.get(), Qt::Key_F2);
    editor->getCursorPosition(&line, &index);
    QCOMPARE(line, 4);
    QTest::keyClick(editor.get(), Qt::Key_F2, Qt::ShiftModifier);
    editor->getCursorPosition(&line, &index);
    QCOMPARE(line, 2);
    QTest::keyClick(editor.get(), Qt::Key_F2, Qt::ControlModifier);
    QVERIFY(!editor->HasBookmark(2));
  }

  void insertKeyFollowsTheProgramsMode() {
    auto& keyboard = platform::KeyboardIndicators::Instance();
    keyboard.SetInsertMode(false);
    auto editor = ShownEditor();
    QVERIFY(editor->overwriteMode());
    keyboard.SetInsertMode(true);
    QVERIFY(!editor->overwriteMode());
    // A press of Insert flips the one mode; the editor does not flip on its own as well.
    QTest::keyClick(editor->windowHandle(), Qt::Key_Insert);
    QVERIFY(!keyboard.InsertMode());
    QVERIFY(editor->overwriteMode());
    SetText(*editor, QStringLiteral("abc"));
    editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0UL);
    QTest::keyClicks(editor.get(), QStringLiteral("X"));
    QCOMPARE(editor->TextBytes(), QByteArray("Xbc"));
    QTest::keyClick(editor->windowHandle(), Qt::Key_Insert);
    QVERIFY(keyboard.InsertMode());
    QVERIFY(!editor->overwriteMode());
    QTest::keyClicks(editor.get(), QStringLiteral("Y"));
    QCOMPARE(editor->TextBytes(), QByteArray("XYbc"));
  }

  // --- Find, replace, go to ------------------------------------------------------------------

  void findDialog_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<bool>("regularExpression");
    QTest::addColumn<bool>("up");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<int>("caret");            // where the search starts
    QTest::addColumn<QList<int>>("matches");  // start of each selection found, -1: not found

    const QString text = QStringLiteral("alpha Alpha alphabet alpha");
    QTest::newRow("any case, wraps") << text << "alpha" << false << false << false << false
                                     << true << 0 << QList<int>{0, 6, 12, 21, 0};
    QTest::newRow("match case") << text << "Alpha" << true << false << false << false << true
                                << 0 << QList<int>{6, 6};
    QTest::newRow("whole word") << text << "alpha" << true << true << false << false << true
                                << 0 << QList<int>{0, 21, 0};
    QTest::newRow("no wrap") << text << "alpha" << true << false << false << false << false
                             << 13 << QList<int>{21, -1};
    QTest::newRow("up") << text << "alpha" << false << false << false << true << true << 26
                        << QList<int>{21, 12, 6, 0, 21};
    QTest::newRow("regular expression") << QStringLiteral("a1 b22 c333") << "[a-z]\\d{2,}"
                                        << false << false << true << false << true << 0
                                        << QList<int>{3, 7, 3};
    QTest::newRow("regular expression alternation") << QStringLiteral("cat dog cow")
                                                    << "dog|cow" << false << false << true
                                                    << false << false << 0 << QList<int>{4, 8, -1};
    QTest::newRow("not there") << text << "omega" << false << false << false << false << true
                               << 0 << QList<int>{-1};
  }

  void findDialog() {
    QFETCH(QString, text);
    QFETCH(QString, what);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWord);
    QFETCH(bool, regularExpression);
    QFETCH(bool, up);
    QFETCH(bool, wrap);
    QFETCH(int, caret);
    QFETCH(QList<int>, matches);
    auto editor = ShownEditor();
    SetText(*editor, text);
    editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(caret));

    QVERIFY(editor->ExecuteCmd(EditorComponent::kCmdFind));
    documents::FindReplaceDialog* dialog = editor->FindDialog();
    QVERIFY(dialog != nullptr);
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->IsReplace());
    QVERIFY(!dialog->replaceButton->isVisible());
    dialog->findWhatEdit->setText(what);
    dialog->matchCaseBox->setChecked(matchCase);
    dialog->wholeWordBox->setChecked(wholeWord);
    dialog->regularExpressionBox->setChecked(regularExpression);
    dialog->wrapAroundBox->setChecked(wrap);
    (up ? dialog->upButton : dialog->downButton)->setChecked(true);
    for (int expected : matches) {
      const QString before = editor->selectedText();
      QTest::mouseClick(dialog->findNextButton, Qt::LeftButton);
      if (expected < 0) {
        QCOMPARE(dialog->statusLabel->text(), QString::fromUtf8("Cannot find \u201C%1\u201D.").arg(what));
        QCOMPARE(editor->selectedText(), before);
        continue;
      }
      QVERIFY(dialog->statusLabel->text().isEmpty());
      int lineFrom, indexFrom, lineTo, indexTo;
      editor->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
      QCOMPARE(indexFrom, expected);
    }
  }

  void findNextRepeatsTheLastSearch() {
    auto editor = ShownEditor();
    SetText(*editor, QStringLiteral("one two one two one"));
    // With no search yet, find next asks what to look for.
    QVERIFY(editor->ExecuteCmd(EditorComponent::kCmdFindNext));
    QVERIFY(editor->FindDialog() && editor->FindDialog()->isVisible());
    editor->FindDialog()->findWhatEdit->setText(QStringLiteral("two"));
    QTest::mouseClick(editor->FindDialog()->findNextButton, Qt::LeftButton);
    editor->FindDialog()->close();
    QCOMPARE(editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 4L);
    QVERIFY(editor->ExecuteCmd(EditorComponent::kCmdFindNext));
    QCOMPARE(editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 12L);
    // F3 is find next, Shift+F3 the same backwards.
    editor->setFocus();
    QTest::keyClick(editor.get(), Qt::Key_F3);
    QCOMPARE(editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 4L);
    QTest::keyClick(editor.get(), Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 12L);
    QTest::keyClick(editor.get(), Qt::Key_F3);
    QCOMPARE(editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 4L);
    // The dialog opens on the selected text.
    QTest::keyClick(editor.get(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(editor->FindDialog()->isVisible());
    QCOMPARE(editor->FindDialog()->findWhatEdit->text(), QStringLiteral("two"));
  }

  void replaceDialog() {
    auto editor = ShownEditor();
    const QByteArray original = "cat hat cat bat cat";
    editor->SetTextBytes(original);
    QVERIFY(editor->ExecuteCmd(EditorComponent::kCmdReplace));
    documents::FindReplaceDialog* dialog = editor->FindDialog();
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->IsReplace());
    QVERIFY(dialog->replaceAllButton->isVisible());
    dialog->findWhatEdit->setText(QStringLiteral("cat"));
    dialog->replaceWithEdit->setText(QStringLiteral("dog"));
    // The first Replace finds, the next replaces and finds the next one.
    QTest::mouseClick(dialog->replaceButton, Qt::LeftButton);
    QCOMPARE(editor->TextBytes(), original);
    QCOMPARE(editor->selectedText(), QStringLiteral("cat"));
    QTest::mouseClick(dialog->replaceButton, Qt::LeftButton);
    QCOMPARE(editor->TextBytes(), QByteArray("dog hat cat bat cat"));
    QCOMPARE(editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 8L);
    // Replace All is one step to undo.
    QTest::mouseClick(dialog->replaceAllButton, Qt::LeftButton);
    QCOMPARE(editor->TextBytes(), QByteArray("dog hat dog bat dog"));
    QCOMPARE(dialog->statusLabel->text(), QStringLiteral("2 occurrences replaced."));
    editor->Undo();
    QCOMPARE(editor->TextBytes(), QByteArray("dog hat cat bat cat"));
    editor->Undo();
    QCOMPARE(editor->TextBytes(), original);
    // Nothing to replace.
    dialog->findWhatEdit->setText(QStringLiteral("cow"));
    QTest::mouseClick(dialog->replaceAllButton, Qt::LeftButton);
    QCOMPARE(dialog->statusLabel->text(), QString::fromUtf8("Cannot find \u201Ccow\u201D."));
    QCOMPARE(editor->TextBytes(), original);
    // Ctrl+H opens it for replacing, Ctrl+F for finding only.
    dialog->close();
    editor->setFocus();
    QTest::keyClick(editor.get(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(dialog->isVisible() && !dialog->IsReplace());
    QTest::keyClick(editor.get(), Qt::Key_H, Qt::ControlModifier);
    QVERIFY(dialog->isVisible() && dialog->IsReplace());
  }

  void replaceAllWithRegularExpressions_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("with");
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<int>("count");
    QTest::newRow("groups") << QByteArray("ann@home bob@work") << "(\\w+)@(\\w+)"
                            << "\\2:\\1" << QByteArray("home:ann work:bob") << 2;
    QTest::newRow("line starts") << QByteArray("a\nb\nc") << "^" << "> "
                                 << QByteArray("> a\n> b\n> c") << 3;
    QTest::newRow("longer replacement") << QByteArray("xx") << "x" << "xyx"
                                        << QByteArray("xyxxyx") << 2;
    QTest::newRow("multi-byte text") << QByteArray("caf\xC3\xA9 caf\xC3\xA9") << "\xC3\xA9"
                                     << "e" << QByteArray("cafe cafe") << 2;
  }

  void replaceAllWithRegularExpressions() {
    QFETCH(QByteArray, text);
    QFETCH(QString, what);
    QFETCH(QString, with);
    QFETCH(QByteArray, result);
    QFETCH(int, count);
    EditorComponent editor;
    editor.SetTextBytes(text);
    documents::SearchRequest request;
    request.text = what;
    request.regularExpression = true;
    QCOMPARE(editor.ReplaceAll(request, with), count);
    QCOMPARE(editor.TextBytes(), result);
    editor.Undo();
    QCOMPARE(editor.TextBytes(), text);
  }

  void goToLineDialog() {
    auto editor = ShownEditor();
    SetText(*editor, QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10"));
    editor->setCursorPosition(2, 0);
    QVERIFY(editor->ExecuteCmd(EditorComponent::kCmdGoToLine));
    documents::GoToLineDialog* dialog = editor->GoToDialog();
    QVERIFY(dialog != nullptr);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QCOMPARE(dialog->lineNumberLabel->text(), QStringLiteral("&Line number (1 - 10):"));
    QCOMPARE(dialog->spnLineNumber->value(), 3);
    // The number stays within the lines there are.
    dialog->spnLineNumber->setValue(99);
    QCOMPARE(dialog->spnLineNumber->value(), 10);
    dialog->spnLineNumber->setValue(0);
    QCOMPARE(dialog->spnLineNumber->value(), 1);
    dialog->spnLineNumber->setValue(7);
    QTest::mouseClick(dialog->okButton, Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    int line, index;
    editor->getCursorPosition(&line, &index);
    QCOMPARE(line, 6);
    QCOMPARE(index, 0);
    // Cancel goes nowhere.
    QTest::keyClick(editor.get(), Qt::Key_G, Qt::ControlModifier);
    QVERIFY(dialog->isVisible());
    dialog->spnLineNumber->setValue(2);
    QTest::mouseClick(dialog->cancelButton, Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    editor->getCursorPosition(&line, &index);
    QCOMPARE(line, 6);
    QVERIFY(!editor->GoToLine(0));
    QVERIFY(!editor->GoToLine(11));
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
    SetText(editor, QStringLiteral("<html>\n<body>\n<p class=\"intro\">Printed page text</p>\n"
                                   "</body>\n</html>\n"));
    dialogs_.AnswerPrinter(pdf);
    QVERIFY(dialogs_.ChoosePrinter(editor.Printer()));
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
  }

  void printFailureIsReported() {
    EditorComponent editor;
    SetText(editor, QStringLiteral("<p>x</p>"));
    QsciPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QStringLiteral("/nonexistent-folder/page.pdf"));
    QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
    const std::optional<platform::Error> error = editor.PrintContents(printer);
    QVERIFY(error.has_value());
    QVERIFY(!error->description.isEmpty());
    // An empty page prints a blank sheet.
    QTemporaryDir dir;
    SetText(editor, QString());
    printer.setOutputFileName(dir.filePath(QStringLiteral("empty.pdf")));
    QCOMPARE(editor.PrintContents(printer), std::nullopt);
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("empty.pdf"))).size() > 0);
  }
};

TAGWRIGHT_TEST_MAIN(EditorComponentTest)
#include "tst_editor_component.moc"
