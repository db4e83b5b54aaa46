#include "documents/pages/page_journal.h"

#include <utility>

namespace tagwright::documents {

PageJournal::PageJournal(JournalFolder& folder, TextSource source)
    : folder_(folder), source_(std::move(source)) {}

PageJournal::~PageJournal() {
  if (!file_) return;
  if (folder_.keepingJournals())
    file_->release();
  else
    file_->remove();
}

void PageJournal::inserted(qint64 position, QByteArrayView bytes) {
  if (bytes.size() > kCompactSlack && bytes.size() * 2 >= source_.textLength()) {
    // A page put in whole (a load): the text itself is written, not kept twice meanwhile.
    edits_.clear();
    editBytes_ = 0;
    pendingRevert_ = false;
    needsSnapshot_ = true;
    return;
  }
  editBytes_ += bytes.size();
  if (!edits_.isEmpty()) {
    Edit& last = edits_.back();
    // Typing: each key goes on where the last one ended.
    if (last.removed == 0 && position == last.position + last.inserted.size()) {
      last.inserted.append(bytes.data(), bytes.size());
      return;
    }
  }
  edits_.append(Edit{position, 0, bytes.toByteArray()});
}

void PageJournal::removed(qint64 position, qint64 length) {
  if (length <= 0) return;
  if (!edits_.isEmpty()) {
    Edit& last = edits_.back();
    const qint64 end = position + length;
    if (last.removed == 0 && position >= last.position &&
        end <= last.position + last.inserted.size()) {
      // Back over what was just typed.
      last.inserted.remove(position - last.position, length);
      editBytes_ -= length;
      if (last.inserted.isEmpty()) edits_.removeLast();
      return;
    }
    if (last.removed > 0 && end == last.position) {  // Backspace after Backspace
      last.position = position;
      last.removed += length;
      return;
    }
    if (last.removed > 0 && position == last.position) {  // Delete after Delete
      last.removed += length;
      return;
    }
  }
  edits_.append(Edit{position, length, {}});
  editBytes_ += 16;
}

void PageJournal::savePointReached(const QString& path, const FileStamp& stamp,
                                   const QByteArray& digest) {
  edits_.clear();
  editBytes_ = 0;
  if (path != basePath_ || !(stamp == baseStamp_) || digest != baseDigest_) {
    // A load or a save: the file is the new base, and the old journal is of no more use.
    dropFile();
    pendingRevert_ = needsSnapshot_ = false;
    base_ = path.isEmpty() ? JournalBase::Empty : JournalBase::File;
    basePath_ = path;
    baseStamp_ = stamp;
    baseDigest_ = digest;
    return;
  }
  // Undone back to the base.
  if (base_ == JournalBase::None)
    needsSnapshot_ = true;
  else
    pendingRevert_ = !needsSnapshot_;
}

void PageJournal::restartFromText(const QString& path, const FileStamp& stamp,
                                  const QByteArray& digest) {
  dropFile();
  edits_.clear();
  editBytes_ = 0;
  pendingRevert_ = false;
  needsSnapshot_ = true;
  base_ = JournalBase::None;
  basePath_ = path;
  baseStamp_ = stamp;
  baseDigest_ = digest;
}

void PageJournal::discard() {
  dropFile();
  edits_.clear();
  editBytes_ = 0;
  pendingRevert_ = needsSnapshot_ = false;
}

qint64 PageJournal::pendingBytes() const { return editBytes_; }

void PageJournal::dropFile() {
  if (file_ && !folder_.keepingJournals()) file_->remove();
  file_.reset();
  logBytes_ = 0;
}

std::optional<platform::Error> PageJournal::flush(bool modified, const JournalPage& description) {
  if (!modified) {
    dropFile();
    return std::nullopt;
  }
  if (exists() && !hasPending()) return std::nullopt;
  const qint64 length = source_.textLength();
  const bool fresh = !exists();
  const bool compact = !fresh && logBytes_ + pendingBytes() > length + kCompactSlack;

  JournalRecords records;
  bool snapshot = needsSnapshot_ || compact;
  if (fresh || compact) {
    if (!file_) {
      QString stem;
      if (std::optional<platform::Error> error = folder_.newStem(&stem)) return error;
      file_ = std::make_unique<JournalFile>(stem);
    }
    if (base_ == JournalBase::File && !file_->hasBase() && !file_->copyBase(basePath_, baseStamp_)) {
      // The file is no longer what the page was read from (changed, gone): the text itself
      // has to go in, and stays the base from now on.
      base_ = JournalBase::None;
    }
    if (base_ == JournalBase::None) snapshot = true;
    JournalPage header = description;
    header.path = basePath_;
    header.stamp = baseStamp_;
    header.digest = baseDigest_;
    header.base = base_;
    records.header(header);
  }
  if (snapshot) {
    records.snapshot(source_.text());
  } else {
    if (pendingRevert_) records.revert();
    for (const Edit& edit : edits_) {
      if (edit.removed > 0)
        records.remove(edit.position, edit.removed);
      else
        records.insert(edit.position, edit.inserted);
    }
  }
  records.commit(length);

  std::optional<platform::Error> error;
  if (fresh || compact)
    error = file_->create(QByteArray(kJournalMagic.data(), kJournalMagic.size()) + records.bytes());
  else
    error = file_->append(records.bytes());
  if (error) {
    // Kept for the next try; past the text's size the text itself is cheaper to write then.
    if (pendingBytes() > length + kCompactSlack) {
      edits_.clear();
      editBytes_ = 0;
      needsSnapshot_ = true;
    }
    return error;
  }
  logBytes_ = file_->size();
  edits_.clear();
  editBytes_ = 0;
  pendingRevert_ = needsSnapshot_ = false;
  return std::nullopt;
}

}  // namespace tagwright::documents
