/*
 * Keeps the stack of open elements and the tree built from it: creates elements, links them to
 * parents, records how they end, answers scope questions and picks the insertion mode. An element
 * is an index shared by doc_.elements and info_, which grow together. Scope questions read lists
 * of stack positions instead of walking the stack. Those lists must match s_.open, so a change
 * below the top first drops the entries from that position up, then edits the stack, then indexes
 * it again. The restore functions swap in a saved state under the same rule.
 */
#include "markup/tree_builder.h"

#include <algorithm>

namespace tagwright::markup::detail {
namespace {

bool isSpecialHtml(Tag t) {
  switch (t) {
    case Tag::Address: case Tag::Applet: case Tag::Area: case Tag::Article: case Tag::Aside:
    case Tag::Base: case Tag::Basefont: case Tag::Bgsound: case Tag::Blockquote: case Tag::Body:
    case Tag::Br: case Tag::Button: case Tag::Caption: case Tag::Center: case Tag::Col:
    case Tag::Colgroup: case Tag::Dd: case Tag::Details: case Tag::Dir: case Tag::Div:
    case Tag::Dl: case Tag::Dt: case Tag::Embed: case Tag::Fieldset: case Tag::Figcaption:
    case Tag::Figure: case Tag::Footer: case Tag::Form: case Tag::Frame: case Tag::Frameset:
    case Tag::H1: case Tag::H2: case Tag::H3: case Tag::H4: case Tag::H5: case Tag::H6:
    case Tag::Head: case Tag::Header: case Tag::Hgroup: case Tag::Hr: case Tag::Html:
    case Tag::Iframe: case Tag::Img: case Tag::Input: case Tag::Keygen: case Tag::Li:
    case Tag::Link: case Tag::Listing: case Tag::Main: case Tag::Marquee: case Tag::Menu:
    case Tag::Meta: case Tag::Nav: case Tag::Noembed: case Tag::Noframes: case Tag::Noscript:
    case Tag::Object: case Tag::Ol: case Tag::P: case Tag::Param: case Tag::Plaintext:
    case Tag::Pre: case Tag::Script: case Tag::Search: case Tag::Section: case Tag::Select:
    case Tag::Source:
    case Tag::Style: case Tag::Summary: case Tag::Table: case Tag::Tbody: case Tag::Td:
    case Tag::Template: case Tag::Textarea: case Tag::Tfoot: case Tag::Th: case Tag::Thead:
    case Tag::Title: case Tag::Tr: case Tag::Track: case Tag::Ul: case Tag::Wbr: case Tag::Xmp:
      return true;
    default: return false;
  }
}

bool isMathText(Tag t) {
  return t == Tag::Mi || t == Tag::Mo || t == Tag::Mn || t == Tag::Ms || t == Tag::Mtext;
}

// Folds ASCII capitals in a only, so b must be given in lowercase: "Text/HTML" matches
// "text/html", but not the other way round.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
    if (c != b[i]) return false;
  }
  return true;
}

}  // namespace

TreeBuilder::TreeBuilder(std::string_view text, Document& document, Tokenizer& tokenizer)
    : text_(text), doc_(document), tokenizer_(tokenizer) {}

void TreeBuilder::error(ErrorCode code, Span span, int element) {
  doc_.errors.push_back({code, span.begin, span, element});
}

// Elements

