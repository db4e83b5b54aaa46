// Long lines in the editor: where characters go on a line of megabytes, the layout of a long
// line after edits, and the measure of ASCII text against Qt's own text layout.
#include <QFontInfo>
#include <QFontMetricsF>
#include <QRandomGenerator>
#include <QTextLayout>

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

#include <cmath>
#include <memory>
#include <vector>

#include "editor/editor_component.h"
#include "editor/editor_style_map.h"
#include "support/editor_harness.h"
#include "support/test_main.h"

using namespace tagwright;
using documents::EditorComponent;
using testing::shownEditor;

namespace {

long Send(EditorComponent& editor, unsigned int message, unsigned long wParam = 0, long lParam = 0) {
  return editor.scintillaForTests().SendScintilla(message, wParam, lParam);
}

// Where the character at a position starts, in pixels across the view, as Scintilla reports it:
// the whole pixels of its exact place.
long X(EditorComponent& editor, long position) {
  return Send(editor, QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, position);
}

// The font the editor draws a style in, made as QScintilla's platform layer makes it from the
// style's settings.
QFont DrawnFont(EditorComponent& editor, int style) {
  QByteArray family(256, '\0');
  editor.scintillaForTests().SendScintilla(QsciScintillaBase::SCI_STYLEGETFONT, style, family.data());
  QFont font;
  font.setFamily(QString::fromLatin1(family.constData()));
  font.setPointSizeF(Send(editor, QsciScintillaBase::SCI_STYLEGETSIZEFRACTIONAL, style) /
                     double(QsciScintillaBase::SC_FONT_SIZE_MULTIPLIER));
  font.setWeight(QFont::Weight(std::abs(Send(editor, QsciScintillaBase::SCI_STYLEGETWEIGHT, style))));
  font.setItalic(Send(editor, QsciScintillaBase::SCI_STYLEGETITALIC, style) != 0);
  return font;
}

// A minified page of plain ASCII markup on one line of at least `bytes` bytes.
QByteArray AsciiLine(qsizetype bytes) {
  QByteArray text = "<!DOCTYPE html><html><body>";
  for (int i = 0; text.size() < bytes; ++i)
    text += QByteArray("<div class=\"c") + QByteArray::number(i % 97) + "\"><a href=\"#n" +
            QByteArray::number(i) + "\">item " + QByteArray::number(i) +
            "</a> some text, more text; x = y + 1;</div>";
  return text + "</body></html>";
}

// A long line of everything a page may hold: markup, comments, script, tabs, characters of
// two, three and four bytes, control characters.
QByteArray MixedLine(qsizetype bytes, quint32 seed) {
  static const char* const pieces[] = {
      "<p class=\"a\">",  "</p>",           "text between tags ", "\t",         "caf\xc3\xa9 ",
      "5 \xe2\x82\xac ",  "\xf0\x9f\x98\x80", "<!-- a comment -->", "\x01",       "\x1b",
      "&amp; ",           "<b>bold</b>",    "<a href='x.htm'>",   "</a>",       "a\tb\tc ",
      "<script>var s = \"x\\ty\"; if (a < b) { f(); }</script>",  "<i>", "</i>", " ",
      // Pairs that kern in a proportional font.
      "AVAVAVAVAVAVAVAV ", "To WAVY Ta. ",
  };
  QRandomGenerator random(seed);
  QByteArray text = "<html><body>";
  while (text.size() < bytes) text += pieces[random.bounded(int(std::size(pieces)))];
  return text + "</body></html>";
}

// 150 edits at random places of the text: deletions, letters put inside a kerning run, keys
// typed, pieces of markup and characters of many bytes put in; each laid out as shown or only
// as far as asked. Where each was made.
std::vector<long> editAtRandom(EditorComponent& edited) {
  static const char* const inserts[] = {
      "<b>",
      "</b>",
      "<!--",
      "-->",
      "<script>",
      "</script>",
      "\"",
      "'",
      "\t",
      "a\tb",
      "\xc3\xa9",
      "\xe2\x82\xac",
      "\xf0\x9f\x98\x80",
      "\x02",
      "x",
      "  ",
      "<p class=\"q\">",
      "&lt;",
      "\xc3",
      "A",
      "V",
  };
  QRandomGenerator random(11);
  std::vector<long> edits;
  for (int step = 0; step < 150; ++step) {
    const long length = Send(edited, QsciScintillaBase::SCI_GETLENGTH);
    const long at = Send(edited, QsciScintillaBase::SCI_POSITIONBEFORE,
                         static_cast<unsigned long>(random.bounded(int(length)) + 1));
    edits.push_back(at);
    switch (random.bounded(5)) {
      case 0: {
        const long end = Send(edited, QsciScintillaBase::SCI_POSITIONRELATIVE,
                              static_cast<unsigned long>(at), 1 + random.bounded(30));
        if (end > at)
          Send(edited, QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(at),
               end - at);
        break;
      }
      case 1: {
        // Inside a run of letters that kern against each other.
        Send(edited, QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<unsigned long>(at), length);
        const long run = edited.scintillaForTests().SendScintilla(
            QsciScintillaBase::SCI_SEARCHINTARGET, 4UL, "AVAV");
        if (run >= 0) {
          edits.back() = run + 2;
          edited.scintillaForTests().SendScintilla(QsciScintillaBase::SCI_INSERTTEXT,
                                                   static_cast<unsigned long>(run + 2),
                                                   step % 4 ? "A" : "V");
        }
        break;
      }
      case 2:
        // Typed, as the user does.
        Send(edited, QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(at));
        QTest::keyClicks(edited.focusProxy(), QStringLiteral("<i>"));
        QTest::keyClick(edited.focusProxy(), Qt::Key_Tab);
        QTest::keyClick(edited.focusProxy(), Qt::Key_Backspace);
        break;
      default:
        edited.scintillaForTests().SendScintilla(QsciScintillaBase::SCI_INSERTTEXT,
                                                 static_cast<unsigned long>(at),
                                                 inserts[random.bounded(int(std::size(inserts)))]);
    }
    // Laid out as shown, or only as far as asked.
    if (step % 2 == 0) {
      Send(edited, QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(at));
      edited.scintillaForTests().viewport()->repaint();
    } else {
      X(edited, at);
    }
  }
  return edits;
}

}  // namespace

