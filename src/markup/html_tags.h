#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>

namespace tagwright::markup {

// The elements and attributes of current HTML, in one table: what the editor offers while the
// user types, which end tags may be left out, what the check knows as HTML's elements, and what
// the lexer colours as known.
struct HtmlElement {
  const char* name = "";
  const char* attributes = "";  // its own, besides the global ones; space-separated
  bool isVoid = false;          // no content and no end tag (br, img, input, ...)
  bool optionalEnd = false;     // its end tag may be left out (p, li, td, ...)
};

namespace html {

// The element of that name (ASCII case ignored), or null for one that HTML does not define.
const HtmlElement* element(QByteArrayView name);
// Whether HTML once had the element and its parser still knows it (center, font, xmp, ...).
bool isObsolete(QByteArrayView name);
// Every element name, sorted.
const QByteArrayList& elementNames();
// The attribute names that an element takes, sorted: its own, the global ones and the ARIA
// ones, with "data-" standing for the author's own. An unknown element gets the global ones.
QByteArrayList attributeNames(QByteArrayView element);
// Every element and attribute name, space-separated, for the lexer.
const QByteArray& keywordList();

}  // namespace html
}  // namespace tagwright::markup