int TreeBuilder::create(const Token& tag, Namespace ns, Tag t) {
  // The new element's index is taken before either vector grows; info_ gets its entry at the end,
  // at the same index. The element is neither linked to a parent nor pushed here.
  const int index = static_cast<int>(doc_.elements.size());
  Element e;
  e.name = tag.name;
  e.ns = ns;
  e.startTag = tag.span;
  doc_.elements.push_back(std::move(e));
  ElementInfo info;
  info.tag = t;
  switch (ns) {
    case Namespace::Html:
      info.special = isSpecialHtml(t);
      info.scopeBoundary = t == Tag::Applet || t == Tag::Caption || t == Tag::Html ||
                           t == Tag::Table || t == Tag::Td || t == Tag::Th ||
                           t == Tag::Marquee || t == Tag::Object || t == Tag::Template;
      break;
    case Namespace::MathMl:
      info.special = info.scopeBoundary = isMathText(t) || t == Tag::AnnotationXml;
      if (t == Tag::AnnotationXml) {
        const std::string* encoding = tag.attribute("encoding");
        // The attribute may be absent, so the pointer is tested before its value is compared.
        info.htmlIntegration = encoding && (equalsIgnoringCase(*encoding, "text/html") ||
                                            equalsIgnoringCase(*encoding, "application/xhtml+xml"));
      }
      break;
    case Namespace::Svg:
      info.special = info.scopeBoundary = info.htmlIntegration =
          t == Tag::ForeignObject || t == Tag::Desc || t == Tag::Title;
      break;
  }
  // Address, div and p are special but do not stop the search for an open list item, following the
  // HTML standard's rule for li, dd and dt.
  info.stopsItems = info.special && !(ns == Namespace::Html && (t == Tag::Address ||
                                                                 t == Tag::Div || t == Tag::P));
  info_.push_back(info);
  return index;
}

// Makes an element that has no tag of its own in the text. It borrows the current token's start as
// an empty span, and scratch_ is reused, so its attribute count is cleared.
int TreeBuilder::createImplied(Tag t, std::string_view name) {
  scratch_.name = name;
  scratch_.span = {token_->span.begin, token_->span.begin};
  scratch_.attributeCount = 0;
  const int e = create(scratch_, Namespace::Html, t);
  doc_.elements[e].opened = Opened::Implied;
  return e;
}

// Chooses where a new child of target goes. With foster parenting on, content aimed at a table, a
// table section or a row is moved out of the table; other targets are returned unchanged.
int TreeBuilder::appropriateParent(int target) const {
  if (!s_.fosterParenting || target < 0) return target;
  const Tag t = info_[target].tag;  // whatever its namespace, as parse5 reads it
  if ((t != Tag::Table && t != Tag::Tbody && t != Tag::Tfoot &&
                                 t != Tag::Thead && t != Tag::Tr)) {
    return target;
  }
  const int table = topOf(Tag::Table);
  const int templ = topOf(Tag::Template);
  // Both values are stack positions, so the larger is the more deeply nested. With a table at 2
  // and a template at 4, the template takes the content.
  if (templ >= 0 && (table < 0 || templ > table)) return s_.open[templ];
  if (table < 0) return s_.open.front();
  const int parent = doc_.elements[s_.open[table]].parent;
  // A table with no parent in the tree falls back to the element just beneath it on the stack.
  return parent >= 0 ? parent : s_.open[table - 1];
}

// Unlinks the element from its old parent, then puts it at the front of the new parent's child
// list, so firstChild is the newest child. A parent of -1 just detaches it. When moves_ is set,
// the old parent is recorded there first.
void TreeBuilder::setParent(int element, int parent) {
  ElementInfo& info = info_[element];
  const int old = doc_.elements[element].parent;
  if (old >= 0) {
    if (moves_) moves_->push_back({element, old});
    if (info.prevSibling >= 0) info_[info.prevSibling].nextSibling = info.nextSibling;
    else info_[old].firstChild = info.nextSibling;
    if (info.nextSibling >= 0) info_[info.nextSibling].prevSibling = info.prevSibling;
  }
  doc_.elements[element].parent = parent;
  info.prevSibling = -1;
  info.nextSibling = -1;
  if (parent >= 0) {
    info.nextSibling = info_[parent].firstChild;
    if (info.nextSibling >= 0) info_[info.nextSibling].prevSibling = element;
    info_[parent].firstChild = element;
  }
}

void TreeBuilder::insert(int element) {
  // The parent is worked out before the push, because afterwards current() would be the element
  // itself.
  setParent(element, appropriateParent(current()));
  push(element);
}

int TreeBuilder::insertHtml(const Token& tag) {
  const int e = create(tag, Namespace::Html, tag.tag);
  insert(e);
  return e;
}

