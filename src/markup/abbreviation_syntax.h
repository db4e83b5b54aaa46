#pragma once

// An abbreviation as written, before any copy of a repeat is made, and the characters it is
// made of. Inside the markup library only.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tagwright::markup::detail {

// More than this many elements and texts is a slip of the fingers (li*1000000), not markup.
constexpr int kMostAbbreviationNodes = 5000;

inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isNameChar(char c) {
  return isAsciiLetter(c) || isDigit(c) || c == '_' || c == '-' || c == ':' || c == '!' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Names, values and texts are kept as written, $ numbering and \ escapes in them, until each
// copy of a repeat is made.
struct Attribute {
  std::string name;
  std::string value;
  bool hasValue = false;
  bool boolean = false;  // written name. (Emmet's mark of an attribute that is its own value)
};

struct Statement {
  bool group = false;
  std::string name;
  bool hasAttributes = false;
  std::vector<Attribute> attributes;
  bool hasText = false;
  std::string text;
  int repeat = 0;  // 0: not repeated
  bool selfClosing = false;
  std::vector<Statement> children;  // of an element, or the statements of a group
};

// The statements of an abbreviation, joined by > + ^ and grouped; none when it is not one.
std::optional<std::vector<Statement>> parseAbbreviation(std::string_view abbreviation);

}  // namespace tagwright::markup::detail
