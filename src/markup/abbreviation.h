#pragma once

// Abbreviations of markup, the part of Emmet's language that authors type most, expanded to
// HTML: an element name (a few with the attributes they always take, and Emmet's short names
// such as bq), #id, .class, [attr="value" other=value bare], {text}, > child, + sibling,
// ^ up, *N repeat with $ numbering ($$ padded, $@- reversed, $@3 from 3), (...) groups, and
// the name a bare .class or #id takes from where it stands (an li in a list, a tr in a table,
// a span in inline content, else a div). The markup comes out as Emmet's HTML output lays it
// out: block elements on lines of their own, one indent deeper than their parent; runs of
// fewer than three inline elements and text on one line; void elements without end tags.
//
// Text that only looks like an abbreviation is not one: an element name HTML does not have
// (custom elements, with a hyphen, are fine), an empty #id or .class ("etc."), a repeat of
// nothing, unbalanced brackets, a bare word after other words of a sentence, a void element
// with content. Standard C++ and Qt Core only.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tagwright::markup {

// Where an abbreviation that ends at a column of a line starts.
struct AbbreviationAt {
  std::size_t start = 0;   // in the line
  bool afterText = false;  // other text (not a tag) comes before it on its line
};

// The abbreviation typed just before `column` of `line` (bytes of one line, no line ending):
// it runs back to a space, the line's start or the end of a tag. None where nothing there can
// be one: the column is inside a word, or the abbreviation is glued to a word before it.
std::optional<AbbreviationAt> findAbbreviation(std::string_view line, std::size_t column);

struct AbbreviationContext {
  std::string_view parent;           // the element it stands in, "" at the top of the page
  std::string_view indent = "\t";    // one level deeper
  std::string_view lineIndent;       // what its line starts with: every new line starts so
  std::string_view newline = "\n";
  bool afterText = false;            // as findAbbreviation found it
};

struct Expansion {
  std::string text;
  // The empty places of the text, in its order: empty attribute values and the content of
  // empty elements, as byte offsets into text.
  std::vector<std::size_t> places;
};

// The markup an abbreviation stands for, or none when it is not one.
std::optional<Expansion> expandAbbreviation(std::string_view abbreviation,
                                            const AbbreviationContext& context);

}  // namespace tagwright::markup