int TreeBuilder::insertImplied(Tag t, std::string_view name) {
  const int e = createImplied(t, name);
  insert(e);
  return e;
}

// Inserts the element and takes it straight off the stack. It bypasses pop(), whose closed() would
// record an ending based on the current token instead of Closed::Void.
void TreeBuilder::insertVoid(const Token& tag) {
  const int e = insertHtml(tag);
  unindexFrom(static_cast<int>(s_.open.size()) - 1);
  s_.open.pop_back();
  info_[e].stackPos = -1;
  doc_.elements[e].closed = Closed::Void;
  info_[e].ended = true;
  acknowledged_ = true;
}

// The stack of open elements

bool TreeBuilder::isHtmlElement(int element) const {
  return doc_.elements[element].ns == Namespace::Html;
}

bool TreeBuilder::isHtml(int element, Tag t) const {
  return element >= 0 && info_[element].tag == t && isHtmlElement(element);
}

// Gives Unknown for an empty stack and for a foreign element, so an SVG title is not mistaken for
// an HTML one.
Tag TreeBuilder::currentTag() const {
  const int e = current();
  return e >= 0 && isHtmlElement(e) ? info_[e].tag : Tag::Unknown;
}

bool TreeBuilder::currentIs(Tag t) const { return isHtml(current(), t); }

// Adds the stack entries from pos up to the position lists. Going upwards keeps each list in
// ascending order, so its last entry is the topmost match. Entries for these positions must have
// been dropped before.
void TreeBuilder::indexFrom(int pos) {
  for (int p = pos; p < static_cast<int>(s_.open.size()); ++p) {
    const int e = s_.open[p];
    const ElementInfo& info = info_[e];
    info_[e].stackPos = p;
    if (isHtmlElement(e)) {
      if (info.tag == Tag::Unknown) byName_[doc_.elements[e].name].push_back(p);
      else byTag_[static_cast<std::size_t>(info.tag)].push_back(p);
      htmlElements_.push_back(p);
    } else {
      foreignByName_[lowerName(e)].push_back(p);
    }
    if (info.scopeBoundary) boundaries_.push_back(p);
    if (info.special) specials_.push_back(p);
    if (info.stopsItems) stopsItems_.push_back(p);
  }
}

// Drops the index entries of the stack from `pos` up: the last entries of their lists.
void TreeBuilder::unindexFrom(int pos) {
  // Walks down from the top so that each pop_back() removes the entry for p: with five open and
  // pos 3 it handles 4, then 3. It reads s_.open and info_, so it has to run before either is
  // changed.
  for (int p = static_cast<int>(s_.open.size()); p-- > pos;) {
    const int e = s_.open[p];
    const ElementInfo& info = info_[e];
    if (isHtmlElement(e)) {
      if (info.tag == Tag::Unknown) {
        auto it = byName_.find(doc_.elements[e].name);
        it->second.pop_back();
        if (it->second.empty()) byName_.erase(it);
      } else {
        byTag_[static_cast<std::size_t>(info.tag)].pop_back();
      }
      htmlElements_.pop_back();
    } else {
      auto it = foreignByName_.find(lowerName(e));
      it->second.pop_back();
      if (it->second.empty()) foreignByName_.erase(it);
    }
    if (info.scopeBoundary) boundaries_.pop_back();
    if (info.special) specials_.pop_back();
    if (info.stopsItems) stopsItems_.pop_back();
  }
}

// The result refers to a shared scratch string that the next call overwrites.
const std::string& TreeBuilder::lowerName(int element) {
  lowerScratch_ = doc_.elements[element].name;
  for (char& c : lowerScratch_)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
  return lowerScratch_;
}

void TreeBuilder::push(int element) {
  s_.open.push_back(element);
  indexFrom(static_cast<int>(s_.open.size()) - 1);
}

