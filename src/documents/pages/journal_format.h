#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "documents/pages/document_file.h"
#include "documents/pages/text_codec.h"
#include "platform/files/error.h"

namespace tagwright::documents {

// A page's recovery journal is a file of records, each checked on its own, written in batches
// that each end with a commit. A batch torn by a crash or a full disk is ignored when read, so
// the journal always gives the text as of its last whole batch.
//
//   file    = magic record*
//   record  = u32 size (of type and payload), u8 type, payload, u32 CRC-32 of type and payload
//
// Numbers are little-endian, 64 bits, sizes 32; a string is a number and so many bytes. The text starts as the
// base the header names, and the records after the header change it:
//   Snapshot: the text is now these bytes;  Insert: at a byte position, these bytes;
//   Remove: at a byte position, so many bytes;  Revert: the text is the base again;
//   Commit: the end of a batch, with the length the text has then.
inline constexpr QByteArrayView kJournalMagic("TWJRNL1\n", 8);

// What the text starts from.
enum class JournalBase : quint8 {
  Empty = 0,  // a page that has never been saved
  File = 1,   // the bytes of the page's file as last read or written, copied beside the journal
  None = 2,   // nothing: the first batch starts with a snapshot
};

// What a journal knows of its page besides the text.
struct JournalPage {
  QString caption;  // "Web Page <n>" or the path of the file
  bool untitled = true;
  TextFormat format;
  // The file as the page last read or wrote it; its digest is that of the base.
  QString path;
  FileStamp stamp;
  QByteArray digest;
  JournalBase base = JournalBase::Empty;
};

// Building records.
class JournalRecords {
 public:
  void header(const JournalPage& page);
  void snapshot(QByteArrayView text);
  void insert(qint64 position, QByteArrayView bytes);
  void remove(qint64 position, qint64 length);
  void revert();
  void commit(qint64 textLength);

  const QByteArray& bytes() const { return bytes_; }
  bool isEmpty() const { return bytes_.isEmpty(); }
  void clear() { bytes_.clear(); }

 private:
  void begin(quint8 type, qsizetype payloadSize);
  void end();
  void number(quint64 value);
  void string(QByteArrayView bytes);

  QByteArray bytes_;
  qsizetype recordStart_ = 0;
};

// The name of the copy of a journal's base: beside it, the journal's name with ".base" for
// ".journal".
QString journalBasePath(const QString& journalPath);

struct RecoveredPage {
  JournalPage page;
  QByteArray utf8;  // the text as of the last whole batch
};

// Rebuilds a page from its journal. The base comes from the copy beside the journal, or from
// the page's file when that still holds the same bytes. Fails when the journal is not one, has
// no whole batch, or its records do not fit the text.
std::optional<platform::Error> readJournal(const QString& path, RecoveredPage* recovered);
// The same from the bytes of a journal, with the base's bytes given (or nothing).
std::optional<platform::Error> rebuildPage(QByteArrayView journal,
                                           const std::optional<QByteArray>& baseBytes,
                                           RecoveredPage* recovered);

// The header of a journal's bytes; nothing when they are not a journal.
std::optional<JournalPage> journalHeader(QByteArrayView journal);

// The CRC-32 (ISO-HDLC) of the bytes.
quint32 crc32(QByteArrayView bytes);

}  // namespace tagwright::documents
