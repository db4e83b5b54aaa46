/*
 * Turns the bytes of a page into UTF-8 text plus the format needed to write them back, and does
 * the reverse. Decoding tries a byte-order mark, then plain UTF-8, then the encoding a meta tag
 * declares, then windows-1252, and lastly ISO-8859-1. An attempt before the last counts only if
 * its text gives back the same bytes, so an unedited page can be saved unchanged. Encoding to
 * anything but UTF-8 makes the round trip the other way and refuses, with line and column, a
 * character that would be lost.
 */
#include "documents/pages/text_codec.h"

#include <cerrno>

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>

namespace tagwright::documents {
namespace {

// UTF-8 to text keeping a leading U+FEFF: it is a character of the text here, which
// QString::fromUtf8 would drop.
QString fromUtf8Exactly(const QByteArray& utf8) {
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
  return decoder.decode(utf8);
}

constexpr QByteArrayView kUtf8Bom("\xEF\xBB\xBF", 3);
constexpr QByteArrayView kUtf16BeBom("\xFE\xFF", 2);
constexpr QByteArrayView kUtf16LeBom("\xFF\xFE", 2);
constexpr const char* kWindows1252 = "windows-1252";
// The prescan sees no byte past this; an attribute cut off by the limit is dropped, not used in
// part.
constexpr qsizetype kPrescanLength = 1024;

// The labels of the web's encoding table and the converter names they stand for. A label not
// in it names no encoding, as in a browser: the converter library knows many more (EBCDIC,
// UTF-7, SCSU), whose bytes are not those of ASCII, so markup would not survive them.
struct LabelEntry {
  // Has to be lower case: encodingForLabel lower-cases what it is given and then compares exactly,
  // so an entry with a capital would never match.
  const char* label;
  const char* encoding;  // nullptr: a label that names no readable encoding
};

constexpr LabelEntry kLabels[] = {
    // A page that claims a UTF-16 encoding without a byte-order mark is read as UTF-8.
    {"unicode-1-1-utf-8", "UTF-8"}, {"unicode11utf8", "UTF-8"}, {"unicode20utf8", "UTF-8"},
    {"utf-8", "UTF-8"}, {"utf8", "UTF-8"}, {"x-unicode20utf8", "UTF-8"},
    {"csunicode", "UTF-8"}, {"iso-10646-ucs-2", "UTF-8"}, {"ucs-2", "UTF-8"},
    {"unicode", "UTF-8"}, {"unicodefeff", "UTF-8"}, {"unicodefffe", "UTF-8"},
    {"utf-16", "UTF-8"}, {"utf-16le", "UTF-8"}, {"utf-16be", "UTF-8"},
    // Latin-1 and ASCII labels mean windows-1252, as do user-defined bytes.
    {"ansi_x3.4-1968", kWindows1252}, {"ascii", kWindows1252}, {"cp1252", kWindows1252},
    {"cp819", kWindows1252}, {"csisolatin1", kWindows1252}, {"ibm819", kWindows1252},
    {"iso-8859-1", kWindows1252}, {"iso-ir-100", kWindows1252}, {"iso8859-1", kWindows1252},
    {"iso88591", kWindows1252}, {"iso_8859-1", kWindows1252}, {"iso_8859-1:1987", kWindows1252},
    {"l1", kWindows1252}, {"latin1", kWindows1252}, {"us-ascii", kWindows1252},
    {"windows-1252", kWindows1252}, {"x-cp1252", kWindows1252}, {"x-user-defined", kWindows1252},
    // Latin-5 labels mean windows-1254; Thai labels windows-874.
    {"cp1254", "windows-1254"}, {"csisolatin5", "windows-1254"}, {"iso-8859-9", "windows-1254"},
    {"iso-ir-148", "windows-1254"}, {"iso8859-9", "windows-1254"}, {"iso88599", "windows-1254"},
    {"iso_8859-9", "windows-1254"}, {"iso_8859-9:1989", "windows-1254"}, {"l5", "windows-1254"},
    {"latin5", "windows-1254"}, {"windows-1254", "windows-1254"}, {"x-cp1254", "windows-1254"},
    {"dos-874", "windows-874"}, {"iso-8859-11", "windows-874"}, {"iso8859-11", "windows-874"},
    {"iso885911", "windows-874"}, {"tis-620", "windows-874"}, {"windows-874", "windows-874"},
    {"csiso88598i", "ISO-8859-8"}, {"iso-8859-8-i", "ISO-8859-8"}, {"logical", "ISO-8859-8"},
    // The Chinese, Korean and Japanese families are their Windows supersets.
    {"chinese", "GBK"}, {"csgb2312", "GBK"}, {"csiso58gb231280", "GBK"}, {"gb2312", "GBK"},
    {"gb_2312", "GBK"}, {"gb_2312-80", "GBK"}, {"gbk", "GBK"}, {"iso-ir-58", "GBK"},
    {"x-gbk", "GBK"}, {"gb18030", "GB18030"},
    {"big5", "Big5-HKSCS"}, {"big5-hkscs", "Big5-HKSCS"}, {"cn-big5", "Big5-HKSCS"},
    {"csbig5", "Big5-HKSCS"}, {"x-x-big5", "Big5-HKSCS"},
    {"cseuckr", "windows-949"}, {"csksc56011987", "windows-949"}, {"euc-kr", "windows-949"},
    {"iso-ir-149", "windows-949"}, {"korean", "windows-949"}, {"ks_c_5601-1987", "windows-949"},
    {"ks_c_5601-1989", "windows-949"}, {"ksc5601", "windows-949"}, {"ksc_5601", "windows-949"},
    {"windows-949", "windows-949"},
    {"csshiftjis", "Shift_JIS"}, {"ms932", "Shift_JIS"}, {"ms_kanji", "Shift_JIS"},
    {"shift-jis", "Shift_JIS"}, {"shift_jis", "Shift_JIS"}, {"sjis", "Shift_JIS"},
    {"windows-31j", "Shift_JIS"}, {"x-sjis", "Shift_JIS"},
    {"koi8-ru", "KOI8-U"}, {"koi8-u", "KOI8-U"},
    {"csmacintosh", "macintosh"}, {"mac", "macintosh"}, {"macintosh", "macintosh"},
    {"x-mac-roman", "macintosh"}, {"x-mac-cyrillic", "x-mac-cyrillic"},
    {"x-mac-ukrainian", "x-mac-cyrillic"},
    // The rest of the table, where the converter's name is the web's.
    {"866", "IBM866"}, {"cp866", "IBM866"}, {"csibm866", "IBM866"}, {"ibm866", "IBM866"},
    {"csisolatin2", "ISO-8859-2"}, {"iso-8859-2", "ISO-8859-2"}, {"iso-ir-101", "ISO-8859-2"},
    {"iso8859-2", "ISO-8859-2"}, {"iso88592", "ISO-8859-2"}, {"iso_8859-2", "ISO-8859-2"},
    {"iso_8859-2:1987", "ISO-8859-2"}, {"l2", "ISO-8859-2"}, {"latin2", "ISO-8859-2"},
    {"csisolatin3", "ISO-8859-3"}, {"iso-8859-3", "ISO-8859-3"}, {"iso-ir-109", "ISO-8859-3"},
    {"iso8859-3", "ISO-8859-3"}, {"iso88593", "ISO-8859-3"}, {"iso_8859-3", "ISO-8859-3"},
    {"iso_8859-3:1988", "ISO-8859-3"}, {"l3", "ISO-8859-3"}, {"latin3", "ISO-8859-3"},
    {"csisolatin4", "ISO-8859-4"}, {"iso-8859-4", "ISO-8859-4"}, {"iso-ir-110", "ISO-8859-4"},
    {"iso8859-4", "ISO-8859-4"}, {"iso88594", "ISO-8859-4"}, {"iso_8859-4", "ISO-8859-4"},
    {"iso_8859-4:1988", "ISO-8859-4"}, {"l4", "ISO-8859-4"}, {"latin4", "ISO-8859-4"},
    {"csisolatincyrillic", "ISO-8859-5"}, {"cyrillic", "ISO-8859-5"},
    {"iso-8859-5", "ISO-8859-5"}, {"iso-ir-144", "ISO-8859-5"}, {"iso8859-5", "ISO-8859-5"},
    {"iso88595", "ISO-8859-5"}, {"iso_8859-5", "ISO-8859-5"}, {"iso_8859-5:1988", "ISO-8859-5"},
    {"arabic", "ISO-8859-6"}, {"asmo-708", "ISO-8859-6"}, {"csiso88596e", "ISO-8859-6"},
    {"csiso88596i", "ISO-8859-6"}, {"csisolatinarabic", "ISO-8859-6"},
    {"ecma-114", "ISO-8859-6"}, {"iso-8859-6", "ISO-8859-6"}, {"iso-8859-6-e", "ISO-8859-6"},
    {"iso-8859-6-i", "ISO-8859-6"}, {"iso-ir-127", "ISO-8859-6"}, {"iso8859-6", "ISO-8859-6"},
    {"iso88596", "ISO-8859-6"}, {"iso_8859-6", "ISO-8859-6"}, {"iso_8859-6:1987", "ISO-8859-6"},
    {"csisolatingreek", "ISO-8859-7"}, {"ecma-118", "ISO-8859-7"}, {"elot_928", "ISO-8859-7"},
    {"greek", "ISO-8859-7"}, {"greek8", "ISO-8859-7"}, {"iso-8859-7", "ISO-8859-7"},
    {"iso-ir-126", "ISO-8859-7"}, {"iso8859-7", "ISO-8859-7"}, {"iso88597", "ISO-8859-7"},
    {"iso_8859-7", "ISO-8859-7"}, {"iso_8859-7:1987", "ISO-8859-7"},
    {"sun_eu_greek", "ISO-8859-7"},
    {"csiso88598e", "ISO-8859-8"}, {"csisolatinhebrew", "ISO-8859-8"}, {"hebrew", "ISO-8859-8"},
    {"iso-8859-8", "ISO-8859-8"}, {"iso-8859-8-e", "ISO-8859-8"}, {"iso-ir-138", "ISO-8859-8"},
    {"iso8859-8", "ISO-8859-8"}, {"iso88598", "ISO-8859-8"}, {"iso_8859-8", "ISO-8859-8"},
    {"iso_8859-8:1988", "ISO-8859-8"}, {"visual", "ISO-8859-8"},
    {"csisolatin6", "ISO-8859-10"}, {"iso-8859-10", "ISO-8859-10"},
    {"iso-ir-157", "ISO-8859-10"}, {"iso8859-10", "ISO-8859-10"}, {"iso885910", "ISO-8859-10"},
    {"l6", "ISO-8859-10"}, {"latin6", "ISO-8859-10"},
    {"iso-8859-13", "ISO-8859-13"}, {"iso8859-13", "ISO-8859-13"}, {"iso885913", "ISO-8859-13"},
    {"iso-8859-14", "ISO-8859-14"}, {"iso8859-14", "ISO-8859-14"}, {"iso885914", "ISO-8859-14"},
    {"csisolatin9", "ISO-8859-15"}, {"iso-8859-15", "ISO-8859-15"},
    {"iso8859-15", "ISO-8859-15"}, {"iso885915", "ISO-8859-15"}, {"iso_8859-15", "ISO-8859-15"},
    {"l9", "ISO-8859-15"}, {"iso-8859-16", "ISO-8859-16"},
    {"cskoi8r", "KOI8-R"}, {"koi", "KOI8-R"}, {"koi8", "KOI8-R"}, {"koi8-r", "KOI8-R"},
    {"koi8_r", "KOI8-R"},
    {"cp1250", "windows-1250"}, {"windows-1250", "windows-1250"}, {"x-cp1250", "windows-1250"},
    {"cp1251", "windows-1251"}, {"windows-1251", "windows-1251"}, {"x-cp1251", "windows-1251"},
    {"cp1253", "windows-1253"}, {"windows-1253", "windows-1253"}, {"x-cp1253", "windows-1253"},
    {"cp1255", "windows-1255"}, {"windows-1255", "windows-1255"}, {"x-cp1255", "windows-1255"},
    {"cp1256", "windows-1256"}, {"windows-1256", "windows-1256"}, {"x-cp1256", "windows-1256"},
    {"cp1257", "windows-1257"}, {"windows-1257", "windows-1257"}, {"x-cp1257", "windows-1257"},
    {"cp1258", "windows-1258"}, {"windows-1258", "windows-1258"}, {"x-cp1258", "windows-1258"},
    {"cseucpkdfmtjapanese", "EUC-JP"}, {"euc-jp", "EUC-JP"}, {"x-euc-jp", "EUC-JP"},
    {"csiso2022jp", "ISO-2022-JP"}, {"iso-2022-jp", "ISO-2022-JP"},
    // Encodings that browsers refuse to decode.
    {"csiso2022kr", nullptr}, {"hz-gb-2312", nullptr}, {"iso-2022-cn", nullptr},
    {"iso-2022-cn-ext", nullptr}, {"iso-2022-kr", nullptr}, {"replacement", nullptr},
};

// The set HTML uses: form feed counts, vertical tab does not.
bool isAsciiWhitespace(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// Leaves bytes from 0x80 up alone and does not depend on the locale, so it can run over text whose
// encoding is not yet known.
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The word must be given in lower case, as only the bytes are folded.
bool startsWithCaseless(QByteArrayView bytes, qsizetype at, QByteArrayView word) {
  if (at + word.size() > bytes.size()) return false;
  for (qsizetype i = 0; i < word.size(); ++i)
    if (asciiLower(bytes[at + i]) != word[i]) return false;
  return true;
}

// Decodes bytes in an encoding and makes sure the text encodes back to exactly those bytes.
std::optional<QByteArray> decodeExactly(QByteArrayView bytes, const QByteArray& encoding) {
  // The result is UTF-8 as well, so valid input is its own decoding and needs no round trip.
  if (encoding == "UTF-8") {
    if (!isValidUtf8(bytes)) return std::nullopt;
    return bytes.toByteArray();
  }
  // Any further byte-order mark is a character of the text.
  QStringDecoder decoder(encoding.constData(), QStringConverter::Flag::ConvertInitialBom);
  // The converter library may not offer every name in the table; the caller then goes on to its
  // next choice.
  if (!decoder.isValid()) return std::nullopt;
  const QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  QByteArray utf8 = text.toUtf8();
  QStringEncoder encoder(encoding.constData());
  // Encoding starts from the UTF-8, not from the decoded string, because the UTF-8 is what the
  // page keeps and what a save starts from. A loss in that step shows up here too, such as a lone
  // UTF-16 surrogate, which UTF-8 cannot hold.
  const QByteArray back = encoder.encode(fromUtf8Exactly(utf8));
  if (encoder.hasError() || back != bytes) return std::nullopt;
  return utf8;
}

// Where a character that did not survive the round trip sits: line and column, one-based.
platform::Error unencodable(const QString& text, qsizetype index, const QByteArray& encoding) {
  // The index must lie inside the text, which therefore cannot be empty; it counts UTF-16 units.
  qsizetype line = 1;
  qsizetype lineStart = 0;
  for (qsizetype i = 0; i < index; ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char('\n') || (c == QLatin1Char('\r') &&
                                   (i + 1 >= text.size() || text[i + 1] != QLatin1Char('\n')))) {
      ++line;
      lineStart = i + 1;
    }
  }
  char32_t codePoint = text[index].unicode();
  qsizetype width = 1;
  // A character outside the basic plane takes two units; both are needed to show it and to work
  // out its code point.
  if (text[index].isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate()) {
    codePoint = QChar::surrogateToUcs4(text[index], text[index + 1]);
    width = 2;
  }
  // Counted in code points, not UTF-16 units: after a single emoji, which takes two units, the
  // next character is in column 2.
  const qsizetype column = QStringView(text).mid(lineStart, index - lineStart).toUcs4().size() + 1;
  // The code point is padded to at least four hex digits: 0xE9 is shown as U+00E9, 0x1F600 as
  // U+1F600.
  return {EILSEQ,
          QStringLiteral("The character \u201C%1\u201D (U+%2) in line %3, column %4 cannot be "
                         "stored in this file's encoding, %5. The file was not saved.")
              .arg(text.mid(index, width))
              .arg(QString::number(codePoint, 16).toUpper().rightJustified(4, QLatin1Char('0')))
              .arg(line)
              .arg(column)
              .arg(QString::fromLatin1(encoding))};
}

// The prescan's "get an attribute": name and value, lower-cased; nothing at the tag's end.
struct Attribute {
  QByteArray name;
  // Empty for an attribute without a value as well as for one with an empty value.
  QByteArray value;
};

// Moves p over one attribute. At the tag's end p stays on the ">", for the caller to step over;
// when the bytes run out, the unfinished attribute is dropped. A returned attribute has used up at
// least one byte, so calling this in a loop comes to an end.
std::optional<Attribute> getAttribute(QByteArrayView b, qsizetype& p) {
  const qsizetype n = b.size();
  while (p < n && (isAsciiWhitespace(b[p]) || b[p] == '/')) ++p;
  if (p >= n || b[p] == '>') return std::nullopt;
  Attribute a;
  bool equalsFound = false;
  // The name.
  for (;;) {
    if (p >= n) return std::nullopt;
    const char c = b[p];
    // An "=" in first place is part of the name, which keeps the name from being empty.
    if (c == '=' && !a.name.isEmpty()) {
      ++p;
      equalsFound = true;
      break;
    }
    if (isAsciiWhitespace(c)) break;
    if (c == '/' || c == '>') return a;
    a.name.append(asciiLower(c));
    ++p;
  }
  // Blanks may stand between the name and its "=", as in "charset = koi8-r". If something else
  // follows, the attribute has no value, and p is left at the start of the next one.
  if (!equalsFound) {
    while (p < n && isAsciiWhitespace(b[p])) ++p;
    if (p >= n) return std::nullopt;
    if (b[p] != '=') return a;
    ++p;
  }
  // The value.
  while (p < n && isAsciiWhitespace(b[p])) ++p;
  if (p >= n) return std::nullopt;
  if (b[p] == '"' || b[p] == '\'') {
    const char quote = b[p];
    for (;;) {
      ++p;
      // A quote that is never closed runs to the end of the bytes, and the attribute is lost with
      // it.
      if (p >= n) return std::nullopt;
      if (b[p] == quote) {
        ++p;
        return a;
      }
      a.value.append(asciiLower(b[p]));
    }
  }
  if (b[p] == '>') return a;
  for (;;) {
    if (p >= n) return std::nullopt;
    const char c = b[p];
    // A slash does not end an unquoted value: "<meta charset=utf-8/>" gives "utf-8/", which is no
    // known label.
    if (isAsciiWhitespace(c) || c == '>') return a;
    a.value.append(asciiLower(c));
    ++p;
  }
}

// The charset named in a content attribute ("text/html; charset=shift_jis").
std::optional<QByteArray> charsetFromContent(QByteArrayView s) {
  // Expects lower-case input, which getAttribute provides. The word "charset" without an "=" after
  // it is skipped and the search goes on: in "charset charset=koi8-r" the second one counts.
  qsizetype p = 0;
  for (;;) {
    const qsizetype found = QByteArrayView(s).indexOf(QByteArrayView("charset"), p);
    if (found < 0) return std::nullopt;
    p = found + 7;
    while (p < s.size() && isAsciiWhitespace(s[p])) ++p;
    if (p < s.size() && s[p] == '=') break;
  }
  ++p;
  while (p < s.size() && isAsciiWhitespace(s[p])) ++p;
  if (p >= s.size()) return std::nullopt;
  if (s[p] == '"' || s[p] == '\'') {
    const qsizetype end = s.indexOf(s[p], p + 1);
    // An opening quote without its partner makes the whole declaration void.
    if (end < 0) return std::nullopt;
    return s.sliced(p + 1, end - p - 1).toByteArray();
  }
  // In "text/html; charset=shift_jis" the "=" is at 18, so the name runs from 19 to the end at 28.
  // The result can be empty, as for "charset=;", and encodingForLabel turns that down.
  qsizetype end = p;
  while (end < s.size() && !isAsciiWhitespace(s[end]) && s[end] != ';') ++end;
  return s.sliced(p, end - p).toByteArray();
}

}  // namespace

// Its line ending also serves decodeText for a page that has no line break to go by.
TextFormat newPageFormat() { return TextFormat{}; }

bool isValidUtf8(QByteArrayView bytes) {
  // Plain char may be signed, and bytes from 0x80 up would then fail the range checks below.
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const qsizetype n = bytes.size();
  qsizetype i = 0;
  while (i < n) {
    // Runs of ASCII, eight bytes at a time.
    while (i + 8 <= n) {
      quint64 word;
      // Copied, because s + i need not be aligned for a 64-bit read. The mask tests the top bit of
      // all eight bytes at once, whatever the byte order.
      memcpy(&word, s + i, 8);
      if (word & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= n) break;
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int follow;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    // C0 and C1 could only start overlong forms, so they end up in the rejecting branch, as do
    // stray continuation bytes and F5 to FF.
    if (c >= 0xC2 && c <= 0xDF) {
      follow = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      follow = 2;
      if (c == 0xE0) low = 0xA0;   // no overlong forms
      if (c == 0xED) high = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      follow = 3;
      // F0 90 80 80 is U+10000, the first character that needs four bytes; a smaller second byte
      // would be an overlong form.
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
      return false;
    }
    // Catches a sequence cut off at the end: for E2 82 as the last two bytes, i is n - 2 and
    // follow is 2, so i + follow equals n.
    if (i + follow >= n) return false;
    if (s[i + 1] < low || s[i + 1] > high) return false;
    // The second byte has been checked against its narrower range; the later ones may be any
    // continuation byte.
    for (int k = 2; k <= follow; ++k)
      if (s[i + k] < 0x80 || s[i + k] > 0xBF) return false;
    i += follow + 1;
  }
  return true;
}

// Blanks around the label and the case of its letters do not matter: " Latin1 " gives
// windows-1252. An empty label, an unknown one and one that is refused all give the same empty
// answer.
std::optional<QByteArray> encodingForLabel(QByteArrayView label) {
  qsizetype start = 0, end = label.size();
  while (start < end && isAsciiWhitespace(label[start])) ++start;
  while (end > start && isAsciiWhitespace(label[end - 1])) --end;
  QByteArray key;
  for (qsizetype i = start; i < end; ++i) key.append(asciiLower(label[i]));
  if (key.isEmpty()) return std::nullopt;
  for (const LabelEntry& entry : kLabels) {
    if (key == entry.label) {
      if (entry.encoding == nullptr) return std::nullopt;
      return QByteArray(entry.encoding);
    }
  }
  return std::nullopt;
}

std::optional<QByteArray> prescanMetaCharset(QByteArrayView all) {
  // Follows the HTML standard's prescan for a declared encoding. Each branch leaves p on the last
  // byte it has dealt with, and the step at the bottom of the loop moves past it.
  const QByteArrayView b = all.first(qMin(all.size(), kPrescanLength));
  const qsizetype n = b.size();
  qsizetype p = 0;
  while (p < n) {
    if (b.sliced(p).startsWith("<!--")) {
      // The comment ends at the first "-->", whose dashes may be those that opened it.
      const qsizetype end = b.indexOf(QByteArrayView("-->"), p + 2);
      if (end < 0) return std::nullopt;
      // Lands on the ">" of the closing mark. For "<!-->" the search from p + 2 finds the mark at
      // once, so the comment is already over.
      p = end + 2;
    } else if (startsWithCaseless(b, p, "<meta") && p + 5 < n &&
               (isAsciiWhitespace(b[p + 5]) || b[p + 5] == '/')) {
      // Now on the blank or slash after the name, which getAttribute skips. Requiring that byte is
      // what keeps "<metadata" out.
      p += 5;
      QList<QByteArray> seen;
      bool gotPragma = false;
      std::optional<bool> needPragma;
      std::optional<QByteArray> charset;
      bool charsetFailed = false;
      while (std::optional<Attribute> a = getAttribute(b, p)) {
        // The first of several attributes with the same name counts.
        if (seen.contains(a->name)) continue;
        seen.append(a->name);
        if (a->name == "http-equiv") {
          if (a->value == "content-type") gotPragma = true;
        } else if (a->name == "content") {
          // A content attribute never replaces what a charset attribute has said, even when that
          // named no usable encoding. The other way round, a later charset attribute does replace
          // what content gave.
          if (!charset && !charsetFailed) {
            if (std::optional<QByteArray> label = charsetFromContent(a->value)) {
              if (std::optional<QByteArray> encoding = encodingForLabel(*label)) {
                charset = encoding;
                needPragma = true;
              }
            }
          }
        } else if (a->name == "charset") {
          charset = encodingForLabel(a->value);
          charsetFailed = !charset;
          needPragma = false;
        }
      }
      if (needPragma && (!*needPragma || gotPragma) && charset) return charset;
    } else if (p + 1 < n && b[p] == '<' &&
               ((b[p + 1] >= 'a' && b[p + 1] <= 'z') || (b[p + 1] >= 'A' && b[p + 1] <= 'Z') ||
                (b[p + 1] == '/' && p + 2 < n &&
                 ((b[p + 2] >= 'a' && b[p + 2] <= 'z') || (b[p + 2] >= 'A' && b[p + 2] <= 'Z'))))) {
      while (p < n && !isAsciiWhitespace(b[p]) && b[p] != '>') ++p;
      // The attributes are read and thrown away so that a ">" or "<meta" inside a quoted value is
      // not taken for markup.
      while (getAttribute(b, p)) {
      }
    } else if (b.sliced(p).startsWith("<!") || b.sliced(p).startsWith("</") ||
               b.sliced(p).startsWith("<?")) {
      const qsizetype end = b.indexOf('>', p + 1);
      if (end < 0) return std::nullopt;
      p = end;
    }
    ++p;
  }
  return std::nullopt;
}

LineEnding dominantLineEnding(QByteArrayView text, LineEnding whenNone) {
  qsizetype crlf = 0, lf = 0, cr = 0;
  const char* s = text.data();
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    if (s[i] == '\n') {
      ++lf;
    } else if (s[i] == '\r') {
      if (i + 1 < n && s[i + 1] == '\n') {
        ++crlf;
        // Skips the LF of the pair, which would otherwise be counted again as a line ending of its
        // own.
        ++i;
      } else {
        ++cr;
      }
    }
  }
  if (crlf == 0 && lf == 0 && cr == 0) return whenNone;
  // Ties go to CRLF first, then to LF: one CRLF and one lone LF give CRLF.
  if (crlf >= lf && crlf >= cr) return LineEnding::CRLF;
  if (lf >= cr) return LineEnding::LF;
  return LineEnding::CR;
}

DecodedText decodeText(const QByteArray& bytes) {
  DecodedText result;
  const QByteArrayView all(bytes);
  auto finish = [&](QByteArray utf8, QByteArray encoding, QByteArray bom) {
    result.utf8 = std::move(utf8);
    result.format.encoding = std::move(encoding);
    result.format.bom = std::move(bom);
    // Counted in the decoded text, not in the file's bytes: in UTF-16 a zero byte stands between
    // CR and LF, and the pair would look like two separate endings.
    result.format.lineEnding = dominantLineEnding(result.utf8, newPageFormat().lineEnding);
    return result;
  };

  struct Mark {
    QByteArrayView bom;
    const char* encoding;
  };
  bool markedButInvalid = false;
  for (const Mark& mark : {Mark{kUtf8Bom, "UTF-8"}, Mark{kUtf16BeBom, "UTF-16BE"},
                           Mark{kUtf16LeBom, "UTF-16LE"}}) {
    if (!all.startsWith(mark.bom)) continue;
    if (std::optional<QByteArray> utf8 = decodeExactly(all.sliced(mark.bom.size()), mark.encoding))
      return finish(std::move(*utf8), mark.encoding, mark.bom.toByteArray());
    // A mark followed by bytes invalid in its encoding: read it so that every byte is kept.
    markedButInvalid = true;
    break;
  }

  // Bytes that start with a mark but failed above cannot pass as UTF-8 either, so what this really
  // skips is the meta declaration. The mark then stays in the text as ordinary characters, and the
  // format records none.
  if (!markedButInvalid) {
    if (isValidUtf8(all)) return finish(bytes, "UTF-8", {});
    // Only bytes that are not valid UTF-8 get here, so a declaration that maps to UTF-8 fails in
    // decodeExactly and the page falls through to windows-1252.
    if (std::optional<QByteArray> declared = prescanMetaCharset(all)) {
      if (std::optional<QByteArray> utf8 = decodeExactly(all, *declared))
        return finish(std::move(*utf8), *declared, {});
    }
  }

  if (std::optional<QByteArray> utf8 = decodeExactly(all, kWindows1252))
    return finish(std::move(*utf8), kWindows1252, {});
  // Latin-1 maps every byte to a character of its own and back.
  return finish(QString::fromLatin1(bytes).toUtf8(), "ISO-8859-1", {});
}

std::optional<QByteArray> decodeInFormat(QByteArrayView bytes, const TextFormat& format) {
  // The mark has to be there when the format has one. With an empty mark this passes for any
  // bytes, and a mark in them is decoded as text.
  if (!bytes.startsWith(format.bom)) return std::nullopt;
  return decodeExactly(bytes.sliced(format.bom.size()), format.encoding);
}

std::optional<platform::Error> encodeText(const QByteArray& utf8, const TextFormat& format,
                                          QByteArray* out) {
  if (format.isUtf8()) {
    *out = format.bom + utf8;
    return std::nullopt;
  }
  const QString text = fromUtf8Exactly(utf8);
  QStringEncoder encoder(format.encoding.constData());
  // Checked before any conversion, so that a missing converter is reported as such and not blamed
  // on a character.
  if (!encoder.isValid())
    return platform::Error{EINVAL, QStringLiteral("The encoding %1 cannot be written.")
                                       .arg(QString::fromLatin1(format.encoding))};
  QByteArray body = encoder.encode(text);
  // A character without a place in the encoding comes back as something else: find the first.
  QStringDecoder decoder(format.encoding.constData(), QStringConverter::Flag::ConvertInitialBom);
  // Comparing the text catches a substitute that was written without an error being raised. A
  // leading U+FEFF is kept by the flag, so it does not count as a difference.
  const QString back = decoder.decode(body);
  if (encoder.hasError() || decoder.hasError() || back != text) {
    qsizetype i = 0;
    while (i < text.size() && i < back.size() && text[i] == back[i]) ++i;
    // If an error was raised but no character differs, the last one is reported, which keeps the
    // index inside the text.
    if (i >= text.size()) i = text.size() - 1;
    return unencodable(text, qMax<qsizetype>(0, i), format.encoding);
  }
  *out = format.bom + body;
  return std::nullopt;
}

}  // namespace tagwright::documents
