#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "platform/files/error.h"

namespace tagwright::documents {

enum class LineEnding { CRLF, LF, CR };

// How a page is stored on disk: found when it is opened, kept for every save, so that a page
// saved without edits gives back its bytes exactly.
struct TextFormat {
  // A converter name (QStringDecoder/QStringEncoder); "UTF-8" is never converted at all.
  QByteArray encoding = QByteArrayLiteral("UTF-8");
  // The byte-order mark the file starts with, written back in front of the text.
  QByteArray bom;
  // The ending the file uses most; new lines typed get it.
  LineEnding lineEnding = LineEnding::LF;

  bool isUtf8() const { return encoding == "UTF-8"; }
  friend bool operator==(const TextFormat&, const TextFormat&) = default;
};

// A new page: UTF-8 without a byte-order mark, LF line endings.
TextFormat newPageFormat();

struct DecodedText {
  QByteArray utf8;  // the text as UTF-8, NUL bytes included
  TextFormat format;
};

// Finds a page's encoding the way browsers do: a byte-order mark wins; else text that is valid
// UTF-8 is UTF-8; else a <meta charset> / http-equiv declaration near the start names it; else
// windows-1252. The choice must give back the very same bytes when encoded again; when it
// cannot (bytes invalid in the declared encoding), the page is read as windows-1252, which
// holds any byte, so that nothing of the file is lost.
DecodedText decodeText(const QByteArray& bytes);

// The bytes to write for the text in the given format. Fails, writing nothing, when a character
// cannot be stored in the format's encoding: the error names the character and where it is.
std::optional<platform::Error> encodeText(const QByteArray& utf8, const TextFormat& format,
                                          QByteArray* out);

// The text of bytes known to be stored in a format (as the format's own save wrote them);
// nothing when they are not.
std::optional<QByteArray> decodeInFormat(QByteArrayView bytes, const TextFormat& format);

// The pieces, for tests.
bool isValidUtf8(QByteArrayView bytes);
// The encoding that an encoding label of a page names in the web's encoding table, as a
// converter name; nothing for a label not in the table, or one that names no readable encoding.
std::optional<QByteArray> encodingForLabel(QByteArrayView label);
// The encoding declared by a <meta> element in the first 1024 bytes, as the HTML parser's
// prescan finds it; nothing when none is declared.
std::optional<QByteArray> prescanMetaCharset(QByteArrayView bytes);
LineEnding dominantLineEnding(QByteArrayView text, LineEnding whenNone);

}  // namespace tagwright::documents
