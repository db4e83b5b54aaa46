#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QtTest>

#include <Qsci/qsciscintilla.h>

#include "editor/editor_component.h"

// Steps of the tests of the editor's help with HTML: Scintilla's messages, an indicator's
// runs, keys typed as a person types them.
namespace tagwright::testing {

inline long send(documents::EditorComponent& editor, unsigned int message, unsigned long wParam = 0,
                 long lParam = 0) {
  return editor.scintillaForTests().SendScintilla(message, wParam, lParam);
}

// The runs of an indicator in the text, as [start, end) pairs.
inline QList<QPair<long, long>> runs(documents::EditorComponent& editor, int indicator) {
  QList<QPair<long, long>> runs;
  const long length = send(editor, QsciScintillaBase::SCI_GETLENGTH);
  for (long at = 0; at < length;) {
    const long end = send(editor, QsciScintillaBase::SCI_INDICATOREND, indicator, at);
    if (send(editor, QsciScintillaBase::SCI_INDICATORVALUEAT, indicator, at) != 0)
      runs << qMakePair(at, end);
    if (end <= at) break;
    at = end;
  }
  return runs;
}

// Sets a text with the caret marked '|' and, for a selection, its other end '^'.
inline void setMarked(documents::EditorComponent& editor, QByteArray text) {
  const qsizetype caretMark = text.indexOf('|');
  text.remove(caretMark, 1);
  qsizetype anchor = text.indexOf('^');
  qsizetype caret = caretMark;
  if (anchor >= 0) {
    text.remove(anchor, 1);
    if (anchor < caret) --caret;
  } else {
    anchor = caret;
  }
  editor.SetTextBytes(text);
  send(editor, QsciScintillaBase::SCI_SETSEL, anchor, caret);
}

// Types the text, a '\b' being Backspace.
inline void type(documents::EditorComponent& editor, const QString& keys) {
  for (const QChar key : keys) {
    if (key == QLatin1Char('\b'))
      QTest::keyClick(editor.focusProxy(), Qt::Key_Backspace);
    else
      QTest::keyClicks(editor.focusProxy(), QString(key));
  }
}

}  // namespace tagwright::testing