void TreeBuilder::closed(int element) {
  Element& e = doc_.elements[element];
  info_[element].stackPos = -1;
  // The first recorded ending wins: an element already ended by endsWith() keeps that record when
  // it later leaves the stack.
  if (info_[element].ended) return;
  info_[element].ended = true;
  if (e.closed == Closed::Void) return;
  const Token& t = *token_;
  if (t.type == TokenType::EndOfFile) {
    e.closed = Closed::AtEndOfFile;
  } else if (t.type == TokenType::EndTag) {
    e.closed = t.name == e.name ? Closed::ByEndTag
                                                           : Closed::ByOtherEndTag;
    e.endTag = t.span;
  } else {
    e.closed = Closed::Implied;
    // An implied end is an empty span where the current token begins.
    e.endTag = {t.span.begin, t.span.begin};
  }
}

// Records an ending without taking the element off the stack. A negative index or an element that
// has already ended is ignored.
void TreeBuilder::endsWith(int element, Closed how) {
  if (element < 0 || info_[element].ended) return;
  info_[element].ended = true;
  doc_.elements[element].closed = how;
  doc_.elements[element].endTag = token_->span;
}

// Needs a non-empty stack. The index entries go first, while the element is still there to be
// looked up.
void TreeBuilder::pop() {
  const int top = static_cast<int>(s_.open.size()) - 1;
  unindexFrom(top);
  closed(s_.open.back());
  s_.open.pop_back();
}

// Pops up to and including the nearest HTML element t. If there is none the whole stack is
// emptied, so callers should know that t is open.
void TreeBuilder::popUntil(Tag t) {
  while (!s_.open.empty()) {
    const bool last = currentIs(t);
    pop();
    if (last) return;
  }
}

void TreeBuilder::popUntilElement(int element) {
  while (!s_.open.empty()) {
    const bool last = current() == element;
    pop();
    if (last) return;
  }
}

// Takes an element out of the middle of the stack; one that is not open is ignored. Removing
// position 2 of five moves those at 3 and 4 down to 2 and 3, hence the new indexing.
void TreeBuilder::removeFromStack(int element) {
  const int pos = info_[element].stackPos;
  if (pos < 0) return;
  unindexFrom(pos);
  closed(element);
  s_.open.erase(s_.open.begin() + pos);
  indexFrom(pos);
}

void TreeBuilder::insertInStack(int pos, int element) {
  unindexFrom(pos);
  s_.open.insert(s_.open.begin() + pos, element);
  indexFrom(pos);
}

void TreeBuilder::restore(const TreeState& state) {
  unindexFrom(0);
  // Elements open now may be missing from the saved stack, so their positions are cleared before
  // indexFrom() sets those of the restored one.
  for (int e : s_.open) info_[e].stackPos = -1;
  s_ = state;
  indexFrom(0);
}

void TreeBuilder::resume(const TreeState& state, const std::vector<ElementInfo>& infos) {
  // Must come before info_ is replaced, since it reads the old flags to know which lists to
  // shorten.
  unindexFrom(0);
  info_ = infos;
  for (ElementInfo& info : info_) {
    info.stackPos = -1;
    // The child links are cleared and not rebuilt here; restoreWhole() rebuilds them from the
    // parents in the document.
    info.firstChild = info.nextSibling = info.prevSibling = -1;
  }
  s_ = state;
  indexFrom(0);
  // Whether CDATA is allowed depends on the current element, which has just changed with the
  // stack.
  tokenizer_.setAllowCdata(foreignAtCurrent());
}

void TreeBuilder::restoreWhole(const TreeState& state, std::vector<ElementInfo> infos) {
  unindexFrom(0);
  info_ = std::move(infos);
  for (ElementInfo& info : info_) {
    info.stackPos = -1;
    info.firstChild = info.nextSibling = info.prevSibling = -1;
  }
  // The children's order does not matter: only which they are.
  for (int e = 0; e < static_cast<int>(info_.size()); ++e) {
    const int parent = doc_.elements[e].parent;
    if (parent < 0) continue;
    info_[e].nextSibling = info_[parent].firstChild;
    if (info_[e].nextSibling >= 0) info_[info_[e].nextSibling].prevSibling = e;
    // Each child goes in at the front, so children 3 and 5 of one parent end up listed as 5, 3.
    info_[parent].firstChild = e;
  }
  s_ = state;
  indexFrom(0);
  tokenizer_.setAllowCdata(foreignAtCurrent());
}

