#pragma once

#include <optional>
#include <vector>

#include "editor/pending_edit.h"

class QsciScintilla;

namespace tagwright::documents {

// An indicator's runs brought to a new set by changing only what differs: the runs shown last,
// moved as the edits made since moved them in the editor, are compared with the new ones, and
// only those that differ are cleared or filled. A page with thousands of marks costs the
// editor little per check when a key changed few of them.
class IndicatorRuns {
 public:
  struct Run {
    long start;
    long end;
    long value;
    bool operator==(const Run&) const = default;
  };

  IndicatorRuns(QsciScintilla& editor, int indicator) : editor_(editor), indicator_(indicator) {}

  // An edit made to the text since the runs were last shown; none when the edits are not
  // known (everything is shown again then).
  void edited(const std::optional<PendingEdit::Edit>& edit);
  // Shows these runs (sorted, apart, in the text as it is now) in place of the last ones.
  void show(std::vector<Run> runs);
  // Clears every run.
  void clear();

 private:
  void fill(long start, long end, long value);
  void erase(long start, long end);

  QsciScintilla& editor_;
  int indicator_;
  std::vector<Run> shown_;
  // Where the edits since made the shown runs unknown, in the text as it is now.
  std::vector<Run> dirty_;
  bool lost_ = false;
};

}  // namespace tagwright::documents
