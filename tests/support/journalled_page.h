#pragma once

#include <optional>
#include <utility>

#include <QByteArray>
#include <QString>

#include "documents/pages/journal_folder.h"
#include "documents/pages/journal_format.h"
#include "documents/pages/page_file.h"
#include "documents/pages/page_journal.h"

namespace tagwright::testing {

// A page as the editor holds it: its text, its file's record, and its journal, fed every edit
// the way the editor reports them.
class JournalledPage {
 public:
  explicit JournalledPage(documents::JournalFolder& folder, QByteArray text = {})
      : text_(std::move(text)),
        journal_(folder, documents::PageJournal::TextSource{
                             [this] { return text_; }, [this] { return qint64(text_.size()); }}) {}

  // Loads a file as the editor does: the text, then the save point at the file's record.
  bool load(const QString& path) {
    documents::LoadedPage loaded;
    if (documents::loadPage(path, &loaded)) return false;
    replace(loaded.utf8);
    format_ = loaded.format;
    record_ = loaded.disk;
    description_.caption = path;
    description_.untitled = false;
    savePoint();
    modified_ = false;
    return true;
  }
  bool save() {
    if (documents::savePage(record_.path, text_, format_, &record_)) return false;
    savePoint();
    modified_ = false;
    return true;
  }
  void savePoint() { journal_.savePointReached(record_.path, record_.stamp, record_.digest); }
  void insert(qint64 at, const QByteArray& bytes) {
    journal_.inserted(at, bytes);
    text_.insert(at, bytes);
    modified_ = true;
  }
  void remove(qint64 at, qint64 length) {
    journal_.removed(at, length);
    text_.remove(at, length);
    modified_ = true;
  }
  void replace(const QByteArray& text) {
    if (!text_.isEmpty()) remove(0, text_.size());
    if (!text.isEmpty()) insert(0, text);
  }
  std::optional<platform::Error> flush() {
    documents::JournalPage description = description_;
    description.format = format_;
    return journal_.flush(modified_, description);
  }

  QByteArray text_;
  documents::TextFormat format_ = documents::newPageFormat();
  documents::DiskRecord record_;
  documents::JournalPage description_{QStringLiteral("Web Page 1"), true, {}, {}, {}, {}, {}};
  bool modified_ = false;
  documents::PageJournal journal_;
};

}  // namespace tagwright::testing
