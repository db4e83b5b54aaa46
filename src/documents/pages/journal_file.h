#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include "documents/pages/document_file.h"
#include "platform/files/error.h"

namespace tagwright::documents {

// One journal on disk, written so that a failure at any point (a crash, a full disk) leaves
// the journal as it was after its last whole write: it first appears whole under its name, then
// grows by appended batches, each of which either goes in whole or is cut off again.
class JournalFile {
 public:
  // The journal "<stem>.journal", its base copy "<stem>.base".
  explicit JournalFile(QString stem);
  ~JournalFile();
  JournalFile(const JournalFile&) = delete;
  JournalFile& operator=(const JournalFile&) = delete;

  const QString& path() const { return path_; }
  bool exists() const { return fd_ >= 0; }
  bool hasBase() const { return hasBase_; }
  // The bytes in the journal now.
  qint64 size() const { return size_; }

  // Copies the page's file as the base, when it is still what the record says (the same stamp
  // before and after the copy). False, with nothing left behind, when it is not or cannot be.
  bool copyBase(const QString& file, const FileStamp& expected);
  // Makes the journal with these first records (the header's among them) or replaces the one
  // there: a new file put in place of the old only once it is whole.
  std::optional<platform::Error> create(const QByteArray& records);
  // Appends a batch. On failure the journal is cut back to what it was.
  std::optional<platform::Error> append(const QByteArray& records);
  // Takes the journal and its base copy off the disk.
  void remove();
  // Lets go of the files without removing them: the process ends and they stay for recovery.
  void release();

  // For tests: the next write stops after this many bytes, as if the process died there,
  // and this journal does nothing more. Negative: no such stop.
  static void setCrashAfterBytesForTest(qint64 bytes);

 private:
  // Writes at an offset, or fails with the error number; "crashes" where the test said.
  int writeAt(int fd, const char* data, qint64 size, qint64 offset);
  void syncLater();

  QString path_;
  QString basePath_;
  int fd_ = -1;
  qint64 size_ = 0;
  bool hasBase_ = false;
  bool dead_ = false;
};

}  // namespace tagwright::documents