// Scopes

int TreeBuilder::topOf(Tag t) const {
  // Gives a stack position, not an element, or -1 if none is open. Foreign elements are not in
  // these lists and so are not found.
  const auto& positions = byTag_[static_cast<std::size_t>(t)];
  return positions.empty() ? -1 : positions.back();
}

// Finds the topmost position that closes off the given scope. Table scope has its own short set of
// boundaries; list item and button scope add theirs to the default ones.
int TreeBuilder::boundaryTop(Scope scope) const {
  if (scope == Scope::Table)
    return std::max({topOf(Tag::Html), topOf(Tag::Table), topOf(Tag::Template)});
  int top = boundaries_.empty() ? -1 : boundaries_.back();
  if (scope == Scope::ListItem) top = std::max({top, topOf(Tag::Ol), topOf(Tag::Ul)});
  if (scope == Scope::Button) top = std::max(top, topOf(Tag::Button));
  return top;
}

bool TreeBuilder::inScope(Tag t, Scope scope) const {
  const int pos = topOf(t);
  // Equal positions count, because the element sought may be a boundary itself, such as a table in
  // table scope. With html at 0, p at 2 and button at 3, the p is in default scope (2 >= 0) but
  // not in button scope (2 < 3).
  return pos >= 0 && pos >= boundaryTop(scope);
}

bool TreeBuilder::elementInScope(int element, Scope scope) const {
  const int pos = info_[element].stackPos;
  return pos >= 0 && pos >= boundaryTop(scope);
}

bool TreeBuilder::headingInScope() const {
  // Testing the topmost heading is enough: if it lies below the boundary, so do the others.
  const int top = std::max({topOf(Tag::H1), topOf(Tag::H2), topOf(Tag::H3), topOf(Tag::H4),
                            topOf(Tag::H5), topOf(Tag::H6)});
  return top >= 0 && top >= boundaryTop(Scope::Default);
}

bool TreeBuilder::inSelectScope(Tag t) const {
  for (auto it = s_.open.rbegin(); it != s_.open.rend(); ++it) {
    if (isHtml(*it, t)) return true;
    // Select scope works the other way round: everything except optgroup and option is a boundary.
    if (!isHtml(*it, Tag::Optgroup) && !isHtml(*it, Tag::Option)) return false;
  }
  return false;
}

// Implied end tags

void TreeBuilder::generateImpliedEndTags(Tag except) {
  for (;;) {
    const Tag t = currentTag();
    if (t == except) return;
    switch (t) {
      case Tag::Dd: case Tag::Dt: case Tag::Li: case Tag::Optgroup: case Tag::Option:
      case Tag::P: case Tag::Rb: case Tag::Rp: case Tag::Rt: case Tag::Rtc:
        pop();
        break;
      default: return;
    }
  }
}

void TreeBuilder::generateImpliedEndTagsThoroughly() {
  for (;;) {
    switch (currentTag()) {
      case Tag::Caption: case Tag::Colgroup: case Tag::Dd: case Tag::Dt: case Tag::Li:
      case Tag::Optgroup: case Tag::Option: case Tag::P: case Tag::Rb: case Tag::Rp:
      case Tag::Rt: case Tag::Rtc: case Tag::Tbody: case Tag::Td: case Tag::Tfoot:
      case Tag::Th: case Tag::Thead: case Tag::Tr:
        pop();
        break;
      default: return;
    }
  }
}

// Expects an open p, since popUntil() would otherwise empty the stack. Generating implied end tags
// stops at the p, so anything else still on top was left unclosed and is reported.
void TreeBuilder::closeP() {
  generateImpliedEndTags(Tag::P);
  if (!currentIs(Tag::P)) error(ErrorCode::UnclosedElements, current());
  popUntil(Tag::P);
}

