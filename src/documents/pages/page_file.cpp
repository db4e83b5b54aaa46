/*
 * Loading reads the raw bytes, decodes them and fills the page only once nothing can fail any
 * more; saving encodes first and touches the disk only if that worked.
 */
#include "documents/pages/page_file.h"

#include <utility>

namespace tagwright::documents {

std::optional<platform::Error> loadPage(const QString& path, LoadedPage* page) {
  QByteArray bytes;
  FileStamp stamp;
  if (std::optional<platform::Error> error = readFileBytes(path, &bytes, &stamp)) return error;
  // The digest is taken over the stored bytes, byte-order mark included, as in savePage, so
  // records from both can be compared.
  DiskRecord disk{path, stamp, contentDigest(bytes), {}, false};
  DecodedText decoded = decodeText(bytes);
  page->utf8 = std::move(decoded.utf8);
  page->format = std::move(decoded.format);
  page->disk = std::move(disk);
  return std::nullopt;
}

std::optional<platform::Error> savePage(const QString& path, QByteArray utf8,
                                        const TextFormat& format, DiskRecord* written) {
  QByteArray bytes;
  if (std::optional<platform::Error> error = encodeText(utf8, format, &bytes)) return error;
  utf8 = QByteArray();
  FileStamp stamp;
  if (std::optional<platform::Error> error = writeFileSafely(path, bytes, &stamp)) return error;
  *written = DiskRecord{path, stamp, contentDigest(bytes), {}, false};
  return std::nullopt;
}

}  // namespace tagwright::documents
