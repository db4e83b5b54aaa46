#pragma once

// What the outline reads of a start tag: its id, role, ARIA name and hidden, read as the
// tokenizer reads attributes.

#include <string>
#include <string_view>
#include <vector>

#include "markup/html_parser.h"

namespace tagwright::markup::detail {

struct Attributes {
  std::string id;
  std::string role;  // the first ARIA role of the role attribute, in lower case
  std::string label;
  std::string labelledBy;
  int ariaLevel = 0;
  bool hidden = false;
};

// Whether a start tag may name an id, a role, an ARIA attribute or hidden: a quick look, so
// that only those tags are read whole.
bool mayHaveAttributes(std::string_view utf8, Span tag);
// The attributes of the start tag at `tag`: character references in values read, the first of
// an attribute given twice.
Attributes attributesOf(std::string_view utf8, Span tag);
// The words of a value, split at ASCII white space.
std::vector<std::string_view> words(std::string_view text);

}  // namespace tagwright::markup::detail
