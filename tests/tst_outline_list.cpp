// Ctrl+Shift+O in the real editor component: the outline list, its filter, its keys and its
// marks, and where the caret goes.
#include <QAbstractItemModel>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QListView>

#include <Qsci/qsciscintilla.h>

#include "editor/editor_component.h"
#include "editor/folding.h"
#include "editor/outline_list.h"
#include "support/editor_harness.h"
#include "support/test_main.h"

using namespace tagwright;
using documents::EditorComponent;
using documents::OutlineList;
using testing::shownEditor;

namespace {

// The fixed integer parameter types pick the integer overload of SendScintilla, so a caller can
// pass plain numbers without a cast.
long send(EditorComponent& editor, unsigned int message, unsigned long wParam = 0,
          long lParam = 0) {
  return editor.scintillaForTests().SendScintilla(message, wParam, lParam);
}

// Looks the frame up by object name through the whole tree of children; the result is null when
// there is no such child, and a hidden frame is found too.
QFrame* outlineOf(EditorComponent& editor) {
  return editor.findChild<QFrame*>(QStringLiteral("fraOutline"));
}

QListView* listOf(EditorComponent& editor) {
  return editor.findChild<QListView*>(QStringLiteral("lstOutline"));
}

// Reads the model that the view shows, so while a filter is set these are the rows that passed it,
// in display order. The list must already exist, as nothing here checks for null.
QStringList rows(EditorComponent& editor) {
  QStringList shown;
  const QAbstractItemModel* model = listOf(editor)->model();
  for (int row = 0; row < model->rowCount(); ++row) shown << model->index(row, 0).data().toString();
  return shown;
}

// With no current entry the index is invalid and this gives an empty string.
QString current(EditorComponent& editor) {
  return listOf(editor)->currentIndex().data().toString();
}

// The key goes to the focus proxy, the widget that takes the editor's keyboard input, so the
// shortcut is tried the way a user would press it.
void openOutline(EditorComponent& editor) {
  QTest::keyClick(editor.focusProxy(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
}

// Keys as the test writes them: '\n' Enter, '\x1b' Escape, 'v' and '^' Down and Up, '<'
// Backspace; any other character is typed.
void press(QWidget* widget, const QString& keys) {
  // Because 'v', '^' and '<' stand for keys, a filter text written for this function cannot
  // contain them.
  for (const QChar key : keys) {
    switch (key.unicode()) {
      case '\n': QTest::keyClick(widget, Qt::Key_Return); break;
      case 0x1b: QTest::keyClick(widget, Qt::Key_Escape); break;
      case 'v': QTest::keyClick(widget, Qt::Key_Down); break;
      case '^': QTest::keyClick(widget, Qt::Key_Up); break;
      case '<': QTest::keyClick(widget, Qt::Key_Backspace); break;
      default: QTest::keyClicks(widget, QString(key)); break;
    }
  }
}

// Row numbers in the tests follow this page: header 0, h1 1, main 2, section#intro 3, h2 4,
// section#details 5, h4 6, footer 7. The h4 straight after an h2 is deliberate, as it earns the
// one warning. Changing the page shifts these numbers.
constexpr char kPage[] =
    "<!DOCTYPE html>\n"
    "<header><h1>Site</h1></header>\n"
    "<main>\n"
    "<section id=intro><h2>Introduction</h2><p>text</p></section>\n"
    "<section id=details><h4>Details</h4></section>\n"
    "</main>\n"
    "<footer id=end>bye</footer>\n";

// Gives a byte offset, which is what Scintilla's positions are, for the first match with case
// respected. "Details" therefore finds the heading's text and not the id=details before it. Text
// that is not on the page gives -1.
long offsetOf(const char* text) { return long(QByteArray(kPage).indexOf(text)); }

}  // namespace

// Each test builds its own editor, gives it a page, opens the outline by its shortcut and then
// judges the outcome by Scintilla's caret position, the list's rows and where the focus is.
// Nothing carries over from one test to the next.
class OutlineListTest : public QObject {
  Q_OBJECT

 private slots:
  void theListOverTheEditor() {
    const auto editor = shownEditor();
    QVERIFY(editor);
    editor->SetTextBytes(kPage);
    // Two bytes into the tag, so the caret is inside the h2 element and not at its start: "<h2>"
    // begins at byte 72 and the caret goes to 74.
    send(*editor, QsciScintillaBase::SCI_GOTOPOS, offsetOf("<h2>") + 2);
    openOutline(*editor);
    QFrame* outline = outlineOf(*editor);
    QVERIFY(outline != nullptr && outline->isVisible());
    QLineEdit* filter = outline->findChild<QLineEdit*>(QStringLiteral("txtOutlineFilter"));
    // Focus may arrive only once events are processed, so this keeps trying instead of checking
    // once.
    QTRY_VERIFY(filter->hasFocus());
    QCOMPARE(rows(*editor),
             QStringList({"header", "h1 Site", "main", "section#intro", "h2 Introduction",
                          "section#details",
                          "h4 Details  \u26A0 skipped heading level: h4 after h2", "footer#end"}));
    // The entry the caret is in is where the list starts.
    QCOMPARE(current(*editor), QStringLiteral("h2 Introduction"));
    // Over the editor's text, inside it.
    QVERIFY(editor->scintillaForTests().viewport()->geometry().contains(outline->geometry()));
    // The mark and its reason, for the eye and for a screen reader.
    const QModelIndex flagged = listOf(*editor)->model()->index(6, 0);
    QVERIFY(!flagged.data(Qt::DecorationRole).value<QIcon>().isNull());
    // The spoken text has the word "warning" where the visible row has the sign.
    QCOMPARE(flagged.data(Qt::AccessibleTextRole).toString(),
             QStringLiteral("h4 Details, warning: skipped heading level: h4 after h2"));
    // This label carries the warning about a missing h1, as thePageFlagsAndTheFarEnd shows; this
    // page has its h1, so the label stays hidden.
    QVERIFY(!outline->findChild<QLabel*>(QStringLiteral("lblOutlineFlag"))->isVisible());
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(listOf(*editor));
    QVERIFY(list != nullptr);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Outline"));
    press(filter, QStringLiteral("\x1b"));
    QVERIFY(!outline->isVisible());
    QVERIFY(editor->focusProxy()->hasFocus());
  }

  void keysInTheList_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("caretAt");  // the text the caret is before, or "" where it was
    QTest::addColumn<bool>("open");
    QTest::addColumn<QStringList>("shown");  // the rows of a list left open
    const bool closed = false;
    const QStringList none;
    QTest::newRow("Enter at the caret's entry") << "\n"
                                                << "<h2>" << closed << none;
    // The list starts at row 4, the h2 around the caret; two steps down lead to row 6, the h4.
    QTest::newRow("Down, Down, Enter") << "vv\n"
                                       << "<h4>" << closed << none;
    // Eight steps up from row 4 are more than there are rows above, so the selection has to stop
    // at row 0 and not wrap round to the footer.
    QTest::newRow("Up past the top stays") << "^^^^^^^^\n"
                                           << "<header>" << closed << none;
    QTest::newRow("Escape leaves the caret") << "v\x1b"
                                             << "" << closed << none;
    QTest::newRow("typing filters anywhere, any case")
        << "SECT"
        << "" << true << QStringList({"section#intro", "section#details"});
    QTest::newRow("filtered, then Enter takes the first")
        << "details\n"
        << "<section id=details>" << closed << none;
    // The filter leaves section#intro and section#details with the first one current, so a single
    // Down reaches the second. The literal is in two parts to set the Down key apart from the
    // typed text.
    QTest::newRow("filtered, Down, Enter") << "sect"
                                              "v\n"
                                           << "<section id=details>" << closed << none;
    QTest::newRow("the reason is matched too") << "skipped\n"
                                               << "<h4>" << closed << none;
    // "h1x" matches no row; taking the x away leaves "h1", which brings the one row back.
    QTest::newRow("Backspace widens the filter") << "h1x<"
                                                 << "" << true << QStringList({"h1 Site"});
    // With no entry to take, Enter must neither move the caret nor close the list.
    QTest::newRow("nothing matches: Enter does nothing") << "zzz\n"
                                                         << "" << true << none;
  }
  void keysInTheList() {
    QFETCH(QString, keys);
    QFETCH(QString, caretAt);
    QFETCH(bool, open);
    QFETCH(QStringList, shown);
    const auto editor = shownEditor();
    QVERIFY(editor);
    editor->SetTextBytes(kPage);
    const long start = offsetOf("<h2>") + 2;
    send(*editor, QsciScintillaBase::SCI_GOTOPOS, start);
    openOutline(*editor);
    QLineEdit* filter =
        outlineOf(*editor)->findChild<QLineEdit*>(QStringLiteral("txtOutlineFilter"));
    QTRY_VERIFY(filter->hasFocus());
    press(filter, keys);
    // An empty caretAt means the caret has not moved from byte 74; any other text is turned into
    // its offset on the page.
    const long expected = caretAt.isEmpty() ? start : offsetOf(caretAt.toLatin1().constData());
    QCOMPARE(send(*editor, QsciScintillaBase::SCI_GETCURRENTPOS), expected);
    QCOMPARE(outlineOf(*editor)->isVisible(), open);
    if (open)
      QCOMPARE(rows(*editor), shown);
    else
      QVERIFY(editor->focusProxy()->hasFocus());
  }

  void aClickTakesAnEntry() {
    const auto editor = shownEditor();
    QVERIFY(editor);
    editor->SetTextBytes(kPage);
    openOutline(*editor);
    QListView* list = listOf(*editor);
    QTRY_VERIFY(list->isVisible());
    // Row 7 is the footer. visualRect answers in the viewport's coordinates, so the click has to
    // go to the viewport and not to the list itself.
    const QRect row = list->visualRect(list->model()->index(7, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QCOMPARE(send(*editor, QsciScintillaBase::SCI_GETCURRENTPOS), offsetOf("<footer"));
    QVERIFY(!outlineOf(*editor)->isVisible());
  }

  void thePageFlagsAndTheFarEnd() {
    // No h1, two mains, and the entry far down: the caret's line is brought into view.
    QByteArray page = "<main><h2>Top</h2></main>\n";
    for (int line = 0; line < 2000; ++line) page += "<p>filler</p>\n";
    page += "<main id=second><h3>Bottom</h3></main>\n";
    const auto editor = shownEditor();
    QVERIFY(editor);
    editor->SetTextBytes(page);
    openOutline(*editor);
    QLabel* flag = outlineOf(*editor)->findChild<QLabel*>(QStringLiteral("lblOutlineFlag"));
    QTRY_VERIFY(flag->isVisible());
    QCOMPARE(flag->text(), QStringLiteral("\u26A0 the page has no h1 heading"));
    QCOMPARE(flag->accessibleName(), QStringLiteral("Warning: the page has no h1 heading"));
    // Only the second main is flagged, and the h3 is not, since it follows an h2 without a gap in
    // level.
    QCOMPARE(rows(*editor), QStringList({"main", "h2 Top",
                                         "main#second  \u26A0 more than one main landmark (2 of 2)",
                                         "h3 Bottom"}));
    QLineEdit* filter =
        outlineOf(*editor)->findChild<QLineEdit*>(QStringLiteral("txtOutlineFilter"));
    press(filter, QStringLiteral("bottom\n"));
    const long target = long(page.indexOf("<h3>"));
    QCOMPARE(send(*editor, QsciScintillaBase::SCI_GETCURRENTPOS), target);
    const long line = send(*editor, QsciScintillaBase::SCI_LINEFROMPOSITION, target);
    const long first = send(*editor, QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    // The first visible line is counted in displayed lines and the target in document lines. The
    // two can be compared here as long as nothing is folded and no line wraps.
    QVERIFY2(first <= line && line < first + send(*editor, QsciScintillaBase::SCI_LINESONSCREEN),
             qPrintable(QStringLiteral("line %1, first shown %2").arg(line).arg(first)));
  }

  void anEntryInAFoldComesOutOfIt() {
    const auto editor = shownEditor();
    QVERIFY(editor);
    editor->SetTextBytes(kPage);
    documents::Folding* folding = documents::Folding::of(editor->scintillaForTests());
    QVERIFY(folding != nullptr);
    folding->foldAll();
    const long line =
        send(*editor, QsciScintillaBase::SCI_LINEFROMPOSITION, offsetOf("<section id=details>"));
    // Shows that the fold really hides the target; without this the last check could pass on a
    // line that was never hidden.
    QVERIFY(!send(*editor, QsciScintillaBase::SCI_GETLINEVISIBLE, line));
    openOutline(*editor);
    QLineEdit* filter =
        outlineOf(*editor)->findChild<QLineEdit*>(QStringLiteral("txtOutlineFilter"));
    QTRY_VERIFY(filter->hasFocus());
    press(filter, QStringLiteral("section#details\n"));
    QCOMPARE(send(*editor, QsciScintillaBase::SCI_GETCURRENTPOS), offsetOf("<section id=details>"));
    QVERIFY(send(*editor, QsciScintillaBase::SCI_GETLINEVISIBLE, line));
  }

  void anEditMadeSinceIsInTheNextList() {
    // The list comes from the editor's kept parse, brought up to date with the edit.
    const auto editor = shownEditor();
    QVERIFY(editor);
    editor->SetTextBytes(kPage);
    openOutline(*editor);
    QLineEdit* filter =
        outlineOf(*editor)->findChild<QLineEdit*>(QStringLiteral("txtOutlineFilter"));
    QTRY_VERIFY(filter->hasFocus());
    press(filter, QStringLiteral("\x1b"));
    // The caret goes right before the heading's text, so the typed "More " turns it into "More
    // Details".
    send(*editor, QsciScintillaBase::SCI_GOTOPOS, offsetOf("Details"));
    QTest::keyClicks(editor->focusProxy(), QStringLiteral("More "));
    openOutline(*editor);
    // The pointer from the first opening is used again, so the test counts on the filter box being
    // kept while the outline is closed, not rebuilt for each opening.
    QTRY_VERIFY(filter->hasFocus());
    QCOMPARE(rows(*editor).at(6),
             QStringLiteral("h4 More Details  \u26A0 skipped heading level: h4 after h2"));
    // Typing left the caret five bytes further on, still inside the h4, so the new list must start
    // at that entry.
    QCOMPARE(current(*editor),
             QStringLiteral("h4 More Details  \u26A0 skipped heading level: h4 after h2"));
  }
};

TAGWRIGHT_TEST_MAIN(OutlineListTest)
#include "tst_outline_list.moc"
