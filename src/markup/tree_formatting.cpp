// The list of active formatting elements: its Noah's Ark clause, reconstruction, and the
// adoption agency algorithm.

#include "markup/tree_builder.h"

#include <algorithm>

namespace tagwright::markup::detail {

namespace {

// Keeps the list of active formatting elements, makes closed ones again where content goes on, and
// untangles misnested end tags. Entries after the last marker are counted in the last segment, by
// tag slot and by signature, and there is one segment more than there are markers. Single entries
// go in and out through insertFormatting and eraseFormatting, which keep those counts right.
// adoptionAgency returns false when no entry matches, which leaves the end tag to the caller.
int slotOf(Tag t) {
  switch (t) {
    case Tag::A: return 0;
    case Tag::B: return 1;
    case Tag::Big: return 2;
    case Tag::Code: return 3;
    case Tag::Em: return 4;
    case Tag::Font: return 5;
    case Tag::I: return 6;
    case Tag::Nobr: return 7;
    case Tag::S: return 8;
    case Tag::Small: return 9;
    case Tag::Strike: return 10;
    case Tag::Strong: return 11;
    case Tag::Tt: return 12;
    case Tag::U: return 13;
    // The other tags share one counter. Slots index the 16 counters of byTag, so a new one must
    // stay below 16.
    default: return 15;
  }
}

// The closing 0xFF step marks where a string ends, so "ab" followed by "c" is not hashed as the
// same bytes as "a" followed by "bc".
std::uint64_t mix(std::uint64_t h, std::string_view s) {
  for (unsigned char c : s) h = (h ^ c) * 0x100000001B3ull;
  return (h ^ 0xFF) * 0x100000001B3ull;
}

}  // namespace

std::uint32_t& TreeBuilder::tagCount(Tag t) {
  return s_.segments.back().byTag[static_cast<std::size_t>(slotOf(t))];
}

// The index must lie after the last marker, because only the last segment's counts are lowered.
void TreeBuilder::eraseFormatting(int index) {
  FormattingEntry& entry = s_.formatting[index];
  if (entry.element >= 0) {
    --tagCount(entry.tag);
    auto& bySignature = s_.segments.back().bySignature;
    auto it = bySignature.find(entry.signature);
    // A count of zero is removed, not kept: states are compared with ==, and a leftover zero would
    // make equal lists differ.
    if (it != bySignature.end() && --it->second == 0) bySignature.erase(it);
  }
  s_.formatting.erase(s_.formatting.begin() + index);
}

void TreeBuilder::insertFormatting(int index, FormattingEntry entry) {
  ++tagCount(entry.tag);
  ++s_.segments.back().bySignature[entry.signature];
  s_.formatting.insert(s_.formatting.begin() + index, std::move(entry));
}

// Searches from the end and goes past markers, unlike the search by tag in adoptionAgency.
int TreeBuilder::formattingIndex(int element) const {
  for (int i = static_cast<int>(s_.formatting.size()) - 1; i >= 0; --i)
    if (s_.formatting[i].element == element) return i;
  return -1;
}

void TreeBuilder::pushFormatting(int element, const Token& tag) {
  FormattingEntry entry;
  entry.element = element;
  entry.tag = info_[element].tag;
  // Only the first attributeCount attributes belong to this token; the vector may hold more.
  entry.attributes.assign(tag.attributes.begin(),
                          tag.attributes.begin() + static_cast<long>(tag.attributeCount));
  // Sorting makes the order in the source irrelevant, both to the signature and to the pairwise
  // comparison below.
  std::sort(entry.attributes.begin(), entry.attributes.end(),
            [](const Attribute& a, const Attribute& b) { return a.name < b.name; });
  std::uint64_t h = mix(0xCBF29CE484222325ull, doc_.elements[element].name);
  for (const Attribute& a : entry.attributes) h = mix(mix(h, a.name), a.value);
  entry.signature = h;
  // Noah's Ark: at most three alike after the last marker; the earliest goes. Only looked for
  // when three of the same signature are there.
  int alike = 0;
  int earliest = -1;
  const auto& bySignature = s_.segments.back().bySignature;
  const auto known = bySignature.find(h);
  // Entries that are alike have equal signatures, so a count below three rules out three alike.
  // Different entries may share a signature by chance, which is why the loop still compares names
  // and attributes.
  const bool maybe = known != bySignature.end() && known->second >= 3;
  for (int i = static_cast<int>(s_.formatting.size()) - 1; maybe && i >= 0; --i) {
    const FormattingEntry& other = s_.formatting[i];
    if (other.element < 0) break;
    if (other.tag != entry.tag || doc_.elements[other.element].name != doc_.elements[element].name)
      continue;
    if (other.attributes.size() != entry.attributes.size()) continue;
    bool same = true;
    for (std::size_t a = 0; a < entry.attributes.size() && same; ++a)
      same = other.attributes[a].name == entry.attributes[a].name &&
             other.attributes[a].value == entry.attributes[a].value;
    if (!same) continue;
    ++alike;
    earliest = i;
  }
  // The loop runs backwards, so earliest is the lowest matching index. The list size is read after
  // the erasure, which puts the new entry at the end.
  if (alike >= 3) eraseFormatting(earliest);
  insertFormatting(static_cast<int>(s_.formatting.size()), std::move(entry));
}

void TreeBuilder::pushMarker() {
  // A default entry has element -1, which is a marker; its new segment starts with zero counts.
  s_.formatting.emplace_back();
  s_.segments.emplace_back();
}

void TreeBuilder::clearToLastMarker() {
  while (!s_.formatting.empty()) {
    const bool marker = s_.formatting.back().element < 0;
    s_.formatting.pop_back();
    if (marker) {
      // The whole segment goes with its marker, so the entries popped above need no counting down.
      s_.segments.pop_back();
      return;
    }
  }
  // Without a marker the list is now empty, but one segment must remain because tagCount uses
  // back().
  s_.segments.assign(1, FormattingSegment{});
}

void TreeBuilder::removeFormatting(int element) {
  const int i = formattingIndex(element);
  if (i >= 0) eraseFormatting(i);
}

// Only creates the element: the caller gives it a place and points the entry at it.
int TreeBuilder::createFromEntry(const FormattingEntry& entry) {
  scratch_.name = doc_.elements[entry.element].name;
  scratch_.span = doc_.elements[entry.element].startTag;
  scratch_.attributes = entry.attributes;
  scratch_.attributeCount = entry.attributes.size();
  const int e = create(scratch_, Namespace::Html, entry.tag);
  doc_.elements[e].opened = Opened::Reconstructed;
  return e;
}

void TreeBuilder::reconstructFormatting() {
  auto& list = s_.formatting;
  if (list.empty()) return;
  // Formatting elements with distinct attributes, each closed and made again at every block
  // ("<b id=1><p><b id=2><p>..."), make a tree whose size grows with the square of the text.
  // Past one element per byte of text none is made again: the page is nonsense by then,
  // and memory stays bounded by the text.
  if (doc_.elements.size() > text_.size() + 4096) return;
  // Neither a marker nor an element still on the stack needs to be made again.
  auto settled = [&](int i) {
    return list[i].element < 0 || info_[list[i].element].stackPos >= 0;
  };
  int i = static_cast<int>(list.size()) - 1;
  if (settled(i)) return;
  while (i > 0 && !settled(i - 1)) --i;
  // If b is open and the later i and u are not, the walk back stops at index 1, and i is made
  // before u so that u nests inside it.
  for (; i < static_cast<int>(list.size()); ++i) {
    const int e = createFromEntry(list[i]);
    insert(e);
    list[i].element = e;
  }
}

bool TreeBuilder::adoptionAgency(const Token& tag) {
  const Tag subject = tag.tag;
  // An element with no entry in the list needs no repair, only closing.
  if (currentIs(subject) && formattingIndex(current()) < 0) {
    pop();
    return true;
  }
  // Each round moves one formatting element inside a block. For b, p, text and the end tag of b,
  // the first round puts a new b inside p; the second finds no block above that b, closes it and
  // returns.
  for (int outer = 0; outer < 8; ++outer) {
    int fmtIndex = -1;
    const int last = static_cast<int>(s_.formatting.size()) - 1;
    for (int i = tagCount(subject) ? last : -1; i >= 0; --i) {
      if (s_.formatting[i].element < 0) break;
      if (s_.formatting[i].tag == subject) {
        fmtIndex = i;
        break;
      }
    }
    if (fmtIndex < 0) return false;
    const int fmt = s_.formatting[fmtIndex].element;
    if (info_[fmt].stackPos < 0) {
      error(ErrorCode::UnexpectedEndTag, fmt);
      eraseFormatting(fmtIndex);
      return true;
    }
    // The element is open but out of reach, so the tag is ignored and the entry stays.
    if (!elementInScope(fmt, Scope::Default)) {
      error(ErrorCode::UnexpectedEndTag, fmt);
      return true;
    }
    if (fmt != current()) error(ErrorCode::MisnestedFormattingElement, fmt);
    const int fmtPos = info_[fmt].stackPos;
    int furthest = -1;
    // specials_ is in stack order, so this finds the special element nearest above fmt: with fmt
    // at 2 and specials at 0, 1 and 3 it gives 3.
    auto special = std::upper_bound(specials_.begin(), specials_.end(), fmtPos);
    if (special != specials_.end()) furthest = s_.open[*special];
    if (furthest < 0) {
      popUntilElement(fmt);
      removeFormatting(fmt);
      return true;
    }
    const int commonAncestor = s_.open[fmtPos - 1];
    // The list index where the new entry will go; each erasure below it must lower it by one.
    int bookmark = fmtIndex;
    int node = furthest;
    int lastNode = furthest;
    int nodePos = info_[furthest].stackPos;
    // Walks down from the block to fmt. Nodes with an entry are replaced by copies, the others
    // leave the stack.
    for (int inner = 1;; ++inner) {
      --nodePos;
      node = s_.open[nodePos];
      if (node == fmt) break;
      int nodeIndex = formattingIndex(node);
      // From the fourth step on nodes lose their entries, so a round copies at most three.
      if (inner > 3 && nodeIndex >= 0) {
        eraseFormatting(nodeIndex);
        if (nodeIndex < bookmark) --bookmark;
        nodeIndex = -1;
      }
      if (nodeIndex < 0) {
        // Only positions above nodePos shift, so the next decrement still reaches the next lower
        // node.
        removeFromStack(node);
        continue;
      }
      const int copy = createFromEntry(s_.formatting[nodeIndex]);
      s_.formatting[nodeIndex].element = copy;
      // The old element must leave the indexes before its slot is overwritten, and the copy enters
      // them afterwards.
      unindexFrom(nodePos);
      closed(node);
      s_.open[nodePos] = copy;
      indexFrom(nodePos);
      node = copy;
      if (lastNode == furthest) bookmark = nodeIndex + 1;
      setParent(lastNode, node);
      lastNode = node;
    }
    setParent(lastNode, appropriateParent(commonAncestor));
    const int fresh = createFromEntry(s_.formatting[formattingIndex(fmt)]);
    // The next sibling is read first, because setParent relinks the child.
    for (int child = info_[furthest].firstChild; child >= 0;) {
      const int next = info_[child].nextSibling;
      setParent(child, fresh);
      child = next;
    }
    setParent(fresh, furthest);
    const int oldIndex = formattingIndex(fmt);
    // The move takes only the attributes; element, tag and signature are still there for
    // eraseFormatting to lower the counts.
    FormattingEntry entry = std::move(s_.formatting[oldIndex]);
    entry.element = fresh;
    eraseFormatting(oldIndex);
    // With b and i listed and i copied, bookmark is 2; erasing b at 0 makes it 1, so the new b
    // follows i.
    if (oldIndex < bookmark) --bookmark;
    insertFormatting(bookmark, std::move(entry));
    removeFromStack(fmt);
    // The position is read after fmt has left the stack, which moved the block down by one.
    insertInStack(info_[furthest].stackPos + 1, fresh);
  }
  return true;
}

void TreeBuilder::anyOtherEndTagInBody(const Token& tag) {
  // The innermost HTML element of the name, unless a special element is nearer the top.
  const Tag t = tag.tag;
  int pos = -1;
  if (t != Tag::Unknown) {
    pos = topOf(t);
  } else if (auto it = byName_.find(tag.name); it != byName_.end()) {
    pos = it->second.back();
  }
  // As parse5 reads it, a foreign element of the name counts too (the standard's wording asks
  // for an HTML element).
  if (auto it = foreignByName_.find(tag.name); it != foreignByName_.end()) {
    // The index is keyed in lower case, so the exact name is checked: an element named
    // foreignObject does not match here.
    if (doc_.elements[s_.open[it->second.back()]].name == tag.name)
      pos = std::max(pos, it->second.back());
  }
  const int special = specials_.empty() ? -1 : specials_.back();
  // Covers no match (-1) and the root (0). A special element that is itself the match passes, as
  // the positions are then equal.
  if (pos <= 0 || special > pos) {
    error(ErrorCode::UnexpectedEndTag);
    return;
  }
  const int node = s_.open[pos];
  generateImpliedEndTags(t == Tag::Unknown ? Tag::Count : t);
  if (current() != node) error(ErrorCode::UnclosedElements, current());
  popUntilElement(node);
}

}  // namespace tagwright::markup::detail
