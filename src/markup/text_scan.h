#pragma once

// The input stream's own checks, apart from the tokenizer: they depend on the bytes alone, so
// they are found by one pass over any range of the text.

#include "markup/html_parser.h"

#include <string>
#include <string_view>
#include <vector>

namespace tagwright::markup::detail {

bool isNoncharacter(char32_t c);
bool isControl(char32_t c);  // the standard's controls, but for NUL and the whitespace
void appendUtf8(std::string& out, char32_t c);
// Every byte sequence that is not UTF-8 becomes U+FFFD, as the Encoding standard decodes.
void replaceInvalidUtf8(std::string& text);

// The errors of the characters in [begin, end) of the text (bytes that are not UTF-8,
// controls, noncharacters), appended in order. A sequence that begins before `end` is read
// whole.
void scanInputErrors(std::string_view text, std::size_t begin, std::size_t end,
                     std::vector<ParseError>& errors);

}  // namespace tagwright::markup::detail
