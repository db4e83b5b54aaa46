#include "editor/indicator_runs.h"

#include <algorithm>

#include <Qsci/qsciscintilla.h>

namespace tagwright::documents {

namespace {

// A run moved by an edit, as the editor moves an indicator's run; nothing when the edit reaches
// into it, or puts text in at one of its ends (which may join it to the run before or after).
std::optional<IndicatorRuns::Run> moved(const IndicatorRuns::Run& run,
                                        const PendingEdit::Edit& edit) {
  const long at = long(edit.at);
  const long removedEnd = at + long(edit.removed);
  const long delta = long(edit.inserted) - long(edit.removed);
  const bool removes = edit.removed > 0;
  if (run.end < at || (removes && run.end == at)) return run;
  if (run.start > removedEnd || (removes && run.start == removedEnd))
    return IndicatorRuns::Run{run.start + delta, run.end + delta, run.value};
  return std::nullopt;
}

// The part of the text as it is now that a run reached by an edit may cover.
IndicatorRuns::Run reach(const IndicatorRuns::Run& run, const PendingEdit::Edit& edit) {
  const long at = long(edit.at);
  const long delta = long(edit.inserted) - long(edit.removed);
  const long end = run.end <= at + long(edit.removed) ? at + long(edit.inserted) : run.end + delta;
  return {std::min(run.start, at), std::max(end, at + long(edit.inserted)), 0};
}

}  // namespace

void IndicatorRuns::edited(const std::optional<PendingEdit::Edit>& edit) {
  if (lost_) return;
  if (!edit) {
    lost_ = true;
    return;
  }
  if (edit->removed == 0 && edit->inserted == 0) return;
  // The ranges already unknown, then those of the runs this edit reaches, in the new text.
  for (Run& range : dirty_)
    if (std::optional<Run> now = moved(range, *edit))
      range = *now;
    else
      range = reach(range, *edit);
  std::vector<Run> kept;
  kept.reserve(shown_.size());
  for (const Run& run : shown_) {
    if (std::optional<Run> now = moved(run, *edit))
      kept.push_back(*now);
    else
      dirty_.push_back(reach(run, *edit));
  }
  shown_ = std::move(kept);
}

void IndicatorRuns::show(std::vector<Run> runs) {
  editor_.SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, indicator_);
  if (lost_) {
    // Nothing known of what the editor shows: all of it is gone over.
    lost_ = false;
    shown_.clear();
    dirty_.assign(1, {0, long(editor_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH)), 0});
  }
  // Both lists are in the order of the text: what is in one and not the other changes.
  std::vector<Run> fills;
  std::vector<Run> unknown = std::move(dirty_);
  dirty_.clear();
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < shown_.size() || j < runs.size()) {
    if (i < shown_.size() && j < runs.size() && shown_[i] == runs[j]) {
      ++i;
      ++j;
    } else if (j < runs.size() && (i >= shown_.size() || runs[j].start <= shown_[i].start)) {
      fills.push_back(runs[j++]);
    } else {
      unknown.push_back(shown_[i++]);
    }
  }
  // Of a run gone or a range the edits left unknown, what no new run covers is cleared; the
  // rest is filled. A fill with the value the editor has already changes nothing (and draws
  // nothing again), so a mark that an edit did not change costs nothing.
  for (const Run& range : unknown) {
    long from = range.start;
    auto run = std::lower_bound(runs.begin(), runs.end(), range.start,
                                [](const Run& each, long at) { return each.end <= at; });
    for (; run != runs.end() && run->start < range.end; ++run) {
      erase(from, run->start);
      from = std::max(from, run->end);
    }
    erase(from, range.end);
  }
  for (const Run& run : fills) fill(run.start, run.end, run.value);
  shown_ = std::move(runs);
}

void IndicatorRuns::clear() {
  editor_.SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, indicator_);
  erase(0, long(editor_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH)));
  shown_.clear();
  dirty_.clear();
}

void IndicatorRuns::fill(long start, long end, long value) {
  if (end <= start) return;
  editor_.SendScintilla(QsciScintillaBase::SCI_SETINDICATORVALUE, value);
  editor_.SendScintilla(QsciScintillaBase::SCI_INDICATORFILLRANGE, start, end - start);
}

void IndicatorRuns::erase(long start, long end) {
  const long length = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
  start = std::clamp(start, 0L, length);
  end = std::clamp(end, start, length);
  if (end > start)
    editor_.SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, start, end - start);
}

}  // namespace tagwright::documents
