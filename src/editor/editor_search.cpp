/*
 * Searches and replaces through Scintilla's target: a range is set, the pattern is looked for in
 * it, and a hit becomes the new target. Finding starts at the edge of the selection and turns the
 * hit into the selection, which sets where the next search starts. A replacement is written into
 * the target left by the last successful search, so nothing may move the target between the two.
 * Positions and lengths are bytes of the UTF-8 text.
 */
#include "editor/editor_search.h"

#include <Qsci/qsciscintilla.h>

namespace tagwright::documents {

bool EditorSearch::find(const SearchRequest& request) {
  if (request.text.isEmpty()) return false;
  // Stored before the search runs, so a search that finds nothing can still be repeated.
  last_ = request;
  return findFromSelection(request);
}

bool EditorSearch::findAgain(bool reverse) {
  if (!last_) return false;
  SearchRequest request = *last_;
  // Only the copy is turned round: after a forward search, two reversed calls both go backward.
  if (reverse) request.forward = !request.forward;
  return findFromSelection(request);
}

// Const to the caller, yet it changes the editor's target and search flags. After a hit the target
// is the match, which replaceSelection and replaceAll then write into.
bool EditorSearch::searchRange(const SearchRequest& request, long start, long end,
                               long* matchStart, long* matchEnd) const {
  int flags = 0;
  if (request.matchCase) flags |= QsciScintillaBase::SCFIND_MATCHCASE;
  if (request.wholeWord) flags |= QsciScintillaBase::SCFIND_WHOLEWORD;
  if (request.regularExpression)
    flags |= QsciScintillaBase::SCFIND_REGEXP | QsciScintillaBase::SCFIND_CXX11REGEX;
  const QByteArray pattern = request.text.toUtf8();
  editor_.SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<unsigned long>(start),
                        end);
  editor_.SendScintilla(QsciScintillaBase::SCI_SETSEARCHFLAGS, static_cast<unsigned long>(flags));
  const long found = editor_.SendScintilla(QsciScintillaBase::SCI_SEARCHINTARGET,
                                           static_cast<unsigned long>(pattern.size()),
                                           pattern.constData());
  // Any negative result counts as no match, and the caller's positions are then left untouched.
  if (found < 0) return false;
  *matchStart = editor_.SendScintilla(QsciScintillaBase::SCI_GETTARGETSTART);
  *matchEnd = editor_.SendScintilla(QsciScintillaBase::SCI_GETTARGETEND);
  return true;
}

bool EditorSearch::findFromSelection(const SearchRequest& request) {
  // findAgain can pass on a request that came through setLast, where an empty text is not refused.
  if (request.text.isEmpty()) return false;
  QsciScintilla& e = editor_;
  const long selectionStart = e.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
  const long selectionEnd = e.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
  const long length = e.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
  const bool caretOnly = selectionStart == selectionEnd;
  long start = 0, end = 0;
  bool found;
  if (request.forward) {
    // Starting at the selection's end keeps the match now selected from being found again.
    found = searchRange(request, selectionEnd, length, &start, &end);
    // An empty match at the caret would be found again and again: look one character on.
    if (found && start == end && caretOnly && start == selectionEnd) {
      const long next = e.SendScintilla(QsciScintillaBase::SCI_POSITIONAFTER, selectionEnd);
      // At the end of the text there is no later position, so this turns into a failure and leaves
      // the rest to wrapping.
      found = next > selectionEnd && searchRange(request, next, length, &start, &end);
    }
    // The second pass covers the whole text, selection included, so a lone match that is already
    // selected is found again and counts as success.
    if (!found && request.wrap) found = searchRange(request, 0, length, &start, &end);
  } else {
    found = searchRange(request, selectionStart, 0, &start, &end);
    if (found && start == end && caretOnly && end == selectionStart) {
      const long previous = e.SendScintilla(QsciScintillaBase::SCI_POSITIONBEFORE, selectionStart);
      found = previous < selectionStart && searchRange(request, previous, 0, &start, &end);
    }
    if (!found && request.wrap) found = searchRange(request, length, 0, &start, &end);
  }
  if (!found) return false;
  // SCI_SETSEL takes the anchor first and the caret second, so the caret lands on the side the
  // search is heading for.
  if (request.forward)
    e.SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(start), end);
  else
    e.SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(end), start);
  // Lines hidden in a fold are opened first, so that the caret has a visible line to scroll to.
  e.SendScintilla(QsciScintillaBase::SCI_ENSUREVISIBLEENFORCEPOLICY,
                  e.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, start));
  e.SendScintilla(QsciScintillaBase::SCI_SCROLLCARET);
  return true;
}

