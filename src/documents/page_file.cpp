/*
 * Turns a page file into text and back, and each time records the path, stamp and digest of the
 * bytes on disk. The digest is taken from the raw bytes, not the decoded text. The caller's output
 * is filled in only once everything has succeeded.
 */
#include "documents/page_file.h"

#include <utility>

namespace tagwright::documents {

std::optional<platform::Error> LoadPage(const QString& path, LoadedPage* page) {
  QByteArray bytes;
  FileStamp stamp;
  if (std::optional<platform::Error> error = ReadFileBytes(path, &bytes, &stamp)) return error;
  DiskRecord disk{path, stamp, ContentDigest(bytes), {}, false};
  DecodedText decoded = DecodeText(bytes);
  page->utf8 = std::move(decoded.utf8);
  page->format = std::move(decoded.format);
  page->disk = std::move(disk);
  return std::nullopt;
}

std::optional<platform::Error> SavePage(const QString& path, QByteArray utf8,
                                        const TextFormat& format, DiskRecord* written) {
  QByteArray bytes;
  if (std::optional<platform::Error> error = EncodeText(utf8, format, &bytes)) return error;
  // Drops this function's hold on the text before the write, as only the encoded bytes are needed
  // from here.
  utf8 = QByteArray();
  FileStamp stamp;
  if (std::optional<platform::Error> error = WriteFileSafely(path, bytes, &stamp)) return error;
  *written = DiskRecord{path, stamp, ContentDigest(bytes), {}, false};
  return std::nullopt;
}

}  // namespace tagwright::documents
