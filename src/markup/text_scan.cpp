/*
 * Decodes UTF-8 by hand and builds two passes on that one decoder: a repair that swaps malformed
 * bytes for U+FFFD, and a scan that reports malformed bytes, controls and noncharacters by byte
 * offset. Both advance by the length the decoder returns, so they split malformed input at the
 * same places. The character tests and the encoder also serve the tokenizer's numeric references.
 */
#include "markup/text_scan.h"

namespace tagwright::markup::detail {
namespace {

// The length of the UTF-8 sequence at text[i] and its code point, or 0 where the bytes are
// not UTF-8: then `length` is how many bytes the Encoding standard turns into one U+FFFD.
struct Decoded {
  char32_t point;
  std::size_t length;
  bool valid;
};

// Needs i < text.size(), as the first byte is read unchecked. The length is at least 1 even for
// malformed input, which keeps the callers' loops moving.
Decoded decode(std::string_view text, std::size_t i) {
  const unsigned char b = static_cast<unsigned char>(text[i]);
  if (b < 0x80) return {b, 1, true};
  std::size_t need;
  char32_t point;
  // These bounds are narrowed for the second byte alone: E0 and F0 raise lo against overlong
  // forms, ED lowers hi against surrogates, F4 lowers it against points above 0x10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
    point = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2;
    point = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3;
    point = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return {0xFFFD, 1, false};
  }
  std::size_t n = 1;
  for (; n <= need; ++n) {
    if (i + n >= text.size()) return {0xFFFD, n, false};
    const unsigned char c = static_cast<unsigned char>(text[i + n]);
    // The offending byte is not counted, so it is decoded afresh: E2 82 41 gives an invalid length
    // of 2, then 'A'.
    if (c < lo || c > hi) return {0xFFFD, n, false};
    lo = 0x80;
    hi = 0xBF;
    point = (point << 6) | (c & 0x3F);
  }
  return {point, n, true};
}

}  // namespace

bool isNoncharacter(char32_t c) {
  // The mask drops the plane and the lowest bit, so the last two points of each plane match:
  // 0x1FFFF & 0xFFFE is 0xFFFE.
  return (c >= 0xFDD0 && c <= 0xFDEF) || ((c & 0xFFFE) == 0xFFFE && c <= 0x10FFFF);
}

bool isControl(char32_t c) {
  return (c >= 0x01 && c <= 0x1F && c != 0x09 && c != 0x0A && c != 0x0C && c != 0x0D) ||
         (c >= 0x7F && c <= 0x9F);
}

// Does not check c: numericReference replaces surrogates and values above 0x10FFFF before they get
// here.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void replaceInvalidUtf8(std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const Decoded d = decode(text, i);
    if (d.valid) out.append(text, i, d.length);
    else out += "\xEF\xBF\xBD";
    i += d.length;
  }
  text = std::move(out);
}

// `begin` should be a character boundary, since a continuation byte met first is reported as
// InvalidUtf8.
void scanInputErrors(std::string_view text, std::size_t begin, std::size_t end,
                     std::vector<ParseError>& errors) {
  for (std::size_t i = begin; i < end;) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b >= 0x20 && b < 0x7F) {
      ++i;
      continue;
    }
    const Decoded d = decode(text, i);
    ErrorCode code;
    if (!d.valid) code = ErrorCode::InvalidUtf8;
    else if (isControl(d.point)) code = ErrorCode::ControlCharacterInInputStream;
    else if (isNoncharacter(d.point)) code = ErrorCode::NoncharacterInInputStream;
    else {
      i += d.length;
      continue;
    }
    errors.push_back({code, i, {i, i + d.length}, -1});
    i += d.length;
  }
}

}  // namespace tagwright::markup::detail
