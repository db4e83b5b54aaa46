// Folding and selecting by the page's structure, through the real editor component: the folds
// the margin offers for a text, what the keys fold, select and go to, and that nothing taken
// somewhere stays hidden in a fold.
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <Qsci/qsciprinter.h>
#include <Qsci/qsciscintilla.h>

#include <random>

#include "editor/editor_component.h"
#include "editor/folding.h"
#include "editor/html_checker.h"
#include "markup/parse_run.h"
#include "support/editor_harness.h"
#include "support/html_help_steps.h"
#include "support/test_main.h"

using namespace tagwright;
using documents::EditorComponent;
using documents::Folding;
using testing::send;
using testing::setMarked;
using testing::shownEditor;
using S = QsciScintillaBase;

namespace {

// The pointer must not be null: the helpers below use the reference straight away, so the editor
// has to have its Folding in place before this is called.
Folding& foldingOf(EditorComponent& editor) {
  Folding* folding = Folding::of(editor.scintillaForTests());
  Q_ASSERT(folding);
  return *folding;
}

// The folds the margin offers: "first-last" for each line that folds, and the last line it
// hides.
QString foldsOf(EditorComponent& editor) {
  // Brings the fold levels in line with the current text before they are read, so a caller can
  // edit and then ask for the folds at once.
  foldingOf(editor).update();
  QStringList folds;
  const long lines = send(editor, S::SCI_GETLINECOUNT);
  for (long line = 0; line < lines; ++line) {
    // The level is a number with flags packed in, so the header bit is masked out rather than the
    // whole value compared.
    if (!(send(editor, S::SCI_GETFOLDLEVEL, line) & S::SC_FOLDLEVELHEADERFLAG)) continue;
    // A level of -1 asks Scintilla to measure by the line's own level. A header with nothing below
    // it gives back its own line, which the next check drops.
    const long last = send(editor, S::SCI_GETLASTCHILD, line, -1);
    if (last > line) folds << QStringLiteral("%1-%2").arg(line).arg(last);
  }
  return folds.join(',');
}

// The lines shown, as "0,3-5".
QString shownLines(EditorComponent& editor) {
  QStringList shown;
  const long lines = send(editor, S::SCI_GETLINECOUNT);
  for (long line = 0; line < lines; ++line) {
    if (!send(editor, S::SCI_GETLINEVISIBLE, line)) continue;
    long end = line;
    while (end + 1 < lines && send(editor, S::SCI_GETLINEVISIBLE, end + 1)) ++end;
    shown << (end == line ? QString::number(line) : QStringLiteral("%1-%2").arg(line).arg(end));
    line = end;
  }
  return shown.join(',');
}

// The text with the selection marked as setMarked reads it.
QByteArray marked(EditorComponent& editor) {
  QByteArray text = editor.TextBytes();
  const long caret = send(editor, S::SCI_GETCURRENTPOS);
  const long anchor = send(editor, S::SCI_GETANCHOR);
  // The later mark goes in first, so that the offset of the earlier one still holds. With the
  // anchor at 5 and the caret at 14, '|' is put in at 14 and then '^' at 5. Where the two are
  // equal there is no selection, and this line adds nothing.
  if (anchor != caret) text.insert(std::max(anchor, caret), caret > anchor ? '|' : '^');
  text.insert(std::min(anchor, caret), anchor == caret ? '|' : caret > anchor ? '^' : '|');
  return text;
}

struct Key {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
};
// These are sent as real key presses, so they have to match the keys the editor itself answers to.
const Key kFold{Qt::Key_BracketLeft, Qt::ControlModifier | Qt::ShiftModifier};
const Key kUnfold{Qt::Key_BracketRight, Qt::ControlModifier | Qt::ShiftModifier};
const Key kFoldAll{Qt::Key_BracketLeft, Qt::ControlModifier | Qt::AltModifier};
const Key kUnfoldAll{Qt::Key_BracketRight, Qt::ControlModifier | Qt::AltModifier};
const Key kAround{Qt::Key_Right, Qt::ShiftModifier | Qt::AltModifier};
const Key kBack{Qt::Key_Left, Qt::ShiftModifier | Qt::AltModifier};
const Key kPartner{Qt::Key_J, Qt::ControlModifier | Qt::AltModifier};

// Keys by name: "fold unfold foldall unfoldall around back partner".
void press(EditorComponent& editor, const QString& keys) {
  static const QHash<QString, Key> byName{
      {"fold", kFold},       {"unfold", kUnfold}, {"foldall", kFoldAll}, {"unfoldall", kUnfoldAll},
      {"around", kAround},   {"back", kBack},     {"partner", kPartner}};
  for (const QString& name : keys.split(' ', Qt::SkipEmptyParts)) {
    const Key key = byName.value(name);
    // Sent to the widget that takes the focus on the editor's behalf, so the press goes through
    // the same key handling as typing does.
    QTest::keyClick(editor.focusProxy(), key.key, key.modifiers);
  }
}

}  // namespace