// Derives the mode from the stack, from the top down; the first element that determines a mode
// wins. If none does, the result is InBody.
void TreeBuilder::resetInsertionMode() {
  for (int pos = static_cast<int>(s_.open.size()) - 1; pos >= 0; --pos) {
    const int node = s_.open[pos];
    const bool last = pos == 0;
    // By the name alone, whatever the namespace, as parse5 does.
    const Tag t = info_[node].tag;
    switch (t) {
      case Tag::Select:
        // A select inside a table needs its own mode, but a template in between hides that table.
        for (int a = pos - 1; a > 0; --a) {
          if (info_[s_.open[a]].tag == Tag::Template) break;
          if (info_[s_.open[a]].tag == Tag::Table) {
            s_.mode = Mode::InSelectInTable;
            return;
          }
        }
        s_.mode = Mode::InSelect;
        return;
      case Tag::Td:
      case Tag::Th:
        // At the bottom of the stack a cell does not give InCell; it drops to the check below and
        // becomes InBody.
        if (last) break;
        s_.mode = Mode::InCell;
        return;
      case Tag::Tr: s_.mode = Mode::InRow; return;
      case Tag::Tbody: case Tag::Thead: case Tag::Tfoot: s_.mode = Mode::InTableBody; return;
      case Tag::Caption: s_.mode = Mode::InCaption; return;
      case Tag::Colgroup: s_.mode = Mode::InColumnGroup; return;
      case Tag::Table: s_.mode = Mode::InTable; return;
      case Tag::Template:
        if (s_.templateModes.empty()) break;  // a foreign element named template
        s_.mode = s_.templateModes.back();
        return;
      case Tag::Head:
        if (last) break;
        s_.mode = Mode::InHead;
        return;
      case Tag::Body: s_.mode = Mode::InBody; return;
      case Tag::Frameset: s_.mode = Mode::InFrameset; return;
      case Tag::Html:
        s_.mode = s_.head < 0 ? Mode::BeforeHead : Mode::AfterHead;
        return;
      default: break;
    }
    if (last) {
      s_.mode = Mode::InBody;
      return;
    }
  }
  s_.mode = Mode::InBody;
}

// Tables

void TreeBuilder::clearToTableContext() {
  while (!currentIs(Tag::Table) && !currentIs(Tag::Template) && !currentIs(Tag::Html)) pop();
}

// Pops until a table section, template or html element is on top, which stays open. The loop
// relies on one of these being on the stack.
void TreeBuilder::clearToTableBodyContext() {
  while (!currentIs(Tag::Tbody) && !currentIs(Tag::Tfoot) && !currentIs(Tag::Thead) &&
         !currentIs(Tag::Template) && !currentIs(Tag::Html)) {
    pop();
  }
}

void TreeBuilder::clearToTableRowContext() {
  while (!currentIs(Tag::Tr) && !currentIs(Tag::Template) && !currentIs(Tag::Html)) pop();
}

// Closes the open cell and whatever is still open inside it, reporting an error if anything but
// the cell is on top after the implied end tags.
void TreeBuilder::closeCell() {
  generateImpliedEndTags();
  if (!currentIs(Tag::Td) && !currentIs(Tag::Th)) error(ErrorCode::UnclosedElements, current());
  while (!s_.open.empty()) {
    const bool last = currentIs(Tag::Td) || currentIs(Tag::Th);
    pop();
    if (last) break;
  }
  clearToLastMarker();
  s_.mode = Mode::InRow;
}

// Where CDATA sections are read as such: in a foreign element that is no integration point
// (parse5's reading; the standard asks only for a foreign element).
bool TreeBuilder::foreignAtCurrent() const {
  // An empty stack gives -1, which counts as not foreign.
  const int e = current();
  if (e < 0 || isHtmlElement(e) || info_[e].htmlIntegration) return false;
  return !(doc_.elements[e].ns == Namespace::MathMl && isMathText(info_[e].tag));
}

}  // namespace tagwright::markup::detail
