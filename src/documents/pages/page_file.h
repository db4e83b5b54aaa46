#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include "documents/pages/document_file.h"
#include "documents/pages/text_codec.h"
#include "platform/files/error.h"

namespace tagwright::documents {

// A page file as read: its text, how the text was stored, and the file as it was read.
struct LoadedPage {
  QByteArray utf8;  // the text as UTF-8, NUL bytes included
  TextFormat format;
  DiskRecord disk;
};

// Reads and decodes a page file. On failure the page is left as it was: the error is all there
// is.
std::optional<platform::Error> loadPage(const QString& path, LoadedPage* page);

// Writes the text to the file in the format: the bytes the page was read from, when the text
// is unchanged. A character the format cannot hold is refused before anything is written; any
// other failure leaves the file on disk as it was. On success the record is that of the file as
// written; on failure it is left as it was.
//
// The text is taken by value and let go once encoded, so that a large page is not held twice
// while its bytes go to disk.
std::optional<platform::Error> savePage(const QString& path, QByteArray utf8,
                                        const TextFormat& format, DiskRecord* written);

}  // namespace tagwright::documents