// Searches only inside the selection and wants the hit to fill it: for the text "ab", a selected
// "abab" gives a hit on its first two bytes and is refused.
bool EditorSearch::selectionIsMatch(const SearchRequest& request) const {
  const long selectionStart = editor_.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
  const long selectionEnd = editor_.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
  if (selectionStart == selectionEnd) return false;
  long start = 0, end = 0;
  return searchRange(request, selectionStart, selectionEnd, &start, &end) &&
         start == selectionStart && end == selectionEnd;
}

bool EditorSearch::replaceSelection(const SearchRequest& request, const QString& replacement) {
  if (request.text.isEmpty() || editor_.isReadOnly()) return false;
  last_ = request;
  // The search that confirmed the match left it as the target, with its groups.
  if (!selectionIsMatch(request)) return false;
  QsciScintilla& e = editor_;
  const QByteArray text = replacement.toUtf8();
  e.SendScintilla(request.regularExpression ? QsciScintillaBase::SCI_REPLACETARGETRE
                                            : QsciScintillaBase::SCI_REPLACETARGET,
                  static_cast<unsigned long>(text.size()), text.constData());
  // The target now spans the inserted text. The caret is put beyond it in the search direction, so
  // the next search does not match inside the replacement.
  const long end = e.SendScintilla(QsciScintillaBase::SCI_GETTARGETEND);
  if (request.forward) {
    e.SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(end), end);
  } else {
    const long start = e.SendScintilla(QsciScintillaBase::SCI_GETTARGETSTART);
    e.SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(start), start);
  }
  findFromSelection(request);
  return true;
}

int EditorSearch::replaceAll(const SearchRequest& request, const QString& replacement) {
  if (request.text.isEmpty() || editor_.isReadOnly()) return 0;
  last_ = request;
  QsciScintilla& e = editor_;
  const QByteArray text = replacement.toUtf8();
  int count = 0;
  long position = 0;
  bool begun = false;
  for (;;) {
    const long length = e.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    if (position > length) break;
    long start = 0, end = 0;
    if (!searchRange(request, position, length, &start, &end)) break;
    if (!begun) {
      // Every replacement together is one step to undo.
      e.beginUndoAction();
      begun = true;
    }
    const long replaced = e.SendScintilla(request.regularExpression
                                              ? QsciScintillaBase::SCI_REPLACETARGETRE
                                              : QsciScintillaBase::SCI_REPLACETARGET,
                                          static_cast<unsigned long>(text.size()),
                                          text.constData());
    ++count;
    // Replacing "a" by "aa" in "aaa" goes on from 2, 4 and 6: inserted text is not searched again,
    // and the count ends at 3.
    position = start + replaced;
    if (start == end) {
      // An empty match: go on after the next character, not at the same place.
      if (position >= e.SendScintilla(QsciScintillaBase::SCI_GETLENGTH)) break;
      position = e.SendScintilla(QsciScintillaBase::SCI_POSITIONAFTER, position);
    }
  }
  if (begun) e.endUndoAction();
  return count;
}

bool EditorSearch::goToLine(int line) {
  if (line < 1 || line > editor_.lines()) return false;
  editor_.setCursorPosition(line - 1, 0);
  editor_.SendScintilla(QsciScintillaBase::SCI_ENSUREVISIBLEENFORCEPOLICY,
                        static_cast<unsigned long>(line - 1));
  editor_.setFocus();
  return true;
}

}  // namespace tagwright::documents
