#pragma once

#include <QByteArrayView>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include "documents/pages/journal_folder.h"
#include "documents/pages/journal_format.h"

namespace tagwright::testing {

// Every journal in the state folder, of every instance's folder.
inline QStringList journalFiles() {
  QStringList found;
  const QString root = documents::JournalFolder::standardRoot();
  for (const QString& folder : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    for (const QString& name : QDir(root + '/' + folder).entryList({QStringLiteral("*.journal")}))
      found << root + '/' + folder + '/' + name;
  return found;
}

// The bytes with the checksum of each record they frame made right, so that a fuzzer's changes
// reach what the records say and not only the checksums that refuse them.
inline QByteArray withChecksumsMended(QByteArrayView bytes) {
  QByteArray mended = bytes.toByteArray();
  qsizetype at = documents::kJournalMagic.size();
  while (at + 4 <= mended.size()) {
    const quint32 size = qFromLittleEndian<quint32>(mended.constData() + at);
    if (size == 0 || size > quint32(mended.size() - at - 4) || mended.size() - at - 4 - qsizetype(size) < 4)
      break;
    const quint32 sum = documents::crc32(QByteArrayView(mended).sliced(at + 4, size));
    qToLittleEndian<quint32>(sum, mended.data() + at + 4 + size);
    at += 8 + qsizetype(size);
  }
  return mended;
}

// What must hold for any bytes taken for a journal: the reader refuses them or gives a text,
// never a crash; a text it gives comes back whole from a journal of its own. Empty when it
// holds, else what went wrong.
inline QString checkJournal(QByteArrayView bytes) {
  documents::journalHeader(bytes);
  documents::RecoveredPage page;
  if (documents::rebuildPage(bytes, std::nullopt, &page)) return {};
  documents::JournalRecords records;
  documents::JournalPage header = page.page;
  header.base = documents::JournalBase::Empty;
  records.header(header);
  records.snapshot(page.utf8);
  records.commit(page.utf8.size());
  const QByteArray again =
      QByteArray(documents::kJournalMagic.data(), documents::kJournalMagic.size()) + records.bytes();
  documents::RecoveredPage back;
  if (documents::rebuildPage(again, std::nullopt, &back))
    return QStringLiteral("its text, journalled again, is refused");
  if (back.utf8 != page.utf8) return QStringLiteral("its text, journalled again, differs");
  return {};
}

// The same for the bytes as they are and with their checksums mended. Shared by the fuzz target
// and the suite's replay of its finds.
inline QString checkJournalBytes(QByteArrayView bytes) {
  const QString wrong = checkJournal(bytes);
  return wrong.isEmpty() ? checkJournal(withChecksumsMended(bytes)) : wrong;
}

}  // namespace tagwright::testing
