/*
 * Writes a page's journal as checksummed records and rebuilds the page's text from them.
 * JournalRecords appends records to a byte buffer, the header first and then batches that each end
 * in a commit; it does not write the magic that must stand before the header. Reading goes the
 * other way: readJournal loads the file, looks at the header to see whether base bytes are needed,
 * and hands both to rebuildPage. That finds the last commit and replays the records up to it on a
 * GapText.
 */
#include "documents/pages/journal_format.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include <QStringEncoder>
#include <QtEndian>

#include "documents/pages/document_file.h"
#include "platform/files/file_io.h"

namespace tagwright::documents {
namespace {

// These values are stored in journals, so changing one would make existing journals read wrongly.
enum RecordType : quint8 {
  kHeader = 1,
  kSnapshot = 2,
  kInsert = 3,
  kRemove = 4,
  kRevert = 5,
  kCommit = 6,
};

// type, size and checksum around each payload
constexpr qsizetype kFraming = 4 + 1 + 4;
// No record is larger than the largest page and a little.
constexpr quint64 kMaxRecord = quint64(kMaxPageBytes) * 2 + 4096;

// Each entry is the remainder of one byte after eight shifts, low bit first. For 128, seven shifts
// leave 1 and the eighth gives 0xEDB88320.
constexpr std::array<quint32, 256> makeCrcTable() {
  std::array<quint32, 256> table{};
  for (quint32 n = 0; n < 256; ++n) {
    quint32 c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<quint32, 256> kCrcTable = makeCrcTable();

// Damage in a journal's content is reported as EILSEQ, with the reason in the message.
platform::Error unreadableError(const QString& why) {
  return platform::Error{EILSEQ, QStringLiteral("The journal cannot be read: %1.").arg(why)};
}

// Reads the fields of one payload; any read past its end marks it bad.
class Fields {
 public:
  explicit Fields(QByteArrayView payload) : data_(payload) {}
  // Bytes left over count as damage too, so this is asked only after the last field is read.
  bool ok() const { return ok_ && at_ == data_.size(); }
  // After a failed read every later number is 0 and every string empty, so callers can read all
  // fields in a row and check ok() once.
  quint64 number() {
    if (!take(8)) return 0;
    return qFromLittleEndian<quint64>(data_.data() + at_ - 8);
  }
  quint8 byte() {
    if (!take(1)) return 0;
    return quint8(data_[at_ - 1]);
  }
  QByteArrayView string() {
    const quint64 size = number();
    // Compared unsigned and before the cast, since a damaged size could turn negative as a
    // qsizetype.
    if (size > quint64(data_.size() - at_) || !take(qsizetype(size))) {
      ok_ = false;
      return {};
    }
    return data_.sliced(at_ - qsizetype(size), qsizetype(size));
  }
  QByteArrayView rest() {
    const QByteArrayView r = data_.sliced(at_);
    at_ = data_.size();
    return r;
  }

 private:
  bool take(qsizetype n) {
    if (!ok_ || data_.size() - at_ < n) return ok_ = false;
    at_ += n;
    return true;
  }
  QByteArrayView data_;
  qsizetype at_ = 0;
  bool ok_ = true;
};

// The text being rebuilt: a gap buffer, so that a long log of edits close to each other in a
// large page costs what the edits move, not the page's size each time.
class GapText {
 public:
  // The text is what lies before gapStart_ and from gapEnd_ on; here the gap is empty and at the
  // end.
  void assign(QByteArrayView text) {
    buffer_.assign(text.begin(), text.end());
    gapStart_ = gapEnd_ = buffer_.size();
  }
  qint64 size() const { return qint64(buffer_.size() - (gapEnd_ - gapStart_)); }
  bool insert(qint64 position, QByteArrayView bytes) {
    if (position < 0 || position > size()) return false;
    if (bytes.isEmpty()) return true;  // nothing to copy, and perhaps no buffer to copy into
    moveGap(size_t(position));
    if (gapEnd_ - gapStart_ < size_t(bytes.size())) grow(size_t(bytes.size()));
    std::memcpy(buffer_.data() + gapStart_, bytes.data(), size_t(bytes.size()));
    gapStart_ += size_t(bytes.size());
    return true;
  }
  bool remove(qint64 position, qint64 length) {
    // Subtracted, not added: a position and length near the top of the range would overflow.
    if (position < 0 || length < 0 || position > size() || length > size() - position) return false;
    // Nothing is erased, the gap just swallows the bytes: removing 2 at position 2 of "abcdef"
    // puts the gap after "ab" and moves its end past "cd".
    moveGap(size_t(position));
    gapEnd_ += size_t(length);
    return true;
  }
  QByteArray text() const {
    QByteArray out;
    out.reserve(qsizetype(size()));
    out.append(buffer_.data(), qsizetype(gapStart_));
    out.append(buffer_.data() + gapEnd_, qsizetype(buffer_.size() - gapEnd_));
    return out;
  }

 private:
  // Carries the bytes between the gap and the position to the gap's other side. With the gap at 3
  // to 5 and position 1, bytes 1 and 2 move to 3 and 4 and the gap becomes 1 to 3. The ranges may
  // overlap, hence memmove.
  void moveGap(size_t position) {
    char* data = buffer_.data();
    if (position < gapStart_) {
      const size_t n = gapStart_ - position;
      std::memmove(data + gapEnd_ - n, data + position, n);
      gapStart_ -= n;
      gapEnd_ -= n;
    } else if (position > gapStart_) {
      const size_t n = position - gapStart_;
      std::memmove(data + gapStart_, data + gapEnd_, n);
      gapStart_ += n;
      gapEnd_ += n;
    }
  }
  void grow(size_t needed) {
    const size_t tail = buffer_.size() - gapEnd_;
    // Growing by at least half keeps repeated inserts from copying the buffer each time: 1000
    // bytes that need 10 more grow by 4596.
    const size_t extra = std::max(needed, buffer_.size() / 2 + 4096);
    buffer_.resize(buffer_.size() + extra);
    // The tail has to end where the buffer ends, so it moves up by what was added and the gap
    // widens by as much.
    std::memmove(buffer_.data() + gapEnd_ + extra, buffer_.data() + gapEnd_, tail);
    gapEnd_ += extra;
  }
  std::vector<char> buffer_;
  size_t gapStart_ = 0;
  size_t gapEnd_ = 0;
};

// The payload is a view into the journal's bytes, which must outlive the record.
struct Record {
  quint8 type;
  QByteArrayView payload;
};

// The next whole record at an offset; nothing when the rest is short or its checksum is wrong.
std::optional<Record> nextRecord(QByteArrayView journal, qsizetype& at) {
  if (journal.size() - at < kFraming) return std::nullopt;
  const quint64 size = qFromLittleEndian<quint32>(journal.data() + at);
  if (size < 1 || size > kMaxRecord || quint64(journal.size() - at) < size + 8) return std::nullopt;
  const QByteArrayView body = journal.sliced(at + 4, qsizetype(size));
  const quint32 sum = qFromLittleEndian<quint32>(journal.data() + at + 4 + qsizetype(size));
  if (crc32(body) != sum) return std::nullopt;
  at += 8 + qsizetype(size);
  return Record{quint8(body[0]), body.sliced(1)};
}

// Fields carry no names, so their order must match JournalRecords::header exactly. On failure the
// page may be partly filled, and the callers drop it.
bool parseHeader(QByteArrayView payload, JournalPage* page) {
  Fields f(payload);
  page->untitled = f.byte() != 0;
  page->caption = QString::fromUtf8(f.string());
  page->format.encoding = f.string().toByteArray();
  page->format.bom = f.string().toByteArray();
  const quint8 ending = f.byte();
  // An unknown code becomes LF for the moment; the check at the end refuses it.
  page->format.lineEnding = ending == 0 ? LineEnding::CRLF : ending == 2 ? LineEnding::CR : LineEnding::LF;
  page->path = QString::fromUtf8(f.string());
  page->stamp.exists = f.byte() != 0;
  page->stamp.size = qint64(f.number());
  page->stamp.modifiedNs = qint64(f.number());
  page->stamp.device = f.number();
  page->stamp.inode = f.number();
  page->digest = f.string().toByteArray();
  const quint8 base = f.byte();
  page->base = base == 1 ? JournalBase::File : base == 2 ? JournalBase::None : JournalBase::Empty;
  // A page in an encoding the program cannot write could be neither saved nor shown as it was.
  const bool writable =
      page->format.isUtf8() || QStringEncoder(page->format.encoding.constData()).isValid();
  return f.ok() && ending <= 2 && base <= 2 && writable;
}

}  // namespace

// The register starts with all bits set and is inverted at the end, so no bytes give 0.
quint32 crc32(QByteArrayView bytes) {
  quint32 c = 0xFFFFFFFFu;
  for (char b : bytes) c = kCrcTable[(c ^ quint8(b)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Leaves four zero bytes for the size, which end() fills in. Only one record can be open at a
// time, as recordStart_ remembers a single offset; an offset stays right when the buffer is
// reallocated.
void JournalRecords::begin(quint8 type, qsizetype payloadSize) {
  recordStart_ = bytes_.size();
  bytes_.reserve(bytes_.size() + payloadSize + kFraming);
  bytes_.append(4, '\0');
  bytes_.append(char(type));
}

void JournalRecords::end() {
  // Counts the type and payload: a revert has no payload, so its size is 1 and the whole record 9
  // bytes.
  const qsizetype size = bytes_.size() - recordStart_ - 4;
  qToLittleEndian<quint32>(quint32(size), bytes_.data() + recordStart_);
  const quint32 sum = crc32(QByteArrayView(bytes_).sliced(recordStart_ + 4, size));
  char tail[4];
  qToLittleEndian<quint32>(sum, tail);
  bytes_.append(tail, 4);
}

void JournalRecords::number(quint64 value) {
  char b[8];
  qToLittleEndian<quint64>(value, b);
  bytes_.append(b, 8);
}

void JournalRecords::string(QByteArrayView bytes) {
  number(quint64(bytes.size()));
  bytes_.append(bytes.data(), bytes.size());
}

void JournalRecords::header(const JournalPage& page) {
  begin(kHeader, 256);
  bytes_.append(char(page.untitled ? 1 : 0));
  string(page.caption.toUtf8());
  string(page.format.encoding);
  string(page.format.bom);
  // The codes parseHeader expects: 0 for CRLF, 1 for LF, 2 for CR.
  bytes_.append(char(page.format.lineEnding == LineEnding::CRLF ? 0
                     : page.format.lineEnding == LineEnding::CR ? 2
                                                                 : 1));
  string(page.path.toUtf8());
  bytes_.append(char(page.stamp.exists ? 1 : 0));
  number(quint64(page.stamp.size));
  number(quint64(page.stamp.modifiedNs));
  number(page.stamp.device);
  number(page.stamp.inode);
  string(page.digest);
  bytes_.append(char(static_cast<quint8>(page.base)));
  end();
}

void JournalRecords::snapshot(QByteArrayView text) {
  begin(kSnapshot, text.size());
  bytes_.append(text.data(), text.size());
  end();
}

// The byte count is not stored, since the text runs to the record's end: 3 bytes make a payload of
// 11 and a size of 12.
void JournalRecords::insert(qint64 position, QByteArrayView bytes) {
  begin(kInsert, 8 + bytes.size());
  number(quint64(position));
  bytes_.append(bytes.data(), bytes.size());
  end();
}

void JournalRecords::remove(qint64 position, qint64 length) {
  begin(kRemove, 16);
  number(quint64(position));
  number(quint64(length));
  end();
}

void JournalRecords::revert() {
  begin(kRevert, 0);
  end();
}

// The length is in bytes of UTF-8; replay compares it with the text it has built, which catches
// edits that went astray.
void JournalRecords::commit(qint64 textLength) {
  begin(kCommit, 8);
  number(quint64(textLength));
  end();
}

QString journalBasePath(const QString& journalPath) {
  QString base = journalPath;
  // Cuts the 8 characters of the suffix, so 3.journal gives 3.base; another name just gets ".base"
  // added.
  if (base.endsWith(QStringLiteral(".journal"))) base.chop(8);
  return base + QStringLiteral(".base");
}

// The caller's result is written only on success.
std::optional<platform::Error> rebuildPage(QByteArrayView journal,
                                           const std::optional<QByteArray>& baseBytes,
                                           RecoveredPage* recovered) {
  if (!journal.startsWith(kJournalMagic)) return unreadableError(QStringLiteral("it is not a journal"));
  qsizetype at = kJournalMagic.size();
  std::optional<Record> first = nextRecord(journal, at);
  RecoveredPage page;
  if (!first || first->type != kHeader || !parseHeader(first->payload, &page.page))
    return unreadableError(QStringLiteral("its header is damaged"));

  // The base as text, when there is one to be had.
  std::optional<QByteArray> base;
  switch (page.page.base) {
    case JournalBase::Empty: base = QByteArray(); break;
    case JournalBase::File:
      // Edits are byte positions in one exact base, so other bytes are refused. The base is then
      // unknown, yet a snapshot can still supply the text.
      if (baseBytes && contentDigest(*baseBytes) == page.page.digest)
        base = decodeInFormat(*baseBytes, page.page.format);
      break;
    case JournalBase::None: break;
  }

  // Only whole batches count: the records after the last commit are a batch a crash tore.
  qsizetype lastCommitEnd = -1;
  // Walks on a copy of the offset, which nextRecord leaves just past each record, and stops at the
  // first damaged one. Commits beyond that point are not seen.
  for (qsizetype scan = at; std::optional<Record> record = nextRecord(journal, scan);)
    if (record->type == kCommit) lastCommitEnd = scan;
  if (lastCommitEnd < 0) return unreadableError(QStringLiteral("it holds no complete edit"));

  GapText text;
  bool known = base.has_value();
  if (known) text.assign(*base);
  while (at < lastCommitEnd) {
    // The walk above has already read each record up to lastCommitEnd, so there is one here.
    const std::optional<Record> record = nextRecord(journal, at);
    Fields f(record->payload);
    bool fits = true;
    switch (record->type) {
      case kSnapshot:
        text.assign(f.rest());
        known = true;
        break;
      case kInsert: {
        const qint64 position = qint64(f.number());
        const QByteArrayView bytes = f.rest();
        // The rest is taken before ok() is asked, because ok() wants the whole payload used up.
        fits = known && f.ok() && text.insert(position, bytes);
        break;
      }
      case kRemove: {
        const qint64 position = qint64(f.number());
        const qint64 length = qint64(f.number());
        fits = known && f.ok() && text.remove(position, length);
        break;
      }
      case kRevert:
        // Without a base the revert itself passes, but the next edit or commit fails unless a
        // snapshot comes first.
        known = base.has_value();
        if (known) text.assign(*base);
        break;
      case kCommit: {
        const qint64 length = qint64(f.number());
        fits = known && f.ok() && length == text.size();
        break;
      }
      default: fits = false;
    }
    if (!fits) {
      if (!known) return unreadableError(QStringLiteral("the copy of the saved page is missing"));
      return unreadableError(QStringLiteral("its edits do not fit the text"));
    }
  }
  page.utf8 = text.text();
  *recovered = std::move(page);
  return std::nullopt;
}

// Reads just the first record, so it says nothing about whether the edits are whole.
std::optional<JournalPage> journalHeader(QByteArrayView journal) {
  if (!journal.startsWith(kJournalMagic)) return std::nullopt;
  qsizetype at = kJournalMagic.size();
  const std::optional<Record> first = nextRecord(journal, at);
  JournalPage page;
  if (!first || first->type != kHeader || !parseHeader(first->payload, &page)) return std::nullopt;
  return page;
}

std::optional<platform::Error> readJournal(const QString& path, RecoveredPage* recovered) {
  QByteArray journal;
  if (std::optional<platform::Error> error =
          platform::readWholeFile(path, kMaxRecord * 4, &journal))
    return error;
  std::optional<QByteArray> base;
  if (const std::optional<JournalPage> page = journalHeader(journal);
      page && page->base == JournalBase::File) {
    // The copy beside the journal, else the page's file if it still holds the same bytes.
    for (const QString& source : {journalBasePath(path), page->path}) {
      QByteArray bytes;
      if (source.isEmpty() || platform::readWholeFile(source, kMaxPageBytes, &bytes)) continue;
      // A file changed since the journal began is passed over here. If neither source matches,
      // rebuildPage gets no base and needs a snapshot.
      if (contentDigest(bytes) != page->digest) continue;
      base = std::move(bytes);
      break;
    }
  }
  return rebuildPage(journal, base, recovered);
}

}  // namespace tagwright::documents