// Qt Test runs each private slot, and a slot with a partner named _data runs once for each row of
// it. The tests make their own editors, so the one thing that could leak from one to another is
// the checkpoint spacing, which its test puts back.
class EditorStructureTest : public QObject {
  Q_OBJECT

 private slots:
  void foldsFollowTheElements_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("folds");
    QTest::newRow("element") << QByteArray("<div>\n a\n</div>\nafter") << "0-2";
    QTest::newRow("end tag with more after it") << QByteArray("<div>\na\n</div><div>\nb\n</div>")
                                                << "0-1,2-4";
    QTest::newRow("nested, ended on one line")
        << QByteArray("<ul>\n<li>\nx\n</li></ul>\n") << "0-3,1-2";
    QTest::newRow("end tags left out") << QByteArray("<ul>\n<li>a\nb\n<li>c\nd\n</ul>")
                                       << "0-5,1-2,3-4";
    QTest::newRow("p ended by a div") << QByteArray("<p>a\nb\n<div>c</div>") << "0-1";
    QTest::newRow("comment") << QByteArray("<!--\na\n-->\n<p>x</p>") << "0-2";
    QTest::newRow("one line") << QByteArray("<div><p>x</p><!-- y --></div>") << "";
    // The img has no content, so what folds here is the tag itself, from its first line to the one
    // with its closing bracket.
    QTest::newRow("a tag across lines") << QByteArray("<img\n src=a\n alt=b>\nx") << "0-2";
    QTest::newRow("never closed") << QByteArray("<div>\na\nb") << "0-2";
    QTest::newRow("script text is no comment")
        << QByteArray("<script>\nif (a <!--b) {}\n</script>") << "0-2";
    // The parser supplies html and body elements for bare text, but they have no tags in it and so
    // offer no fold.
    QTest::newRow("elements the parser made") << QByteArray("a\nb\n") << "";
    QTest::newRow("outermost of one line") << QByteArray("<ul><li>\na\n</li>\n</ul>") << "0-3";
  }
  void foldsFollowTheElements() {
    QFETCH(QByteArray, text);
    QFETCH(QString, folds);
    EditorComponent editor;
    editor.SetTextBytes(text);
    QCOMPARE(foldsOf(editor), folds);
  }

  // After every edit the folds are those of the text made afresh, though only the lines around
  // the edit were looked at again.
  void foldsAfterEditsAreThoseOfTheTextAfresh() {
    // A page here is at most 5400 bytes (600 pieces of up to 9), far below the 48 KB spacing put
    // back afterwards, so the spacing is made small enough to matter on it.
    markup::detail::setCheckpointSpacing(64, 0);
    // The setting is shared by the whole process, and a failed QVERIFY2 returns from the middle of
    // the loops, so a guard restores it on every way out.
    auto restoreSpacing =
        qScopeGuard([] { markup::detail::setCheckpointSpacing(48 * 1024, 16); });
    // The newline is listed three times to be picked more often, since folds need several lines.
    // Tags are picked with no regard to balance, so unclosed and stray ones are part of the test.
    const char* pieces[] = {"<div>", "</div>", "<p>", "\n", "\n", "\n", "<li>", "<ul>", "</ul>",
                            "<!--", "-->", "x", " ", "<table>", "<td>", "</table>", "<b>",
                            "</b>", "<script>", "</script>", "<img\n>", "text\n"};
    // The seed is fixed and the generator's sequence is set by the C++ standard, so the page and
    // edit numbers in a failure message lead to the same text on the next run.
    std::mt19937 random(5);
    auto pick = [&](std::size_t n) { return std::size_t(random() % n); };
    EditorComponent editor;
    EditorComponent fresh;
    for (int page = 0; page < 4; ++page) {
      QByteArray text;
      for (int i = 0; i < 600; ++i) text += pieces[pick(std::size(pieces))];
      editor.SetTextBytes(text);
      // Works out the page's folds before the first edit, so that the edits below are made to
      // folds already in place.
      foldsOf(editor);
      for (int edit = 0; edit < 60; ++edit) {
        const long length = send(editor, S::SCI_GETLENGTH);
        // The added one lets the edit fall at the very end of the text, where nothing is left to
        // remove and the piece is appended.
        const long at = long(pick(std::size_t(length) + 1));
        // Every fifth edit may remove up to 199 bytes, enough to take many tags at once, and the
        // others up to 5. The cap keeps the range inside the text.
        const long removed = std::min(long(pick(edit % 5 == 0 ? 200 : 6)), length - at);
        send(editor, S::SCI_DELETERANGE, at, removed);
        const QByteArray inserted = pieces[pick(std::size(pieces))];
        send(editor, S::SCI_INSERTTEXT, at, reinterpret_cast<long>(inserted.constData()));
        const QString got = foldsOf(editor);
        fresh.SetTextBytes(editor.TextBytes());
        QVERIFY2(got == foldsOf(fresh), qPrintable(QStringLiteral("page %1, edit %2 at %3")
                                                       .arg(page).arg(edit).arg(at)));
      }
    }
  }

  // Keys in, the lines shown and the caret out.
  void foldKeys_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("after");
    const QByteArray nested = "<section>\n<div>\n a|\n</div>\n<p>\nb\n</p>\n</section>\nend";
    QTest::newRow("fold at the caret")
        << QByteArray("<div>\n a|\n</div>\nend") << "fold" << "0,3"
        << QByteArray("<d|iv>\n a\n</div>\nend");
    QTest::newRow("again: the one around") << nested << "fold fold" << "0,8" << QByteArray();
    QTest::newRow("unfold") << nested << "fold unfold" << "0-8" << QByteArray();
    QTest::newRow("fold all") << nested << "foldall" << "0,8"
                              << QByteArray("<s|ection>\n<div>\n a\n</div>\n<p>\nb\n</p>\n</section>\nend");
    QTest::newRow("unfold one of all: the inner stay") << nested << "foldall unfold" << "0-1,4,7-8"
                                                       << QByteArray();
    QTest::newRow("unfold all") << nested << "foldall unfoldall" << "0-8" << QByteArray();
    QTest::newRow("unfold what is inside")
        << nested << "fold fold unfold unfold" << "0-8" << QByteArray();
    QTest::newRow("nothing to fold") << QByteArray("<p>a|</p>\nb") << "fold" << "0-1"
                                     << QByteArray("<p>a|</p>\nb");
  }
  void foldKeys() {
    QFETCH(QByteArray, text);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(QByteArray, after);
    auto editor = shownEditor();
    QVERIFY(editor);
    setMarked(*editor, text);
    press(*editor, keys);
    QCOMPARE(shownLines(*editor), shown);
    // A row with an empty text here leaves the caret's place unchecked.
    if (!after.isEmpty()) QCOMPARE(marked(*editor), after);
    // The caret is never hidden: a fold it was in leaves it on its first line, column kept.
    QVERIFY(send(*editor, S::SCI_GETLINEVISIBLE,
                 send(*editor, S::SCI_LINEFROMPOSITION, send(*editor, S::SCI_GETCURRENTPOS))));
  }

  void selectKeys_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QByteArray>("after");
    const QByteArray nested = "<div><p>a|b</p>\n</div>";
    QTest::newRow("around") << nested << "around" << QByteArray("<div>^<p>ab</p>|\n</div>");
    QTest::newRow("its parent") << nested << "around around" << QByteArray("^<div><p>ab</p>\n</div>|");
    QTest::newRow("back one step") << nested << "around around back"
                                   << QByteArray("<div>^<p>ab</p>|\n</div>");
    QTest::newRow("back to the caret") << nested << "around around back back" << nested;
    // The item ends where its text does, before the line break, though it is the next item that
    // closes it.
    QTest::newRow("end tag left out") << QByteArray("<ul><li>a|b\n<li>c</ul>") << "around"
                                      << QByteArray("<ul>^<li>ab|\n<li>c</ul>");
    QTest::newRow("comment") << QByteArray("<p><!-- a|b --></p>") << "around around"
                             << QByteArray("^<p><!-- ab --></p>|");
    QTest::newRow("in an attribute") << QByteArray("<b><a href=\"|x\">y</a></b>") << "around"
                                     << QByteArray("<b>^<a href=\"x\">y</a>|</b>");
    QTest::newRow("a selection grows") << QByteArray("<p>^ab| c</p>") << "around"
                                       << QByteArray("^<p>ab c</p>|");
    QTest::newRow("nothing around") << QByteArray("a|b") << "around" << QByteArray("a|b");
    // Wherever in the tag the caret was, it lands just before the partner's name: after "<" in a
    // start tag, after "</" in an end tag.
    QTest::newRow("to the end tag") << QByteArray("<div>\n<p>x</p>\n</d|iv>") << "partner"
                                    << QByteArray("<|div>\n<p>x</p>\n</div>");
    QTest::newRow("and back") << QByteArray("<div>\n<p>x</p>\n</d|iv>") << "partner partner"
                              << QByteArray("<div>\n<p>x</p>\n</|div>");
    QTest::newRow("from a start tag's attribute")
        << QByteArray("<a href=|x>y</a>") << "partner" << QByteArray("<a href=x>y</|a>");
    QTest::newRow("no partner") << QByteArray("<p>|a\n<p>b") << "partner"
                                << QByteArray("<p>|a\n<p>b");
  }
  void selectKeys() {
    QFETCH(QByteArray, text);
    QFETCH(QString, keys);
    QFETCH(QByteArray, after);
    auto editor = shownEditor();
    QVERIFY(editor);
    setMarked(*editor, text);
    press(*editor, keys);
    QCOMPARE(marked(*editor), after);
  }

  // A fold stays folded when the text before and after it changes.
  void foldsSurviveEditsOutsideThem() {
    auto editor = shownEditor();
    QVERIFY(editor);
    setMarked(*editor, "top\n<div>|\na\n</div>\nend");
    press(*editor, "fold");
    QCOMPARE(shownLines(*editor), QString("0-1,4"));
    send(*editor, S::SCI_INSERTTEXT, 0, reinterpret_cast<long>("new\n"));
    send(*editor, S::SCI_APPENDTEXT, 4, reinterpret_cast<long>("\nx<b>"));
    QCOMPARE(foldsOf(*editor), QString("2-4"));
    QCOMPARE(shownLines(*editor), QString("0-2,5-6"));
  }

  // Whatever takes the caret or the selection into a fold opens it.
  void nothingGoneToStaysHidden_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("find") << "find";
    QTest::newRow("problem (F8)") << "problem";
    QTest::newRow("bookmark (F2)") << "bookmark";
    QTest::newRow("go to line") << "line";
  }
  void nothingGoneToStaysHidden() {
    QFETCH(QString, how);
    auto editor = shownEditor();
    QVERIFY(editor);
    const QByteArray page =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head><title>T</title></head>\n<body>\n<div>\n"
        "<p>one\n<p>two <zz>needle</zz>\n</div>\n</body>\n</html>\n";
    editor->SetTextBytes(page);
    // Counted from 0. The problem row needs F8 to land on this line too, so a change to the page
    // that gives the checker something else to mark may break it.
    const long target = 6;  // "<p>two ..."
    if (how == "bookmark") editor->ToggleBookmark(int(target));
    if (how == "problem") {
      auto* checker = editor->findChild<documents::HtmlChecker*>();
      QVERIFY(checker);
      // The marks may come only after the event loop has run, and F8 needs them to have somewhere
      // to go.
      QTRY_VERIFY(!checker->marks().empty());
    }
    press(*editor, "foldall");
    // Without this the last check would pass even if the folding had never hidden the line.
    QVERIFY(!send(*editor, S::SCI_GETLINEVISIBLE, target));
    if (how == "find") {
      documents::SearchRequest request;
      request.text = QStringLiteral("needle");
      QVERIFY(editor->Find(request));
    } else if (how == "problem") {
      QTest::keyClick(editor->focusProxy(), Qt::Key_F8);
    } else if (how == "bookmark") {
      QTest::keyClick(editor->focusProxy(), Qt::Key_F2);
    } else {
      QVERIFY(editor->GoToLine(int(target) + 1));
    }
    QCOMPARE(send(*editor, S::SCI_LINEFROMPOSITION, send(*editor, S::SCI_GETCURRENTPOS)), target);
    // The caret must have moved at once, but the fold is given time to open while events are
    // handled.
    QTRY_VERIFY(send(*editor, S::SCI_GETLINEVISIBLE, target));
  }

  // A print holds the folded lines too.
  void printingPrintsEverything() {
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty()) QSKIP("poppler-utils is not installed");
    auto editor = shownEditor();
    QVERIFY(editor);
    editor->SetTextBytes("<div>\nhidden words\n</div>\nshown\n");
    press(*editor, "foldall");
    // Makes sure the words are hidden on screen before printing; otherwise finding them in the
    // output would prove nothing.
    QCOMPARE(shownLines(*editor), QString("0,3-4"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("print.pdf"));
    editor->Printer().setOutputFormat(QPrinter::PdfFormat);
    editor->Printer().setOutputFileName(pdf);
    QCOMPARE(editor->PrintContents(), std::nullopt);
    QProcess text;
    // The "-" sends the extracted text to standard output, where it is read below.
    text.start(pdftotext, {pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished());
    QVERIFY2(text.readAllStandardOutput().contains("hidden words"), "folded text not printed");
  }
};

TAGWRIGHT_TEST_MAIN(EditorStructureTest)
#include "tst_editor_structure.moc"
