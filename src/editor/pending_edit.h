#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>

namespace tagwright::documents {

// The changes made to a text since it was last read, as one edit: the bytes from `at` up to
// the last `tail` bytes are new, the rest is as it was. Fed from the editor's notices before
// each insertion and deletion, so that a parse of the text needs to look again only there.
class PendingEdit {
 public:
  struct Edit {
    std::size_t at = 0;
    std::size_t removed = 0;
    std::size_t inserted = 0;
  };

  // `length` is the text's length before the change.
  void inserting(long at, long count, long length) { note(at, 0, count, length); }
  void deleting(long at, long count, long length) { note(at, count, 0, length); }

  bool any() const { return any_; }
  // How much of the start of the text no change has touched (with any()).
  long unchangedBefore() const { return start_; }

  // The edit that made the text of the last take into this one of `length` bytes, and a fresh
  // start from it; none when the notices do not add up to this text (read it whole then).
  std::optional<Edit> take(long length) {
    const bool fits = !any_ || (expected_ == length && start_ >= 0 && tail_ >= 0 &&
                                start_ + tail_ <= std::min(oldLength_, length));
    Edit edit;
    if (any_ && fits)
      edit = {std::size_t(start_), std::size_t(oldLength_ - start_ - tail_),
              std::size_t(length - start_ - tail_)};
    any_ = false;
    if (!fits) return std::nullopt;
    return edit;
  }

 private:
  void note(long at, long removed, long inserted, long length) {
    const long tail = length - (at + removed);
    if (!any_) {
      any_ = true;
      start_ = at;
      tail_ = tail;
      oldLength_ = length;
      expected_ = length;
    } else {
      start_ = std::min(start_, at);
      tail_ = std::min(tail_, tail);
    }
    expected_ += inserted - removed;
  }

  bool any_ = false;
  long start_ = 0;
  long tail_ = 0;
  long oldLength_ = 0;
  long expected_ = 0;
};

}  // namespace tagwright::documents
