#pragma once

// The outline of a parsed page, as a reader finds their way through it: its headings, its
// landmarks and the elements with an id, in the order of the text, each as deep as it nests
// among the others; and what an accessibility checker flags in it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "markup/html_parser.h"

namespace tagwright::markup {

struct OutlineEntry {
  enum class Kind : std::uint8_t {
    Heading,   // h1-h6, or role="heading"
    Landmark,  // header, nav, main, aside, footer, search; section, article and form with a
               // heading or a label; a landmark role
    Target,    // any other element with an id
  };
  // What a checker flags at the entry.
  enum class Flag : std::uint8_t {
    None,
    SkippedLevel,  // a heading more than one level below the heading before it
    ExtraMain,     // a main landmark after the first one shown
  };

  Kind kind = Kind::Target;
  Flag flag = Flag::None;
  int element = -1;  // index into Document::elements
  int depth = 0;     // how many entries it is inside
  int level = 0;     // a heading's level (1-6); for SkippedLevel, previousLevel is the one before
  int previousLevel = 0;
  int mainNumber = 0;  // for ExtraMain: which main this is, of mainCount
  int mainCount = 0;
  std::size_t offset = 0;  // the '<' of its start tag
  std::string name;        // the element's name
  std::string id;
  std::string role;  // a role given in the role attribute that made it a landmark or heading
  // A heading's text, a landmark's label (aria-labelledby, aria-label): white space collapsed,
  // cut after kLongestText characters.
  std::string text;
};

struct Outline {
  std::vector<OutlineEntry> entries;  // in the order of their start tags
  bool hasH1 = false;                 // no level-1 heading is a checker's flag too
};

namespace outline {

// A text longer than this many characters is cut, with an ellipsis.
inline constexpr std::size_t kLongestText = 120;

}  // namespace outline

// The outline of a page parsed into `document`. Elements a reader never meets are left out:
// those inside a template, and inside svg and math (the svg or math element itself is listed
// when it has an id; HTML inside a foreignObject counts again). Time linear in the page.
Outline outlineOf(std::string_view utf8, const Document& document);

// What a list shows of an entry: the element as a selector ("section#intro", "h2",
// "div[role=navigation]") and its text ("h2 Getting started", "nav “Site”").
QString outlineEntryText(const OutlineEntry& entry);
// Why an entry is flagged, in words; empty when it is not.
QString outlineFlagText(const OutlineEntry& entry);
// The flag of the whole page, shown above its entries: no h1.
QString outlineNoH1Text();

}  // namespace tagwright::markup
