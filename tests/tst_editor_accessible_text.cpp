// The editor's text as assistive technology reads it through Qt's accessibility interface: the
// text, its units (characters, words, lines) at, before and after every offset, the boxes of
// characters on the screen, the caret and the selection. Offsets count characters.
#include <QAccessible>
#include <QAccessibleTextInterface>

#include <Qsci/qsciscintilla.h>

#include "editor/editor_component.h"
#include "support/editor_harness.h"
#include "support/test_main.h"

using namespace tagwright;
using documents::EditorComponent;

namespace {

// What the text should say, worked out from the characters alone.
struct Expected {
  explicit Expected(const QString& text) : chars(text.toUcs4()) {
    int start = 0;
    for (int i = 0; i < n(); ++i)
      if (chars[i] == U'\n') {
        lines.append({start, i + 1});
        start = i + 1;
      }
    lines.append({start, n()});
    for (int i = 0; i < n();) {
      if (!isWord(chars[i])) {
        ++i;
        continue;
      }
      const int from = i;
      while (i < n() && isWord(chars[i])) ++i;
      words.append({from, i});
    }
  }

  // The editor's word characters: letters, digits, '_' and '-' (no fixture has a '-').
  static bool isWord(uint c) { return c == U'_' || c == U'-' || QChar::isLetterOrNumber(c); }

  int n() const { return int(chars.size()); }
  QString slice(int from, int to) const {
    from = qBound(0, from, n());
    to = qBound(0, to, n());
    return from < to ? QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()) + from, to - from) : QString();
  }
  QByteArray bytes(int to) const { return slice(0, to).toUtf8(); }

  QList<uint> chars;
  QList<QPair<int, int>> lines, words;
};

using Boundary = QAccessible::TextBoundaryType;
enum class Where { At, Before, After };

QString shown(int start, int end, const QString& text) {
  return QStringLiteral("[%1,%2) \"%3\"").arg(start).arg(end).arg(text);
}

QString none() { return shown(-1, -1, {}); }

// The expected unit of a kind at, before or after an offset, shown as the test compares it.
QString expectedUnit(const Expected& t, Boundary boundary, Where where, int offset) {
  if (offset == -1) offset = t.n();
  if (offset < 0 || offset > t.n()) return none();
  auto unit = [&](QPair<int, int> r) { return shown(r.first, r.second, t.slice(r.first, r.second)); };
  switch (boundary) {
    case QAccessible::CharBoundary:
      if (where == Where::At) return unit({offset, qMin(offset + 1, t.n())});
      if (where == Where::Before) return offset > 0 ? unit({offset - 1, offset}) : none();
      return offset + 1 < t.n() ? unit({offset + 1, offset + 2}) : none();
    case QAccessible::LineBoundary: {
      int i = int(t.lines.size()) - 1;
      while (i > 0 && t.lines[i].first > offset) --i;
      if (where == Where::Before) --i;
      if (where == Where::After) ++i;
      return i >= 0 && i < t.lines.size() ? unit(t.lines[i]) : none();
    }
    case QAccessible::WordBoundary: {
      // The word the offset is in or just after, else the one before it.
      int at = -1;
      for (int i = 0; i < t.words.size(); ++i)
        if (t.words[i].first <= offset) at = i;
      if (where == Where::At) return at >= 0 ? unit(t.words[at]) : none();
      if (where == Where::Before) return at >= 1 ? unit(t.words[at - 1]) : none();
      const int from = at >= 0 && t.words[at].second >= offset ? t.words[at].second : offset;
      for (const auto& word : t.words)
        if (word.first >= from) return unit(word);
      return none();
    }
    case QAccessible::NoBoundary:
      return where == Where::At ? unit({0, t.n()}) : none();
    default:
      return none();
  }
}

QString actualUnit(QAccessibleTextInterface* text, Boundary boundary, Where where, int offset) {
  int start = -2, end = -2;
  QString found;
  if (where == Where::At) found = text->textAtOffset(offset, boundary, &start, &end);
  if (where == Where::Before) found = text->textBeforeOffset(offset, boundary, &start, &end);
  if (where == Where::After) found = text->textAfterOffset(offset, boundary, &start, &end);
  return shown(start, end, found);
}

// Every offset of a short text and the offsets near the ends and the middle of a long one, with
// -1 (the end, as Qt has it) and offsets past the end.
QList<int> offsetsOf(const Expected& t) {
  QList<int> offsets{-1};
  for (int i = 0; i <= t.n() + 2; ++i)
    if (t.n() < 100 || i < 8 || qAbs(i - t.n() / 2) < 3 || i > t.n() - 8) offsets.append(i);
  return offsets;
}

struct Interfaces {
  QAccessibleInterface* widget = nullptr;
  QAccessibleTextInterface* text = nullptr;
};

Interfaces interfacesOf(EditorComponent& editor) {
  Interfaces found;
  found.widget = QAccessible::queryAccessibleInterface(&editor.scintillaForTests());
  if (found.widget) found.text = found.widget->textInterface();
  return found;
}

}  // namespace

