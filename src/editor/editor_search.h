#pragma once

#include <optional>

#include <QString>

#include "documents/pages/search_request.h"

class QsciScintilla;

namespace tagwright::documents {

// Find, replace and go-to-line on an editor's text, as the find and replace dialogs and the
// keys do them. Matches are selected in the editor; the last search is kept for finding again.
class EditorSearch {
 public:
  explicit EditorSearch(QsciScintilla& editor) : editor_(editor) {}

  // Selects the next match from the selection; false when there is none. Kept as the last
  // search.
  bool find(const SearchRequest& request);
  // The last search again, the other way when reversed; false when there is none or it finds
  // nothing.
  bool findAgain(bool reverse);
  // Replaces the selection when it is a match, then finds the next one; true when one was
  // replaced.
  bool replaceSelection(const SearchRequest& request, const QString& replacement);
  // Replaces every match in the text as one undoable step; the number replaced.
  int replaceAll(const SearchRequest& request, const QString& replacement);
  const std::optional<SearchRequest>& last() const { return last_; }
  // Another page's last search, to be found again here.
  void setLast(const std::optional<SearchRequest>& request) { last_ = request; }

  // Moves the caret to the start of a line (one-based); false when there is no such line.
  bool goToLine(int line);

 private:
  bool findFromSelection(const SearchRequest& request);
  // The match of the request in [start, end) (end < start searches backward), or false.
  bool searchRange(const SearchRequest& request, long start, long end, long* matchStart,
                   long* matchEnd) const;
  bool selectionIsMatch(const SearchRequest& request) const;

  QsciScintilla& editor_;
  std::optional<SearchRequest> last_;
};

}  // namespace tagwright::documents
