#pragma once

#include <bitset>

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>

namespace tagwright::markup {

// The elements and attributes of current HTML, in one table: what the editor offers while the
// user types, what its tag matching knows of end tags, and what the lexer colours as known.
struct HtmlElement {
  const char* name = "";
  // Space-separated lists.
  const char* attributes = "";  // its own, besides the global ones
  const char* closedBy = "";    // start tags that end it when its end tag is left out
  bool isVoid = false;          // no content and no end tag (br, img, input, ...)
  bool optionalEnd = false;     // its end tag may be left out (p, li, td, ...)
  bool rawText = false;         // its content is text up to its end tag (script, style, ...)
  // Where a start tag's search for the elements it ends stops (a list, a table, a cell...).
  bool scopeBoundary = false;
  // Its start tag ends some element whose end tag was left out.
  bool endsOthers = false;
  // The elements whose start tags end it, by their index in the table.
  std::bitset<128> endedBy;
  int index = 0;
};

namespace html {

// The element of that name (ASCII case ignored), or null for one that HTML does not define.
const HtmlElement* element(QByteArrayView name);
// Every element name, sorted.
const QByteArrayList& elementNames();
// The attribute names that an element takes, sorted: its own, the global ones and the ARIA
// ones, with "data-" standing for the author's own. An unknown element gets the global ones.
QByteArrayList attributeNames(QByteArrayView element);
// Every element and attribute name, space-separated, for the lexer.
const QByteArray& keywordList();

// Whether a start tag of this element ends an open element of that one implicitly.
inline bool closes(const HtmlElement& startTag, const HtmlElement& open) {
  return open.endedBy[std::size_t(startTag.index)];
}

}  // namespace html
}  // namespace tagwright::markup