class EditorLongLinesTest : public QObject {
  Q_OBJECT

 private slots:
  // In a fixed-pitch font every character of a line of megabytes is one advance after the one
  // before, to the very end, before and after scrolling there; a click there finds the
  // character under it.
  void positionsStepEvenlyToTheEndOfALongLine() {
    std::unique_ptr<EditorComponent> editor = shownEditor();
    QVERIFY(editor);
    const QByteArray text = AsciiLine(2 * 1024 * 1024 + 100);
    editor->SetTextBytes(text);
    editor->ColourToEnd();
    const QFont font = DrawnFont(*editor, 0);
    QVERIFY2(QFontInfo(font).fixedPitch(), qPrintable(QFontInfo(font).family()));
    const double advance =
        QFontMetricsF(font, editor->scintillaForTests().viewport()).horizontalAdvance(QString(64, QLatin1Char('x'))) /
        64;
    const long length = text.size();
    std::vector<long> samples;
    for (long i = 0; i <= 256; ++i) samples.push_back(length * i / 256);
    for (long p = length - 64; p <= length; ++p) samples.push_back(p);

    // Empty where every sample is where it belongs.
    auto unevenness = [&]() -> QString {
      const long first = samples.front();
      for (long p : samples) {
        const long expected = long(std::floor(p * advance)) - long(std::floor(first * advance));
        if (X(*editor, p) - X(*editor, first) != expected)
          return QStringLiteral("the character at %1 of %2 is at %3, not %4")
              .arg(p)
              .arg(length)
              .arg(X(*editor, p) - X(*editor, first))
              .arg(expected);
      }
      return {};
    };
    QString uneven = unevenness();
    QVERIFY2(uneven.isEmpty(), qPrintable(QStringLiteral("from the start: ") + uneven));

    editor->scintillaForTests().SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(length));
    editor->scintillaForTests().viewport()->repaint();
    QVERIFY(Send(*editor, QsciScintillaBase::SCI_GETXOFFSET) > length * advance / 2);
    const long endX = X(*editor, length);
    QVERIFY2(endX > 0 && endX < editor->scintillaForTests().viewport()->width(), qPrintable(QString::number(endX)));
    samples.erase(samples.begin(), samples.end() - 65);
    uneven = unevenness();
    QVERIFY2(uneven.isEmpty(), qPrintable(QStringLiteral("scrolled to the end: ") + uneven));
    const long y = Send(*editor, QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, length) + 2;
    for (long p = length - 64; p < length; ++p)
      QCOMPARE(Send(*editor, QsciScintillaBase::SCI_CHARPOSITIONFROMPOINT,
                    static_cast<unsigned long>(X(*editor, p) + 1), y),
               p);
  }

  // A long line edited here and there is laid out as the same text loaded afresh.
  void editsInALongLineLayOutAsAFreshEditor_data() {
    QTest::addColumn<QString>("family");
    QTest::newRow("fixed pitch") << QString();
    QTest::newRow("proportional") << QStringLiteral("DejaVu Sans");
  }

  void editsInALongLineLayOutAsAFreshEditor() {
    QFETCH(QString, family);
    std::unique_ptr<EditorComponent> edited = shownEditor();
    QVERIFY(edited);
    // Every style of the text in the family, at the editor's size.
    auto useFamily = [&](EditorComponent& editor) {
      if (family.isEmpty()) return;
      QFont font(family);
      font.setPointSizeF(editor.scintillaForTests().lexer()->defaultFont().pointSizeF());
      editor.scintillaForTests().lexer()->setFont(font, -1);
    };
    useFamily(*edited);
    edited->SetTextBytes(MixedLine(100 * 1024, 7));
    edited->scintillaForTests().viewport()->repaint();

    const std::vector<long> edits = editAtRandom(*edited);
    edited->ColourToEnd();
    const QByteArray finalText = edited->TextBytes();

    std::unique_ptr<EditorComponent> fresh = shownEditor();
    QVERIFY(fresh);
    useFamily(*fresh);
    fresh->SetTextBytes(finalText);
    fresh->ColourToEnd();
    for (EditorComponent* editor : {edited.get(), fresh.get()}) {
      Send(*editor, QsciScintillaBase::SCI_GOTOPOS);
      Send(*editor, QsciScintillaBase::SCI_SETXOFFSET);
    }
    const long length = finalText.size();
    std::vector<long> samples;
    for (long p = 0; p <= length; p += 61) samples.push_back(p);
    for (long at : edits)
      for (long p = std::max(0L, at - 40); p <= std::min(length, at + 40); ++p) samples.push_back(p);
    for (long p = length - 300; p <= length; ++p) samples.push_back(p);
    for (long p : samples)
      if (X(*edited, p) != X(*fresh, p))
        QFAIL(qPrintable(QStringLiteral("at %1 of %2: %3 after the edits, %4 when loaded afresh")
                             .arg(p)
                             .arg(length)
                             .arg(X(*edited, p))
                             .arg(X(*fresh, p))));
  }

  // Plain ASCII text in the editor's font, regular, bold and italic, is placed where Qt's text
  // layout places it.
  void asciiPositionsAreThoseOfQtsTextLayout_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<quint32>("style");
    QTest::newRow("regular") << QString() << EditorComponent::kStyleNormal;
    QTest::newRow("bold") << QString() << EditorComponent::kStyleBold;
    QTest::newRow("italic") << QString() << EditorComponent::kStyleItalic;
    // An advance of a fraction of a pixel.
    QTest::newRow("DejaVu Sans Mono") << QStringLiteral("DejaVu Sans Mono")
                                      << EditorComponent::kStyleNormal;
  }

  void asciiPositionsAreThoseOfQtsTextLayout() {
    QFETCH(QString, family);
    QFETCH(quint32, style);
    std::unique_ptr<EditorComponent> editor = shownEditor();
    QVERIFY(editor);
    editor->SetFontStyle(documents::kFontText, style);
    if (!family.isEmpty()) {
      QFont font(family);
      font.setPointSizeF(editor->scintillaForTests().lexer()->defaultFont().pointSizeF());
      editor->scintillaForTests().lexer()->setFont(font, 0);
    }
    // Every printable character but those that start markup, in an order with every kind of
    // neighbour, on runs longer than Scintilla measures in one piece.
    QByteArray text;
    QRandomGenerator random(5);
    while (text.size() < 6000) {
      const char c = char(0x20 + random.bounded(0x5f));
      if (c != '<' && c != '&') text += c;
    }
    editor->SetTextBytes(text);
    editor->ColourToEnd();
    for (long p = 0; p < text.size(); ++p)
      QCOMPARE(Send(*editor, QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(p)), 0L);

    QTextLayout layout(QString::fromLatin1(text), DrawnFont(*editor, 0), editor->scintillaForTests().viewport());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const long origin = X(*editor, 0);
    for (int p = 0; p < text.size(); ++p) {
      const long expected = long(std::floor(line.cursorToX(p)));
      if (X(*editor, p) - origin != expected)
        QFAIL(qPrintable(QStringLiteral("the character at %1 is at %2, Qt places it at %3")
                             .arg(p)
                             .arg(X(*editor, p) - origin)
                             .arg(line.cursorToX(p))));
    }
  }

  // A control character is shown as its name in a box, in the text's font: the same in every
  // editor, whatever the platform's default font.
  void controlCharactersAreNamedInTheTextsFont() {
    std::unique_ptr<EditorComponent> editor = shownEditor();
    QVERIFY(editor);
    QCOMPARE(DrawnFont(*editor, QsciScintillaBase::STYLE_CONTROLCHAR), DrawnFont(*editor, 0));
  }
};

TAGWRIGHT_TEST_MAIN(EditorLongLinesTest)
#include "tst_editor_long_lines.moc"
