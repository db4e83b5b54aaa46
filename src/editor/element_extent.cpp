/*
 * Turns parsed elements into text ranges and finds the element for an offset. extentOf relies on
 * endedByAt for elements that lack their own end tag, then trims trailing blanks;
 * lastStartingAtOrBefore searches the document's element list on its own.
 */
#include "editor/element_extent.h"

namespace tagwright::documents {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

}  // namespace

std::optional<std::size_t> endedByAt(const markup::Element& element, std::size_t textLength) {
  switch (element.closed) {
    case markup::Closed::ByOtherEndTag:
    // Here endTag marks what ended the element, not a tag of its own, so only its begin is used.
    case markup::Closed::Implied: return element.endTag.begin;
    case markup::Closed::AtEndOfFile: return textLength;
    case markup::Closed::ByEndTag:
    case markup::Closed::Void: return std::nullopt;
  }
  return std::nullopt;
}

std::optional<markup::Span> extentOf(const markup::Element& element, std::string_view text) {
  if (element.opened != markup::Opened::ByStartTag || element.startTag.empty())
    return std::nullopt;
  const std::size_t begin = element.startTag.begin;
  if (element.closed == markup::Closed::ByEndTag) return markup::Span{begin, element.endTag.end};
  if (element.closed == markup::Closed::Void) return element.startTag;
  // The dereference holds because the two cases that give nullopt have returned above. In "<p>a
  // \n<p>" the first element is ended at 6 and trimmed back to 4.
  std::size_t end = std::min(*endedByAt(element, text.size()), text.size());
  while (end > element.startTag.end && isBlank(text[end - 1])) --end;
  return markup::Span{begin, std::max(end, element.startTag.end)};
}

int lastStartingAtOrBefore(const markup::Document& document, std::size_t offset) {
  // The elements are in the order their start tags came, but those the parser made again
  // carry the span of the tag they copy, earlier: bisect, then step back past them.
  const auto& elements = document.elements;
  std::size_t low = 0, high = elements.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (elements[middle].startTag.begin <= offset)
      low = middle + 1;
    else
      high = middle;
  }
  for (std::size_t i = low; i-- > 0;) {
    const markup::Element& e = elements[i];
    // The offset is tested again because a copied tag's earlier span can carry the bisection past
    // elements that start after the offset.
    if (e.opened == markup::Opened::ByStartTag && e.startTag.begin <= offset) return int(i);
  }
  return -1;
}

}  // namespace tagwright::documents
