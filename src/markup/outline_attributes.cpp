/*
 * Reads from a start tag the few attributes the outline needs: id, role, the ARIA label,
 * labelled-by and level, and hidden. A cheap scan over the tag's bytes first tells whether such a
 * name may be there, so that a caller can pass over the other tags. For the rest, a tokenizer run
 * on the tag alone yields its attributes, and the role and level are then reduced to a known role
 * and a small number. No state is kept between calls.
 */
#include "markup/outline_attributes.h"

#include <algorithm>
#include <array>

#include "markup/tokenizer.h"

namespace tagwright::markup::detail {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 0x20) : c; }

// The roles of WAI-ARIA 1.2. The first of a role attribute's words that is one of them is the
// element's role; words that are none are passed over, as browsers do.
bool isAriaRole(std::string_view role) {
  // Matched exactly, so the entries stay in lower case. The count has to follow the list: too
  // small does not compile, too large adds empty entries.
  static constexpr std::array<std::string_view, 83> kRoles = {
      "alert",         "alertdialog",   "application", "article",
      "banner",        "blockquote",    "button",      "caption",
      "cell",          "checkbox",      "code",        "columnheader",
      "combobox",      "complementary", "contentinfo", "definition",
      "deletion",      "dialog",        "directory",   "document",
      "emphasis",      "feed",          "figure",      "form",
      "generic",       "grid",          "gridcell",    "group",
      "heading",       "img",           "insertion",   "link",
      "list",          "listbox",       "listitem",    "log",
      "main",          "mark",          "marquee",     "math",
      "menu",          "menubar",       "menuitem",    "menuitemcheckbox",
      "menuitemradio", "meter",         "navigation",  "none",
      "note",          "option",        "paragraph",   "presentation",
      "progressbar",   "radio",         "radiogroup",  "region",
      "row",           "rowgroup",      "rowheader",   "scrollbar",
      "search",        "searchbox",     "separator",   "slider",
      "spinbutton",    "status",        "strong",      "subscript",
      "superscript",   "switch",        "tab",         "table",
      "tablist",       "tabpanel",      "term",        "textbox",
      "time",          "timer",         "toolbar",     "tooltip",
      "tree",          "treegrid",      "treeitem"};
  return std::find(kRoles.begin(), kRoles.end(), role) != kRoles.end();
}

}  // namespace

// An attribute's name starts after a space, a '/' or a quote.
bool mayHaveAttributes(std::string_view utf8, Span tag) {
  const std::size_t end = std::min(tag.end, utf8.size());
  auto startsName = [&](std::size_t at, std::string_view name) {
    // Keeps the comparison inside the tag, so text after it can't complete a name.
    if (at + name.size() > end) return false;
    for (std::size_t k = 0; k < name.size(); ++k)
      if (lower(utf8[at + k]) != name[k]) return false;
    return true;
  };
  // Starts past the '<' and the first letter of the element's name, neither of which can begin an
  // attribute. A hit may be false, as with "idle" or a word inside a quoted value; that costs only
  // a needless tokenizer run.
  for (std::size_t at = tag.begin + 2; at < end; ++at) {
    const char before = utf8[at - 1];
    if (!isSpace(before) && before != '/' && before != '"' && before != '\'') continue;
    switch (lower(utf8[at])) {
      case 'i':
        if (startsName(at, "id")) return true;
        break;
      case 'r':
        if (startsName(at, "role")) return true;
        break;
      case 'a':
        if (startsName(at, "aria-")) return true;
        break;
      case 'h':
        if (startsName(at, "hidden")) return true;
        break;
      default: break;
    }
  }
  return false;
}

// The words are views into `text`, which has to outlive them.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> found;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && isSpace(text[at])) ++at;
    const std::size_t from = at;
    while (at < text.size() && !isSpace(text[at])) ++at;
    // Trailing white space leaves an empty run here, which is no word.
    if (at > from) found.push_back(text.substr(from, at - from));
  }
  return found;
}

Attributes attributesOf(std::string_view utf8, Span tag) {
  Attributes attributes;
  std::vector<ParseError> errors;
  detail::Tokenizer tokenizer(utf8.substr(tag.begin, tag.end - tag.begin), errors);
  const Token& token = tokenizer.next();
  if (token.type != TokenType::StartTag) return attributes;
  if (const std::string* id = token.attribute("id")) attributes.id = *id;
  if (const std::string* role = token.attribute("role")) {
    for (std::string_view word : words(*role)) {
      // Lowered before the lookup: "foo NAVIGATION main" gives "navigation".
      std::string lowered(word);
      std::transform(lowered.begin(), lowered.end(), lowered.begin(), lower);
      if (isAriaRole(lowered)) {
        attributes.role = lowered;
        break;
      }
    }
  }
  if (const std::string* label = token.attribute("aria-label")) attributes.label = *label;
  if (const std::string* by = token.attribute("aria-labelledby")) attributes.labelledBy = *by;
  if (const std::string* level = token.attribute("aria-level")) {
    const std::vector<std::string_view> digits = words(*level);
    int value = 0;
    // Only a single word of one to three digits counts: "12" gives 12, while "2.5", "-1" and "1 2"
    // leave 0, which the outline takes as no level given. The length limit also keeps the sum from
    // overflowing.
    if (digits.size() == 1 && digits[0].size() <= 3 &&
        std::all_of(digits[0].begin(), digits[0].end(),
                    [](char c) { return c >= '0' && c <= '9'; }))
      for (char c : digits[0]) value = value * 10 + (c - '0');
    attributes.ariaLevel = value;
  }
  // Presence alone decides, whatever the value: hidden="false" hides too.
  attributes.hidden = token.attribute("hidden") != nullptr;
  return attributes;
}

}  // namespace tagwright::markup::detail
