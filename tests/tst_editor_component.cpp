// The HTML editing component's editing: the edit commands' state, change notification, input
// methods, bookmarks, the insert key, and its find, replace and go-to-line dialogs.
#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyleHints>
#include <QTemporaryDir>

#include <memory>

#include <Qsci/qsciscintilla.h>

#include "editor/editor_component.h"
#include "editor/editor_dialogs.h"
#include "platform/caret_blink.h"
#include "platform/keyboard_indicators.h"
#include "support/editor_harness.h"
#include "support/file_bytes.h"
#include "support/test_main.h"

using namespace tagwright;
using documents::EditorComponent;
using testing::setText;
using testing::shownEditor;

// Drives the editor the way a user and its host do: through its public calls, through key events,
// and through clicks in its dialogs, and then reads back bytes, selection and mode. Tests that
// send keys take a shown editor and send most of them to its focus proxy; a few that only call
// methods build an editor on the stack. A function ending in _data fills a table, and Qt Test runs
// the function of the same name once for each row. Insert mode, the clipboard and the caret
// timeout belong to the whole process, so a test that changes them can affect the ones after it.
class EditorComponentTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this before each test and each data row. A failed check returns from its test at
  // once, so a test that stops while overwrite is on would otherwise pass that mode on to the
  // next.
  void init() { platform::KeyboardIndicators::instance().setInsertMode(true); }

  // --- Edit commands' state ------------------------------------------------------------------

  void commandState() {
    // Declared before the editor, so the editor is destroyed first and the folder is removed after
    // it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.htm"));
    QVERIFY(testing::writeFileBytes(path, "<p>hello</p>"));
    EditorComponent editor;
    // OpenFile returns an optional error, and nullopt means success. Loading must not count as an
    // edit: the checks that follow expect nothing to undo or redo.
    QCOMPARE(editor.OpenFile(path), std::nullopt);
    QVERIFY(!editor.CanUndo());
    QVERIFY(!editor.CanRedo());
    QVERIFY(!editor.CanCut());
    QVERIFY(!editor.CanCopy());
    // The arguments are line, column, line, column. "<p>" takes columns 0 to 2, so 3 to 8 selects
    // exactly "hello".
    editor.scintillaForTests().setSelection(0, 3, 0, 8);
    QVERIFY(editor.CanCut());
    QVERIFY(editor.CanCopy());
    editor.Cut();
    QCOMPARE(editor.TextBytes(), QByteArray("<p></p>"));
    QVERIFY(editor.CanUndo());
    // The cut has removed the selected text, so the selection is empty again and there is nothing
    // left to cut.
    QVERIFY(!editor.CanCut());
    editor.Undo();
    QCOMPARE(editor.TextBytes(), QByteArray("<p>hello</p>"));
    QVERIFY(editor.CanRedo());
    editor.Redo();
    QCOMPARE(editor.TextBytes(), QByteArray("<p></p>"));
    // Read-only blocks changes, not reading. With everything selected, copying stays possible
    // while cutting does not, so CanCut has to look at more than the selection.
    editor.scintillaForTests().setReadOnly(true);
    editor.ExecuteCmd(documents::EditorComponent::kCmdSelectAll);
    QVERIFY(editor.CanCopy());
    QVERIFY(!editor.CanCut());
    QVERIFY(editor.ExecuteCmd(EditorComponent::kCmdSelectAll));
    // ExecuteCmd returns whether it knew the command: true for Select All, false for a number that
    // is no command.
    QVERIFY(!editor.ExecuteCmd(12345));
  }

  void canPasteTellsTheTruth() {
    EditorComponent editor;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // Clipboard changes may reach the program through the event loop, so this check and those like
    // it below keep processing events until the state holds or the wait runs out.
    QTRY_VERIFY(!editor.CanPaste());
    clipboard->setText(QStringLiteral("pasted"));
    QTRY_VERIFY(editor.CanPaste());
    editor.Paste();
    QCOMPARE(editor.TextBytes(), QByteArray("pasted"));
    // The clipboard still holds "pasted", so only the read-only state can make CanPaste false
    // here. It is lifted again below so that the image alone decides the next check.
    editor.scintillaForTests().setReadOnly(true);
    QVERIFY(!editor.CanPaste());
    editor.scintillaForTests().setReadOnly(false);
    // Something that is not text cannot be pasted.
    auto* image = new QMimeData;
    image->setImageData(QImage(4, 4, QImage::Format_RGB32));
    // The clipboard takes ownership of the mime data, so the test must not delete it.
    clipboard->setMimeData(image);
    QTRY_VERIFY(!editor.CanPaste());
    // Copy puts text there.
    editor.ExecuteCmd(documents::EditorComponent::kCmdSelectAll);
    // Copy needs a selection, hence Select All just before. It replaces the image with the text
    // "pasted", which turns CanPaste on again.
    editor.Copy();
    QTRY_VERIFY(editor.CanPaste());
  }

  void changeNotification() {
    auto editor = shownEditor();
    QVERIFY(editor);
    QSignalSpy changes(editor.get(), &EditorComponent::Change);
    // The component's own signal is counted next to the one from QScintilla. Two typed letters
    // give two of each, so one edit is neither announced twice nor dropped.
    QSignalSpy qsciChanges(&editor->scintillaForTests(), &QsciScintilla::textChanged);
    QTest::keyClicks(editor->focusProxy(), QStringLiteral("ab"));
    QCOMPARE(changes.count(), 2);
    QCOMPARE(qsciChanges.count(), 2);
    editor->Undo();
    // How many signals one undo gives is left open, so the check only asks for more than the two
    // from typing. The count taken next is the baseline for the moves that follow.
    QVERIFY(changes.count() > 2);
    const int before = changes.count();
    // Moving the caret or selecting changes nothing.
    editor->ExecuteCmd(documents::EditorComponent::kCmdSelectAll);
    QTest::keyClick(editor->focusProxy(), Qt::Key_Left);
    QCOMPARE(changes.count(), before);
    // The line numbers get the room they need as lines come in.
    const int narrow = editor->scintillaForTests().marginWidth(documents::kLineNumberMargin);
    // 20000 line feeds make 20001 lines, which takes five digits and so a wider margin.
    editor->SetTextBytes(QByteArray(20000, '\n'));
    QTRY_VERIFY(editor->scintillaForTests().marginWidth(documents::kLineNumberMargin) > narrow);
    const int wide = editor->scintillaForTests().marginWidth(documents::kLineNumberMargin);
    // The caret goes to the end so that the new lines are added after the last one. Return makes
    // 20002 lines and the loop 80000 more, 100002 in all: the number goes from five digits to six,
    // and the margin must grow a second time.
    editor->scintillaForTests().SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    QTest::keyClick(editor->focusProxy(), Qt::Key_Return);
    for (int i = 0; i < 80000; ++i) editor->scintillaForTests().SendScintilla(QsciScintillaBase::SCI_NEWLINE);
    QTRY_VERIFY(editor->scintillaForTests().marginWidth(documents::kLineNumberMargin) > wide);
  }

  void aNewLineKeepsTheIndentation_data() {
    QTest::addColumn<QByteArray>("before");  // the caret at its end
    QTest::addColumn<QByteArray>("after");
    // The caret stands after "a" on a line indented by two spaces. Return must copy those two
    // spaces, and the "b" typed next must land after them.
    QTest::newRow("spaces") << QByteArray("<ul>\n  <li>a") << QByteArray("<ul>\n  <li>a\n  b");
    QTest::newRow("tabs") << QByteArray("\t\t<p>") << QByteArray("\t\t<p>\n\t\tb");
    // The carriage return in this row makes the test set the page to CR LF, so the new line must
    // begin with both characters, followed by four spaces.
    QTest::newRow("CR LF") << QByteArray("<ul>\r\n    <li>") << QByteArray("<ul>\r\n    <li>\r\n    b");
    QTest::newRow("none") << QByteArray("<p>") << QByteArray("<p>\nb");
    // A line with nothing but white space is indent from end to end. It must keep its own
    // characters, and the new line must repeat the exact mix of tab, space and tab rather than an
    // equal width.
    QTest::newRow("only spaces and tabs") << QByteArray("\t \t") << QByteArray("\t \t\n\t \tb");
  }

  void aNewLineKeepsTheIndentation() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    auto editor = shownEditor();
    QVERIFY(editor);
    // The format is read, only its line ending changed, and the whole put back, so the encoding
    // and byte order mark stay as they were.
    documents::TextFormat format = editor->page().format();
    format.lineEnding = before.contains('\r') ? documents::LineEnding::CRLF : documents::LineEnding::LF;
    editor->page().setFormat(format);
    editor->SetTextBytes(before);
    editor->scintillaForTests().SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    QTest::keyClick(editor->focusProxy(), Qt::Key_Return);
    // Typing a letter shows where the caret ended up. Comparing the text after Return alone would
    // not tell whether the caret stands before or after the copied indent.
    QTest::keyClicks(editor->focusProxy(), "b");
    QCOMPARE(editor->TextBytes(), after);
    // The new line and its indent are one step to undo.
    editor->Undo();
    // The first undo takes back the "b", this one the line break together with its indent. If the
    // indent were a step of its own, the text would still end in a line break here.
    editor->Undo();
    QCOMPARE(editor->TextBytes(), before);
  }

  void inputMethodsSeeTheCaretsLine() {
    auto editor = shownEditor();
    QVERIFY(editor);
    // The accented letter takes two bytes in UTF-8, so byte offsets and character offsets differ
    // after it. Without it, a query that answered in bytes would pass unnoticed.
    editor->SetTextBytes(QByteArray("first\nsec\xC3\xA9ond line\nthird"));
    editor->scintillaForTests().setCursorPosition(1, 5);  // after "secéo"
    QCOMPARE(editor->focusProxy()->inputMethodQuery(Qt::ImSurroundingText).toString(),
             QString::fromUtf8("sec\u00e9ond line"));
    // "secéo" is five characters but six bytes, and input methods count in characters. The
    // position is also relative to the caret's line: the six bytes of the first line and its
    // ending are not included.
    QCOMPARE(editor->focusProxy()->inputMethodQuery(Qt::ImCursorPosition).toInt(), 5);
    // The selection runs from column 1 to column 4, so the anchor is where it began and the cursor
    // where it ended.
    editor->scintillaForTests().setSelection(1, 1, 1, 4);
    QCOMPARE(editor->focusProxy()->inputMethodQuery(Qt::ImAnchorPosition).toInt(), 1);
    QCOMPARE(editor->focusProxy()->inputMethodQuery(Qt::ImCursorPosition).toInt(), 4);
    // A long line is cut to a window around the caret.
    editor->SetTextBytes(QByteArray(100000, 'a') + "X" + QByteArray(100000, 'b'));
    // Position 100000 is just before the "X", with 100000 characters on either side of it in the
    // same line.
    editor->scintillaForTests().SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 100000UL);
    const QString around = editor->focusProxy()->inputMethodQuery(Qt::ImSurroundingText).toString();
    QVERIFY(around.size() <= 2001);
    // The cursor position must be relative to the piece of text returned. If it were the position
    // in the whole line, 100000, mid() would start past the end of the window and give an empty
    // string.
    const int at = editor->focusProxy()->inputMethodQuery(Qt::ImCursorPosition).toInt();
    QCOMPARE(around.mid(at, 1), QStringLiteral("X"));
  }

  void bookmarks() {
    auto editor = shownEditor();
    QVERIFY(editor);
    // Six lines, counted from 0, so that each line's text is also its index.
    setText(*editor, QStringLiteral("0\n1\n2\n3\n4\n5"));
    editor->scintillaForTests().setCursorPosition(2, 0);
    QTest::keyClick(editor->focusProxy(), Qt::Key_F2, Qt::ControlModifier);
    editor->scintillaForTests().setCursorPosition(4, 0);
    QTest::keyClick(editor->focusProxy(), Qt::Key_F2, Qt::ControlModifier);
    QVERIFY(editor->HasBookmark(2));
    QVERIFY(editor->HasBookmark(4));
    QVERIFY(!editor->HasBookmark(3));
    int line, index;
    QTest::keyClick(editor->focusProxy(), Qt::Key_F2);  // wraps round to the first
    editor->scintillaForTests().getCursorPosition(&line, &index);
    QCOMPARE(line, 2);
    QTest::keyClick(editor->focusProxy(), Qt::Key_F2);
    editor->scintillaForTests().getCursorPosition(&line, &index);
    QCOMPARE(line, 4);
    QTest::keyClick(editor->focusProxy(), Qt::Key_F2, Qt::ShiftModifier);
    editor->scintillaForTests().getCursorPosition(&line, &index);
    QCOMPARE(line, 2);
    QTest::keyClick(editor->focusProxy(), Qt::Key_F2, Qt::ControlModifier);
    QVERIFY(!editor->HasBookmark(2));
  }

  void insertKeyFollowsTheProgramsMode() {
    auto& keyboard = platform::KeyboardIndicators::instance();
    // Set before the editor exists. The editor must read the current mode when it is made or
    // shown, not only follow later changes.
    keyboard.setInsertMode(false);
    auto editor = shownEditor();
    QVERIFY(editor);
    QVERIFY(editor->scintillaForTests().overwriteMode());
    keyboard.setInsertMode(true);
    QVERIFY(!editor->scintillaForTests().overwriteMode());
    // A press of Insert flips the one mode; the editor does not flip on its own as well.
    QTest::keyClick(editor->windowHandle(), Qt::Key_Insert);
    // The key went to the window rather than to the widget, so it took the route of a real key
    // press through the application. If the editor also switched on its own, the two switches
    // would cancel out and it would be back in insert mode.
    QVERIFY(!keyboard.insertMode());
    QVERIFY(editor->scintillaForTests().overwriteMode());
    setText(*editor, QStringLiteral("abc"));
    editor->scintillaForTests().SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0UL);
    QTest::keyClicks(editor->focusProxy(), QStringLiteral("X"));
    // With the caret at 0, overwriting puts "X" in place of "a" and leaves the length at three.
    QCOMPARE(editor->TextBytes(), QByteArray("Xbc"));
    QTest::keyClick(editor->windowHandle(), Qt::Key_Insert);
    QVERIFY(keyboard.insertMode());
    QVERIFY(!editor->scintillaForTests().overwriteMode());
    QTest::keyClicks(editor->focusProxy(), QStringLiteral("Y"));
    // The caret stands after the "X", and in insert mode "Y" pushes "bc" along instead of
    // replacing "b".
    QCOMPARE(editor->TextBytes(), QByteArray("XYbc"));
  }

  void theCaretRestsShownAfterAWhileWithoutInputAndBlinksAgainOnAKey() {
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    // A flash time of 0 means the platform does not blink at all, and then resting could not be
    // told from blinking.
    QVERIFY(flashTime > 0);
    auto editor = shownEditor();
    QVERIFY(editor);
    const auto period = [&] { return editor->scintillaForTests().SendScintilla(QsciScintillaBase::SCI_GETCARETPERIOD); };
    // Qt's flash time covers one full cycle, shown and hidden, while Scintilla's period covers one
    // phase. A flash time of 1000 ms is thus a period of 500 ms.
    QCOMPARE(period(), flashTime / 2);
    // A short timeout keeps the wait for the resting state below the limit of QTRY_VERIFY.
    platform::CaretBlink::setTimeoutMs(300);
    QTRY_VERIFY(platform::CaretBlink::resting());
    QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), 0);
    // Resting sets the application's flash time to 0, and the editor must follow it; Scintilla
    // takes a period of 0 as a steady caret.
    QCOMPARE(period(), 0);
    // Shown, and still shown a blink later: the caret's column at the start of the empty text.
    const int x = int(editor->scintillaForTests().SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, 0L));
    const int y = int(editor->scintillaForTests().SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, 0L));
    const int height = int(editor->scintillaForTests().SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL));
    const auto caretShown = [&] {
      // The viewport is rendered and the caret's pixel column searched over the height of one
      // line. The text is empty, so a dark pixel there can only come from the caret.
      const QImage shot = editor->scintillaForTests().viewport()->grab().toImage();
      for (int row = y; row < y + height; ++row)
        if (qGray(shot.pixel(x, row)) < 128) return true;
      return false;
    };
    QVERIFY(caretShown());
    QTest::qWait(flashTime);
    QVERIFY(caretShown());

    // The timeout is shared by the whole process, so the normal one is put back before the key
    // press starts a new wait.
    platform::CaretBlink::setTimeoutMs(platform::CaretBlink::kTimeoutMs);
    // Right has nowhere to go in an empty text, so the key counts as input without changing
    // anything. The flash time and period measured at the start must both come back.
    QTest::keyClick(editor->focusProxy(), Qt::Key_Right);
    QVERIFY(!platform::CaretBlink::resting());
    QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), flashTime);
    QCOMPARE(period(), flashTime / 2);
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

    // The word starts at 0, 6 (with a capital), 12 (inside "alphabet") and 21, and the text is 26
    // characters long. The expected lists below are made of these offsets.
    const QString text = QStringLiteral("alpha Alpha alphabet alpha");
    QTest::newRow("any case, wraps") << text << "alpha" << false << false << false << false
                                     << true << 0 << QList<int>{0, 6, 12, 21, 0};
    // With case matched there is only one hit, so the second click wraps round and finds the same
    // one again.
    QTest::newRow("match case") << text << "Alpha" << true << false << false << false << true
                                << 0 << QList<int>{6, 6};
    // Matching case rules out 6 and whole word rules out 12, which leaves 0 and 21.
    QTest::newRow("whole word") << text << "alpha" << true << true << false << false << true
                                << 0 << QList<int>{0, 21, 0};
    // Starting at 13 is already past the beginning of "alphabet", so only 21 lies ahead. With no
    // wrapping, the next click finds nothing.
    QTest::newRow("no wrap") << text << "alpha" << true << false << false << false << false
                             << 13 << QList<int>{21, -1};
    // Starts at the end of the text and goes backwards, and from 0 it wraps round to the last hit.
    QTest::newRow("up") << text << "alpha" << false << false << false << true << true << 26
                        << QList<int>{21, 12, 6, 0, 21};
    // "a1" has one digit where the expression wants at least two, so the hits are "b22" at 3 and
    // "c333" at 7.
    QTest::newRow("regular expression") << QStringLiteral("a1 b22 c333") << "[a-z]\\d{2,}"
                                        << false << false << true << false << true << 0
                                        << QList<int>{3, 7, 3};
    QTest::newRow("regular expression alternation") << QStringLiteral("cat dog cow")
                                                    << "dog|cow" << false << false << true
                                                    << false << false << 0 << QList<int>{4, 8, -1};
    QTest::newRow("not there") << text << "omega" << false << false << false << false << true
                               << 0 << QList<int>{-1};
    // What was not found is said as typed, markup and all.
    QTest::newRow("markup not there") << text << "<b>x</b>" << false << false << false << false
                                      << true << 0 << QList<int>{-1};
    QTest::newRow("markup expression not there") << text << "<li>(.*)</li>" << false << false
                                                 << true << false << true << 0 << QList<int>{-1};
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
    auto editor = shownEditor();
    QVERIFY(editor);
    setText(*editor, text);
    // The texts are ASCII, so the caret column of the table is also Scintilla's byte position.
    editor->scintillaForTests().SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(caret));

    QVERIFY(editor->ExecuteCmd(EditorComponent::kCmdFind));
    documents::FindReplaceDialog* dialog = editor->FindDialog();
    QVERIFY(dialog != nullptr);
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isReplace());
    QVERIFY(!dialog->replaceButton->isVisible());
    dialog->findWhatEdit->setText(what);
    dialog->matchCaseBox->setChecked(matchCase);
    dialog->wholeWordBox->setChecked(wholeWord);
    dialog->regularExpressionBox->setChecked(regularExpression);
    dialog->wrapAroundBox->setChecked(wrap);
    (up ? dialog->upButton : dialog->downButton)->setChecked(true);
    // Each click goes on from the selection the last one left, so the order of the list matters.
    for (int expected : matches) {
      // Kept because a search that finds nothing must leave the selection alone.
      const QString before = editor->scintillaForTests().selectedText();
      QTest::mouseClick(dialog->findNextButton, Qt::LeftButton);
      if (expected < 0) {
        QCOMPARE(dialog->statusLabel->text(), QString::fromUtf8("Cannot find \u201C%1\u201D.").arg(what));
        // A screen reader reads what the label shows: the search text whole, markup and all.
        QCOMPARE(QAccessible::queryAccessibleInterface(dialog->statusLabel)->text(QAccessible::Name),
                 dialog->statusLabel->text());
        QCOMPARE(editor->scintillaForTests().selectedText(), before);
        continue;
      }
      QVERIFY(dialog->statusLabel->text().isEmpty());
      int lineFrom, indexFrom, lineTo, indexTo;
      editor->scintillaForTests().getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
      // The texts have a single line, so the column of the selection is its offset in the text.
      QCOMPARE(indexFrom, expected);
    }
  }

  void findNextRepeatsTheLastSearch() {
    auto editor = shownEditor();
    QVERIFY(editor);
    setText(*editor, QStringLiteral("one two one two one"));
    // With no search yet, find next asks what to look for.
    QVERIFY(editor->ExecuteCmd(EditorComponent::kCmdFindNext));
    // The pointer is tested first, as there may be no dialog before the first search.
    QVERIFY(editor->FindDialog() && editor->FindDialog()->isVisible());
    editor->FindDialog()->findWhatEdit->setText(QStringLiteral("two"));
    QTest::mouseClick(editor->FindDialog()->findNextButton, Qt::LeftButton);
    editor->FindDialog()->close();
    // "two" starts at 4 and 12, and these are the only two stops in the rest of this test.
    QCOMPARE(editor->scintillaForTests().SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 4L);
    QVERIFY(editor->ExecuteCmd(EditorComponent::kCmdFindNext));
    // The dialog is closed by now: the search is remembered by the editor and does not need the
    // window.
    QCOMPARE(editor->scintillaForTests().SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 12L);
    // F3 is find next, Shift+F3 the same backwards.
    editor->setFocus();
    QTest::keyClick(editor->focusProxy(), Qt::Key_F3);
    // There is no further hit after 12, so the search wraps round to 4.
    QCOMPARE(editor->scintillaForTests().SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 4L);
    QTest::keyClick(editor->focusProxy(), Qt::Key_F3, Qt::ShiftModifier);
    // Backwards from 4 it wraps the other way, to 12.
    QCOMPARE(editor->scintillaForTests().SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 12L);
    QTest::keyClick(editor->focusProxy(), Qt::Key_F3);
    // F3 goes forwards again: Shift+F3 turns the direction for its own press only. Had it stuck,
    // this would have gone from 12 back to 4 by another road, with the same hit.
    QCOMPARE(editor->scintillaForTests().SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 4L);
    // The dialog opens on the selected text.
    QTest::keyClick(editor->focusProxy(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(editor->FindDialog()->isVisible());
    QCOMPARE(editor->FindDialog()->findWhatEdit->text(), QStringLiteral("two"));
  }

  void replaceDialog() {
    auto editor = shownEditor();
    QVERIFY(editor);
    const QByteArray original = "cat hat cat bat cat";
    editor->SetTextBytes(original);
    QVERIFY(editor->ExecuteCmd(EditorComponent::kCmdReplace));
    documents::FindReplaceDialog* dialog = editor->FindDialog();
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isReplace());
    QVERIFY(dialog->replaceAllButton->isVisible());
    dialog->findWhatEdit->setText(QStringLiteral("cat"));
    dialog->replaceWithEdit->setText(QStringLiteral("dog"));
    // The first Replace finds, the next replaces and finds the next one.
    QTest::mouseClick(dialog->replaceButton, Qt::LeftButton);
    QCOMPARE(editor->TextBytes(), original);
    QCOMPARE(editor->scintillaForTests().selectedText(), QStringLiteral("cat"));
    // "cat" at 0 is selected from the first click, so this one replaces it and moves on to the
    // next, at 8.
    QTest::mouseClick(dialog->replaceButton, Qt::LeftButton);
    QCOMPARE(editor->TextBytes(), QByteArray("dog hat cat bat cat"));
    QCOMPARE(editor->scintillaForTests().SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 8L);
    // Replace All is one step to undo.
    QTest::mouseClick(dialog->replaceAllButton, Qt::LeftButton);
    QCOMPARE(editor->TextBytes(), QByteArray("dog hat dog bat dog"));
    // The cats left are those at 8 and 16; the one replaced by hand is no longer counted.
    QCOMPARE(dialog->statusLabel->text(), QStringLiteral("2 occurrences replaced."));
    editor->Undo();
    QCOMPARE(editor->TextBytes(), QByteArray("dog hat cat bat cat"));
    // The first undo brought back both words of Replace All; this one takes back the single
    // replacement before it.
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
    QTest::keyClick(editor->focusProxy(), Qt::Key_F, Qt::ControlModifier);
    // The pointer from before is still used: finding and replacing share one dialog, which
    // switches between its two forms.
    QVERIFY(dialog->isVisible() && !dialog->isReplace());
    QTest::keyClick(editor->focusProxy(), Qt::Key_H, Qt::ControlModifier);
    QVERIFY(dialog->isVisible() && dialog->isReplace());
  }

  void replaceAllWithRegularExpressions_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("with");
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<int>("count");
    // The groups are put back in reverse order, so "ann@home" becomes "home:ann".
    QTest::newRow("groups") << QByteArray("ann@home bob@work") << "(\\w+)@(\\w+)"
                            << "\\2:\\1" << QByteArray("home:ann work:bob") << 2;
    // "^" matches an empty place, not a character. The search has to move on after each one by
    // itself, or it would stay at the first line for ever.
    QTest::newRow("line starts") << QByteArray("a\nb\nc") << "^" << "> "
                                 << QByteArray("> a\n> b\n> c") << 3;
    // The replacement contains what is searched for. The search must go on after the inserted
    // text, so the two old letters are replaced and the new ones are not.
    QTest::newRow("longer replacement") << QByteArray("xx") << "x" << "xyx"
                                        << QByteArray("xyxxyx") << 2;
    // Each accented letter shrinks from two bytes to one, so the second hit moves by a byte once
    // the first has been replaced.
    QTest::newRow("multi-byte text") << QByteArray("caf\xC3\xA9 caf\xC3\xA9") << "\xC3\xA9"
                                     << "e" << QByteArray("cafe cafe") << 2;
  }

  void replaceAllWithRegularExpressions() {
    QFETCH(QByteArray, text);
    QFETCH(QString, what);
    QFETCH(QString, with);
    QFETCH(QByteArray, result);
    QFETCH(int, count);
    // Not shown and without a dialog: ReplaceAll works on the text alone.
    EditorComponent editor;
    editor.SetTextBytes(text);
    documents::SearchRequest request;
    request.text = what;
    request.regularExpression = true;
    QCOMPARE(editor.ReplaceAll(request, with), count);
    QCOMPARE(editor.TextBytes(), result);
    // A single undo must restore the text, however many places were replaced.
    editor.Undo();
    QCOMPARE(editor.TextBytes(), text);
  }

  void goToLineDialog() {
    auto editor = shownEditor();
    QVERIFY(editor);
    setText(*editor, QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10"));
    editor->scintillaForTests().setCursorPosition(2, 0);
    QVERIFY(editor->ExecuteCmd(EditorComponent::kCmdGoToLine));
    documents::GoToLineDialog* dialog = editor->GoToDialog();
    QVERIFY(dialog != nullptr);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QCOMPARE(dialog->lineNumberLabel->text(), QStringLiteral("&Line number (1 - 10):"));
    // The editor counts lines from 0 and the dialog from 1, so line index 2 is offered as 3.
    QCOMPARE(dialog->lineNumberBox->value(), 3);
    // The number stays within the lines there are.
    dialog->lineNumberBox->setValue(99);
    QCOMPARE(dialog->lineNumberBox->value(), 10);
    dialog->lineNumberBox->setValue(0);
    QCOMPARE(dialog->lineNumberBox->value(), 1);
    dialog->lineNumberBox->setValue(7);
    QTest::mouseClick(dialog->okButton, Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    int line, index;
    editor->scintillaForTests().getCursorPosition(&line, &index);
    QCOMPARE(line, 6);
    QCOMPARE(index, 0);
    // Cancel goes nowhere.
    QTest::keyClick(editor->focusProxy(), Qt::Key_G, Qt::ControlModifier);
    QVERIFY(dialog->isVisible());
    dialog->lineNumberBox->setValue(2);
    QTest::mouseClick(dialog->cancelButton, Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    editor->scintillaForTests().getCursorPosition(&line, &index);
    QCOMPARE(line, 6);
    // Called directly, GoToLine has no box to hold the number within limits. It refuses the values
    // just outside 1 to 10 by returning false.
    QVERIFY(!editor->GoToLine(0));
    QVERIFY(!editor->GoToLine(11));
  }
};

TAGWRIGHT_TEST_MAIN(EditorComponentTest)
#include "tst_editor_component.moc"
