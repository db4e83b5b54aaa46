#pragma once

// HTML's named character references ("&amp;", "&not", "&NotNestedLessLess;").

#include <string_view>

namespace tagwright::markup {

struct NamedReference {
  const char* name;  // without the '&'; ends in ';' but for the legacy names
  unsigned char length;
  char32_t first;
  char32_t second;  // 0 for a reference to one character
};

// The longest name of the table that `text` (what follows an '&') starts with, or nullptr.
const NamedReference* longestNamedReference(std::string_view text);

}  // namespace tagwright::markup
