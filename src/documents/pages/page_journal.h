#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include "documents/pages/journal_file.h"
#include "documents/pages/journal_folder.h"
#include "documents/pages/journal_format.h"

namespace tagwright::documents {

// The recovery journal of one page: the edits made since the text was last what its file
// holds (or empty, for a page never saved), kept in memory as they come and written as a batch
// when flushed. The first write copies the file beside the journal as its base, so a key in a
// large page costs a few bytes of journal and never a rewrite of the page; the journal is
// written whole again only once its log has grown past the text's own size.
class PageJournal {
 public:
  // What the journal asks of the page.
  struct TextSource {
    std::function<QByteArray()> text;      // the whole text, for a snapshot
    std::function<qint64()> textLength;    // its length in bytes
  };

  PageJournal(JournalFolder& folder, TextSource source);
  // Removes the journal, unless the folder keeps journals.
  ~PageJournal();

  // Every change of the text, as it is made.
  void inserted(qint64 position, QByteArrayView bytes);
  void removed(qint64 position, qint64 length);
  // The text is at its save point: what the file in the record holds (a load or a save), or
  // back at it by undo when the record is the one the journal started from.
  void savePointReached(const QString& path, const FileStamp& stamp, const QByteArray& digest);
  // The text was put in whole, from nothing the journal knows: the next write starts with it.
  // The save point is there now, and counts as the file in the record.
  void restartFromText(const QString& path, const FileStamp& stamp, const QByteArray& digest);
  // The page is going without being saved, as the user chose: its journal goes now.
  void discard();

  // Brings the journal on disk up to date: for a modified page, the page as the description
  // says and the edits since the last write; for one that is not, no journal at all. On failure
  // nothing of what is pending is lost; a later flush writes it.
  std::optional<platform::Error> flush(bool modified, const JournalPage& description);
  bool hasPending() const { return !edits_.isEmpty() || pendingRevert_ || needsSnapshot_; }
  bool exists() const { return file_ && file_->exists(); }
  QString path() const { return file_ ? file_->path() : QString(); }

  // Past this many bytes of log beyond the text's size the journal is written whole again.
  static constexpr qint64 kCompactSlack = 1 << 20;

 private:
  struct Edit {
    qint64 position;
    qint64 removed;      // bytes taken out, or
    QByteArray inserted;  // bytes put in
  };
  void dropFile();
  qint64 pendingBytes() const;

  JournalFolder& folder_;
  TextSource source_;
  std::unique_ptr<JournalFile> file_;
  QList<Edit> edits_;
  qint64 editBytes_ = 0;
  bool pendingRevert_ = false;
  bool needsSnapshot_ = false;
  // What the text is at its save point, and so what a Revert gives.
  JournalBase base_ = JournalBase::Empty;
  QString basePath_;
  FileStamp baseStamp_;
  QByteArray baseDigest_;
  qint64 logBytes_ = 0;
};

}  // namespace tagwright::documents
