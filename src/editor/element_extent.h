#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "markup/html_parser.h"

namespace tagwright::documents {

// The text an element covers as the user sees it: from its start tag's '<' to its end tag's
// '>', or, where something else ended it (an end tag left out, the end of the page), to the
// end of its content, without the blanks before what ended it. Elements the parser made
// without a tag of their own cover nothing.
std::optional<markup::Span> extentOf(const markup::Element& element, std::string_view text);

// The last element whose own start tag begins at or before the offset, or -1.
int lastStartingAtOrBefore(const markup::Document& document, std::size_t offset);

// Where the thing that ended an element begins, for those that ended without their own end
// tag (the next start tag, the enclosing end tag, the end of the text); nullopt otherwise.
std::optional<std::size_t> endedByAt(const markup::Element& element, std::size_t textLength);

}  // namespace tagwright::documents
