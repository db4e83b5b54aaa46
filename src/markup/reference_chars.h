/*
 * Classifies single bytes without regard to the locale and compares ASCII names without case, for
 * the attribute, CSS and URL readers.
 */
#pragma once

// The ASCII character classes that the reading of references and URLs shares.

#include <cstddef>
#include <string_view>

namespace tagwright::markup::detail {

inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
inline bool endsName(char c) { return isSpace(c) || c == '/' || c == '>'; }
inline bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isAlnum(char c) { return isAlpha(c) || isDigit(c); }
// Setting bit 0x20 folds 'A' to 'F' onto 'a' to 'f', so one range test serves both cases.
inline bool isHex(char c) { return isDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
// The byte must satisfy isHex; 'B' gives 11.
inline int hexValue(char c) { return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
inline char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c | 0x20) : c; }

// Only text is folded, so lowerName must already be in lower case or nothing matches.
inline bool equalsLower(std::string_view text, std::string_view lowerName) {
  if (text.size() != lowerName.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (lower(text[i]) != lowerName[i]) return false;
  return true;
}

}  // namespace tagwright::markup::detail