class EditorAccessibleTextTest : public QObject {
  Q_OBJECT

 private slots:
  // The editor gives its full text interface only while assistive technology listens: the test
  // runs with an accessibility bus (tests/CMakeLists.txt), and Qt's bridge to it comes up.
  void initTestCase() { QTRY_VERIFY(QAccessible::isActive()); }

  void cases_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty page") << QString();
    QTest::newRow("several lines") << QStringLiteral("abc\ndefg");
    QTest::newRow("an empty line and a final end of line") << QStringLiteral("ab c\n\nde\n");
    QTest::newRow("CR LF and a last empty line") << QStringLiteral("a b\r\n\r\ncd_2, x\r\n");
    QTest::newRow("multi-byte UTF-8") << QStringLiteral("<p>é€😀 wörld</p>\n\tñ");
    QTest::newRow("a long line") << QStringLiteral("ab_1 ").repeated(1500) + QStringLiteral("end");
  }

  void textAndUnits_data() { cases_data(); }
  void textAndUnits() {
    QFETCH(QString, text);
    const Expected t(text);
    EditorComponent editor;
    testing::setText(editor, text);
    const Interfaces accessible = interfacesOf(editor);
    QVERIFY(accessible.text);
    QCOMPARE(accessible.text->characterCount(), t.n());

    QStringList expected, actual;
    const QList<int> offsets = offsetsOf(t);
    for (int from : offsets)
      for (int to : offsets) {
        const int end = to == -1 ? t.n() : to;
        expected << QStringLiteral("text(%1,%2) %3").arg(from).arg(to).arg(
                        t.slice(from == -1 ? t.n() : from, end));
        actual << QStringLiteral("text(%1,%2) %3").arg(from).arg(to).arg(
                      accessible.text->text(from, to));
      }
    QCOMPARE(actual, expected);

    expected.clear();
    actual.clear();
    const QList<QPair<Boundary, const char*>> boundaries{{QAccessible::CharBoundary, "char"},
                                                         {QAccessible::WordBoundary, "word"},
                                                         {QAccessible::LineBoundary, "line"},
                                                         {QAccessible::NoBoundary, "all"}};
    const QList<QPair<Where, const char*>> wheres{
        {Where::At, "at"}, {Where::Before, "before"}, {Where::After, "after"}};
    for (const auto& [boundary, boundaryName] : boundaries)
      for (const auto& [where, whereName] : wheres)
        for (int offset : offsets) {
          const QString call = QStringLiteral("%1 %2 %3: ").arg(boundaryName, whereName).arg(offset);
          expected << call + expectedUnit(t, boundary, where, offset);
          actual << call + actualUnit(accessible.text, boundary, where, offset);
        }
    QCOMPARE(actual, expected);
  }

  // Each character has a box of its own, after the one before it on its line and below the
  // line above; the character at a box's middle is that one, or at a line's end the end of the
  // line, as far as the editor's right edge; the end of the text has a box.
  void characterBoxes_data() { cases_data(); }
  void characterBoxes() {
    QFETCH(QString, text);
    const Expected t(text);
    auto editor = testing::shownEditor();
    QVERIFY(editor);
    testing::setText(*editor, text);
    const Interfaces accessible = interfacesOf(*editor);
    QVERIFY(accessible.text);
    QWidget* viewport = editor->scintillaForTests().viewport();
    const QRect visible(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());

    QStringList faults;
    QRect previous;
    int previousOffset = -2;
    const int lineStartX = accessible.text->characterRect(0).x();
    for (int offset : offsetsOf(t)) {
      const QRect box = accessible.text->characterRect(offset);
      if (offset > t.n()) {
        if (!box.isNull()) faults << QStringLiteral("a box past the end at %1").arg(offset);
        continue;
      }
      if (box.width() <= 0 || box.height() <= 0)
        faults << QStringLiteral("no box at %1").arg(offset);
      if (offset == -1) {
        if (box != accessible.text->characterRect(t.n())) faults << "-1 is not the end";
        continue;
      }
      // (A CR and its LF are one place for the caret, and share its box.)
      if (offset > 0 && previousOffset == offset - 1) {
        const uint before = t.chars[offset - 1];
        const QPoint expected = before == U'\r'   ? previous.topLeft()
                                : before == U'\n' ? QPoint(lineStartX, previous.bottom() + 1)
                                                  : QPoint(previous.right() + 1, previous.y());
        if (box.topLeft() != expected)
          faults << QStringLiteral("box at %1 starts at %2,%3, not %4,%5")
                        .arg(offset).arg(box.x()).arg(box.y()).arg(expected.x()).arg(expected.y());
      }
      previous = box;
      previousOffset = offset;
      if (!visible.contains(box)) continue;
      // A line's end (its CR or LF, or the end of the text) and the room after it on the line
      // are the place where the line ends, before its CR LF or LF.
      const bool lineEnd = offset == t.n() || t.chars[offset] == U'\n' || t.chars[offset] == U'\r';
      const bool lfOfCrLf = lineEnd && offset > 0 && offset < t.n() &&
                            t.chars[offset] == U'\n' && t.chars[offset - 1] == U'\r';
      const int expected = lfOfCrLf ? offset - 1 : offset;
      const int there = accessible.text->offsetAtPoint(box.center());
      if (there != expected)
        faults << QStringLiteral("the middle of the box at %1 is at %2").arg(offset).arg(there);
      const int after = accessible.text->offsetAtPoint(QPoint(visible.right(), box.center().y()));
      if (lineEnd && after != expected)
        faults << QStringLiteral("the room after the line end at %1 is at %2").arg(offset).arg(after);
    }
    if (!visible.contains(accessible.text->characterRect(0).topLeft()))
      faults << "the first box is outside the editor";
    if (accessible.text->offsetAtPoint(visible.topLeft() - QPoint(5, 5)) != -1)
      faults << "a character outside the editor";
    // The left margin and the room below the last line hold no character.
    const QRect last = accessible.text->characterRect(t.n());
    if (accessible.text->offsetAtPoint(QPoint(visible.left(), last.center().y())) != -1)
      faults << "a character in the margin";
    if (last.bottom() + 1 < visible.bottom() &&
        accessible.text->offsetAtPoint(QPoint(last.center().x(), last.bottom() + 1)) != -1)
      faults << "a character below the last line";
    QCOMPARE(faults.join("; "), QString());
  }

  // The caret and the selection, read and set, wherever they were before the interface was
  // first asked for.
  void caretAndSelection_data() { cases_data(); }
  void caretAndSelection() {
    QFETCH(QString, text);
    const Expected t(text);
    EditorComponent editor;
    testing::setText(editor, text);
    QsciScintilla& sci = editor.scintillaForTests();
    const int mid = t.n() / 2;
    sci.SendScintilla(QsciScintilla::SCI_SETSEL, 0UL, long(t.bytes(mid).size()));
    const Interfaces accessible = interfacesOf(editor);
    QVERIFY(accessible.text);
    QCOMPARE(accessible.text->cursorPosition(), mid);
    QCOMPARE(accessible.text->selectionCount(), mid > 0 ? 1 : 0);

    auto caretBytes = [&] { return int(sci.SendScintilla(QsciScintilla::SCI_GETCURRENTPOS)); };
    auto selected = [&](int index) {
      int start = -2, end = -2;
      accessible.text->selection(index, &start, &end);
      return QPair<int, int>(start, end);
    };
    for (int offset : offsetsOf(t)) {
      const int expected = offset == -1 || offset > t.n() ? t.n() : offset;
      accessible.text->setCursorPosition(offset);
      QCOMPARE(accessible.text->cursorPosition(), expected);
      QCOMPARE(caretBytes(), int(t.bytes(expected).size()));
      QCOMPARE(accessible.text->selectionCount(), 0);

      const int from = qMax(0, expected - 3);
      accessible.text->setSelection(0, from, offset);
      QCOMPARE(accessible.text->selectionCount(), from < expected ? 1 : 0);
      if (from < expected) QCOMPARE(selected(0), qMakePair(from, expected));
      QCOMPARE(accessible.text->cursorPosition(), expected);
      QCOMPARE(selected(1), qMakePair(0, 0));
      accessible.text->removeSelection(0);
      QCOMPARE(accessible.text->selectionCount(), 0);
      QCOMPARE(accessible.text->cursorPosition(), expected);

      accessible.text->addSelection(offset, from);
      QCOMPARE(accessible.text->selectionCount(), from < expected ? 1 : 0);
      if (from < expected) QCOMPARE(selected(0), qMakePair(from, expected));
      QCOMPARE(accessible.text->cursorPosition(), from);
      accessible.text->removeSelection(0);
    }
  }

  // Typing to the end of the text: each caret move is told, and the box of the character at
  // the told place is there to be asked for, as a screen reader following the caret does.
  void theCaretIsFollowedToTheEnd() {
    auto editor = testing::shownEditor();
    QVERIFY(editor);
    const Interfaces accessible = interfacesOf(*editor);
    QVERIFY(accessible.text);
    static QList<int>* told = nullptr;
    QList<int> caretMoves;
    told = &caretMoves;
    static QObject* watched = nullptr;
    watched = &editor->scintillaForTests();
    auto previous = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
      if (event->object() == watched && event->type() == QAccessible::TextCaretMoved)
        told->append(static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition());
    });
    QTest::keyClicks(&editor->scintillaForTests(), QStringLiteral("ab"));
    QTest::keyClick(&editor->scintillaForTests(), Qt::Key_Return);
    QTRY_VERIFY(!caretMoves.isEmpty() && caretMoves.last() == 3);
    QAccessible::installUpdateHandler(previous);
    for (int offset : caretMoves) QVERIFY(accessible.text->characterRect(offset).isValid());
    QCOMPARE(accessible.text->characterCount(), 3);
  }
};

TAGWRIGHT_TEST_MAIN(EditorAccessibleTextTest)
#include "tst_editor_accessible_text.moc"
