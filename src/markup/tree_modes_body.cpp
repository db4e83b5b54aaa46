// The "in body" insertion mode.

#include "markup/tree_builder.h"

namespace tagwright::markup::detail {
namespace {

// Start tags that end an open p and then insert with no further work. P is in the list, so a
// second p closes the first instead of nesting in it. Tags that close a p but need more steps,
// such as headings, pre, form or hr, stay out and are handled in the switches below.
bool closesP(Tag t) {
  switch (t) {
    case Tag::Address: case Tag::Article: case Tag::Aside: case Tag::Blockquote:
    case Tag::Center: case Tag::Details: case Tag::Dialog: case Tag::Dir: case Tag::Div:
    case Tag::Dl: case Tag::Fieldset: case Tag::Figcaption: case Tag::Figure: case Tag::Footer:
    case Tag::Header: case Tag::Hgroup: case Tag::Main: case Tag::Menu: case Tag::Nav:
    case Tag::Ol: case Tag::P: case Tag::Search: case Tag::Section: case Tag::Summary:
    case Tag::Ul:
      return true;
    default: return false;
  }
}

// A range test, so it holds only while H1 to H6 stay consecutive in the Tag enum.
bool isHeading(Tag t) { return t >= Tag::H1 && t <= Tag::H6; }

// A and Nobr are left out on purpose: their start tags need extra steps, and endTagInBody adds
// them back by name for the end tag.
bool isFormatting(Tag t) {
  switch (t) {
    case Tag::B: case Tag::Big: case Tag::Code: case Tag::Em: case Tag::Font: case Tag::I:
    case Tag::S: case Tag::Small: case Tag::Strike: case Tag::Strong: case Tag::Tt: case Tag::U:
      return true;
    default: return false;
  }
}

}  // namespace

// Characters do nothing here because process() sends them through processChars; only tags,
// doctypes and the end of the file have work to do.
void TreeBuilder::modeInBody(const Token& t) {
  switch (t.type) {
    case TokenType::StartTag: return startTagInBody(t);
    case TokenType::EndTag: return endTagInBody(t);
    case TokenType::Comment: return;
    case TokenType::Doctype: return doctype(t);
    case TokenType::EndOfFile:
      // While a template is open its own mode decides how the file ends, so this test comes before
      // the report on unclosed elements.
      if (!s_.templateModes.empty()) return modeInTemplate(t);
      // Walks from the innermost element outwards. The `continue` moves on past elements whose end
      // tag may be left out; the first other element is reported and the break after the switch
      // ends the walk, so there is one error at most.
      for (auto it = s_.open.rbegin(); it != s_.open.rend(); ++it) {
        // An element outside the HTML namespace becomes Unknown, so an open svg counts as unclosed
        // whatever its local name is.
        switch (isHtmlElement(*it) ? info_[*it].tag : Tag::Unknown) {
          case Tag::Dd: case Tag::Dt: case Tag::Li: case Tag::Optgroup: case Tag::Option:
          case Tag::P: case Tag::Rb: case Tag::Rp: case Tag::Rt: case Tag::Rtc: case Tag::Tbody:
          case Tag::Td: case Tag::Tfoot: case Tag::Th: case Tag::Thead: case Tag::Tr:
          case Tag::Body: case Tag::Html:
            continue;
          default:
            error(ErrorCode::UnclosedElements, *it);
        }
        break;
      }
      return endOfFile(t);
    case TokenType::Characters: return;
  }
}

// Sorts the tags in stages: plain blocks, then formatting elements, then the tags with cases of
// their own, and the rest through startTagInBodyRare. An element that can hold inline content
// calls reconstructFormatting before it is inserted, so formatting cut off earlier is reopened
// around it.
void TreeBuilder::startTagInBody(const Token& t) {
  const Tag tag = t.tag;
  if (closesP(tag)) {
    if (inScope(Tag::P, Scope::Button)) closeP();
    insertHtml(t);
    return;
  }
  if (isFormatting(tag)) {
    reconstructFormatting();
    // The element goes on the open stack and in the formatting list. The list entry is what lets
    // reconstructFormatting open it again after a block has closed it.
    pushFormatting(insertHtml(t), t);
    return;
  }
  switch (tag) {
    case Tag::Li:
    case Tag::Dd:
    case Tag::Dt: {
      s_.framesetOk = false;
      // For dd and dt the larger position wins, so whichever of the two was opened last is the one
      // that ends.
      const int at = tag == Tag::Li ? topOf(Tag::Li) : std::max(topOf(Tag::Dd), topOf(Tag::Dt));
      // An item is closed only if no stopping element lies above it. With html 0, body 1, ul 2, li
      // 3 and a last stop at 2, the li at 3 is closed. With a nested ul at 4 as the last stop, 3
      // is below 4, so the outer li stays open and the new one nests.
      if (at >= 0 && at >= (stopsItems_.empty() ? -1 : stopsItems_.back())) {
        const Tag found = info_[s_.open[at]].tag;
        // The item's own tag is exempt, so the implied closing halts at the item and the check
        // below can tell whether something else was left open inside it.
        generateImpliedEndTags(found);
        if (!currentIs(found)) error(ErrorCode::UnclosedElements, current());
        popUntil(found);
      }
      if (inScope(Tag::P, Scope::Button)) closeP();
      insertHtml(t);
      return;
    }
    case Tag::Span: case Tag::Unknown:
      reconstructFormatting();
      insertHtml(t);
      return;
    case Tag::H1: case Tag::H2: case Tag::H3: case Tag::H4: case Tag::H5: case Tag::H6:
      if (inScope(Tag::P, Scope::Button)) closeP();
      // Only a heading that is the current element is closed. In h1, span, h2 the span is current,
      // so the h2 nests inside the h1.
      if (isHeading(currentTag())) {
        error(ErrorCode::UnexpectedStartTag, current());
        pop();
      }
      insertHtml(t);
      return;
    case Tag::A: {
      for (int i = tagCount(Tag::A) ? static_cast<int>(s_.formatting.size()) - 1 : -1; i >= 0;
           --i) {
        const FormattingEntry& entry = s_.formatting[i];
        // A negative element is a marker. Entries before it belong to an outer context, such as
        // the content around an object or a template, and must not be touched.
        if (entry.element < 0) break;
        if (entry.tag != Tag::A) continue;
        // Copied out first, because `entry` refers into the formatting list, which the calls below
        // change.
        const int old = entry.element;
        error(ErrorCode::MisnestedFormattingElement, old);
        adoptionAgency(t);
        // adoptionAgency may leave the old link in the formatting list or on the stack, so both
        // are cleared. Otherwise reconstructFormatting could reopen it around the new link.
        removeFormatting(old);
        if (info_[old].stackPos >= 0) removeFromStack(old);
        break;
      }
      reconstructFormatting();
      pushFormatting(insertHtml(t), t);
      return;
    }
    case Tag::Nobr:
      // Comes before the scope test, since it may reopen a nobr that the test then has to find.
      reconstructFormatting();
      if (inScope(Tag::Nobr, Scope::Default)) {
        error(ErrorCode::MisnestedFormattingElement);
        // No nobr after the last marker (a template's): the nobr in scope ends as an end tag
        // would end it.
        if (!adoptionAgency(t)) anyOtherEndTagInBody(t);
        // Ending the old nobr may also have closed other formatting elements; they are reopened so
        // the new nobr lands inside them.
        reconstructFormatting();
      }
      pushFormatting(insertHtml(t), t);
      return;
    case Tag::Area: case Tag::Br: case Tag::Embed: case Tag::Img: case Tag::Keygen:
    case Tag::Wbr:
      reconstructFormatting();
      insertVoid(t);
      s_.framesetOk = false;
      return;
    case Tag::Input: {
      reconstructFormatting();
      insertVoid(t);
      const std::string* type = t.attribute("type");
      // Only type="hidden" in any letter case leaves framesetOk alone; a missing type or another
      // value clears it. The length test comes first, which keeps the indexes 0 to 5 in range.
      // Setting bit 0x20 folds ASCII capitals: 'H' is 0x48 and becomes 0x68, 'h'.
      if (!type || type->size() != 6 || (((*type)[0] | 0x20) != 'h') ||
          [&] {
            for (int i = 0; i < 6; ++i)
              if (((*type)[i] | 0x20) != "hidden"[i]) return true;
            return false;
          }()) {
        s_.framesetOk = false;
      }
      return;
    }
    default: return startTagInBodyRare(t, tag);
  }
}

void TreeBuilder::startTagInBodyRare(const Token& t, Tag tag) {
  switch (tag) {
    case Tag::Html:
      error(ErrorCode::UnexpectedStartTag);
      return;
    case Tag::Base: case Tag::Basefont: case Tag::Bgsound: case Tag::Link: case Tag::Meta:
    case Tag::Noframes: case Tag::Script: case Tag::Style: case Tag::Template: case Tag::Title:
      return modeInHead(t);
    case Tag::Body:
      error(ErrorCode::UnexpectedStartTag);
      // The flag falls only when a body is really open as the second element and no template is on
      // the stack.
      if (s_.open.size() > 1 && isHtml(s_.open[1], Tag::Body) && topOf(Tag::Template) < 0)
        s_.framesetOk = false;
      return;
    case Tag::Frameset:
      error(ErrorCode::UnexpectedStartTag);
      // A frameset can replace the body only while framesetOk holds, that is, before anything that
      // counts as visible content has been seen.
      if (s_.open.size() < 2 || !isHtml(s_.open[1], Tag::Body) || !s_.framesetOk) return;
      // The body is detached from its parent while s_.open[1] still names it; the loop then pops
      // down to the html element, and the frameset takes the body's place.
      setParent(s_.open[1], -1);
      while (s_.open.size() > 1) pop();
      insertHtml(t);
      s_.mode = Mode::InFrameset;
      return;
    case Tag::Pre: case Tag::Listing:
      if (inScope(Tag::P, Scope::Button)) closeP();
      insertHtml(t);
      s_.framesetOk = false;
      return;
    case Tag::Form:
      // s_.form holds the open form outside templates and is -1 when there is none. It blocks
      // nested forms, but inside a template it is neither obeyed nor set, so forms there are
      // independent of the outer one.
      if (s_.form >= 0 && topOf(Tag::Template) < 0) {
        error(ErrorCode::UnexpectedStartTag);
        return;
      }
      if (inScope(Tag::P, Scope::Button)) closeP();
      {
        const int form = insertHtml(t);
        if (topOf(Tag::Template) < 0) s_.form = form;
      }
      return;
    case Tag::Plaintext:
      if (inScope(Tag::P, Scope::Button)) closeP();
      insertHtml(t);
      tokenizer_.setState(TokenizerState::Plaintext);
      return;
    case Tag::Button:
      if (inScope(Tag::Button, Scope::Default)) {
        error(ErrorCode::UnexpectedStartTag);
        generateImpliedEndTags();
        popUntil(Tag::Button);
      }
      reconstructFormatting();
      insertHtml(t);
      s_.framesetOk = false;
      return;
    case Tag::Applet: case Tag::Marquee: case Tag::Object:
      reconstructFormatting();
      insertHtml(t);
      // The marker shields formatting outside the element from what happens inside it. The
      // matching end tag removes it with clearToLastMarker.
      pushMarker();
      s_.framesetOk = false;
      return;
    case Tag::Table:
      // In quirks mode the table stays inside the open p; otherwise the p ends first.
      if (!s_.quirks && inScope(Tag::P, Scope::Button)) closeP();
      insertHtml(t);
      s_.framesetOk = false;
      s_.mode = Mode::InTable;
      return;
    case Tag::Param: case Tag::Source: case Tag::Track:
      insertVoid(t);
      return;
    case Tag::Hr:
      if (inScope(Tag::P, Scope::Button)) closeP();
      insertVoid(t);
      s_.framesetOk = false;
      return;
    case Tag::Image:
      error(ErrorCode::UnexpectedStartTag);
      reconstructFormatting();  // before the copy below: reconstruction makes its own
      // The token is const, so the tag is renamed in a copy, and the element is built as an img
      // with the same attributes.
      scratch_ = t;
      scratch_.name = "img";
      scratch_.tag = Tag::Img;
      insertVoid(scratch_);
      s_.framesetOk = false;
      return;
    case Tag::Textarea:
      insertHtml(t);
      tokenizer_.setState(TokenizerState::Rcdata);
      // Saved before s_.mode is overwritten, because modeText returns to this mode at the end tag.
      s_.originalMode = s_.mode;
      s_.framesetOk = false;
      s_.mode = Mode::Text;
      return;
    case Tag::Xmp:
      if (inScope(Tag::P, Scope::Button)) closeP();
      reconstructFormatting();
      s_.framesetOk = false;
      return rawText(t, TokenizerState::Rawtext);
    case Tag::Iframe:
      s_.framesetOk = false;
      return rawText(t, TokenizerState::Rawtext);
    case Tag::Noembed: return rawText(t, TokenizerState::Rawtext);
    case Tag::Noscript:
      if (kScripting) return rawText(t, TokenizerState::Rawtext);
      reconstructFormatting();
      insertHtml(t);
      return;
    case Tag::Select:
      reconstructFormatting();
      insertHtml(t);
      s_.framesetOk = false;
      // The mode still names the table context when a table mode has passed the tag on to here,
      // and that picks the variant: from InCell the result is InSelectInTable, from InBody it is
      // InSelect.
      s_.mode = s_.mode == Mode::InTable || s_.mode == Mode::InCaption ||
                        s_.mode == Mode::InTableBody || s_.mode == Mode::InRow ||
                        s_.mode == Mode::InCell
                    ? Mode::InSelectInTable
                    : Mode::InSelect;
      return;
    case Tag::Optgroup: case Tag::Option:
      if (currentIs(Tag::Option)) pop();
      reconstructFormatting();
      insertHtml(t);
      return;
    case Tag::Rb: case Tag::Rtc:
      if (inScope(Tag::Ruby, Scope::Default)) {
        generateImpliedEndTags();
        if (!currentIs(Tag::Ruby)) error(ErrorCode::UnexpectedStartTag, current());
      }
      insertHtml(t);
      return;
    case Tag::Rp: case Tag::Rt:
      if (inScope(Tag::Ruby, Scope::Default)) {
        // Rtc is exempt, so an rt or rp after an open rtc goes inside it. For rb and rtc above
        // nothing is exempt, and the open rtc ends first.
        generateImpliedEndTags(Tag::Rtc);
        if (!currentIs(Tag::Rtc) && !currentIs(Tag::Ruby))
          error(ErrorCode::UnexpectedStartTag, current());
      }
      insertHtml(t);
      return;
    case Tag::Math:
    case Tag::Svg:
      reconstructFormatting();
      insertForeign(t, tag == Tag::Math ? Namespace::MathMl : Namespace::Svg);
      return;
    // Table parts and head or frame tags make no sense directly in the body, so the tag is dropped
    // and its content stays with the current element.
    case Tag::Caption: case Tag::Col: case Tag::Colgroup: case Tag::Frame: case Tag::Head:
    case Tag::Tbody: case Tag::Td: case Tag::Tfoot: case Tag::Th: case Tag::Thead: case Tag::Tr:
      error(ErrorCode::UnexpectedStartTag);
      return;
    default:
      reconstructFormatting();
      insertHtml(t);
      return;
  }
}

void TreeBuilder::endTagInBody(const Token& t) {
  const Tag tag = t.tag;
  if (isFormatting(tag) || tag == Tag::A || tag == Tag::Nobr) {
    // When adoptionAgency returns false it has not handled the tag, which is then matched like
    // that of an ordinary element.
    if (!adoptionAgency(t)) anyOtherEndTagInBody(t);
    return;
  }
  switch (tag) {
    case Tag::Template: return modeInHead(t);
    case Tag::Body:
    case Tag::Html:
      if (!inScope(Tag::Body, Scope::Default)) {
        error(ErrorCode::UnexpectedEndTag);
        return;
      }
      for (auto it = s_.open.rbegin(); it != s_.open.rend(); ++it) {
        switch (isHtmlElement(*it) ? info_[*it].tag : Tag::Unknown) {
          case Tag::Dd: case Tag::Dt: case Tag::Li: case Tag::Optgroup: case Tag::Option:
          case Tag::P: case Tag::Rb: case Tag::Rp: case Tag::Rt: case Tag::Rtc: case Tag::Tbody:
          case Tag::Td: case Tag::Tfoot: case Tag::Th: case Tag::Thead: case Tag::Tr:
          case Tag::Body: case Tag::Html:
            continue;
          default:
            error(ErrorCode::UnclosedElements, *it);
        }
        break;
      }
      // Set before the dispatch below, so that an html end tag is taken up by modeAfterBody. The
      // body stays on the stack, since later content may still return to it.
      s_.mode = Mode::AfterBody;
      if (tag == Tag::Html) return dispatch(t);
      if (s_.open.size() > 1 && isHtml(s_.open[1], Tag::Body))
        endsWith(s_.open[1], Closed::ByEndTag);
      return;
    case Tag::Address: case Tag::Article: case Tag::Aside: case Tag::Blockquote:
    case Tag::Button: case Tag::Center: case Tag::Details: case Tag::Dialog: case Tag::Dir:
    case Tag::Div: case Tag::Dl: case Tag::Fieldset: case Tag::Figcaption: case Tag::Figure:
    case Tag::Footer: case Tag::Header: case Tag::Hgroup: case Tag::Listing: case Tag::Main:
    case Tag::Menu: case Tag::Nav: case Tag::Ol: case Tag::Pre: case Tag::Search:
    case Tag::Section:
    case Tag::Summary: case Tag::Ul:
    case Tag::Applet: case Tag::Marquee: case Tag::Object:
      if (!inScope(tag, Scope::Default)) {
        error(ErrorCode::UnexpectedEndTag);
        return;
      }
      // Order matters: elements with optional end tags close silently, then whatever is still
      // current is reported. In div, p the p goes without an error; in div, span the span is
      // reported.
      generateImpliedEndTags();
      if (!currentIs(tag)) error(ErrorCode::UnclosedElements, current());
      popUntil(tag);
      if (tag == Tag::Applet || tag == Tag::Marquee || tag == Tag::Object) clearToLastMarker();
      return;
    case Tag::Form:
      if (topOf(Tag::Template) < 0) {
        const int node = s_.form;
        // Cleared before the scope test, so even a rejected end tag lets a later form start.
        s_.form = -1;
        if (node < 0 || !elementInScope(node, Scope::Default)) {
          error(ErrorCode::UnexpectedEndTag);
          return;
        }
        generateImpliedEndTags();
        if (current() != node) error(ErrorCode::UnclosedElements, current());
        // Takes out only the form itself. With form, div open, the div stays on the stack and goes
        // on receiving content.
        removeFromStack(node);
        return;
      }
      // Inside a template s_.form does not track the form, so it is found by tag and closed like a
      // block.
      if (!inScope(Tag::Form, Scope::Default)) {
        error(ErrorCode::UnexpectedEndTag);
        return;
      }
      generateImpliedEndTags();
      if (!currentIs(Tag::Form)) error(ErrorCode::UnclosedElements, current());
      popUntil(Tag::Form);
      return;
    case Tag::P:
      if (!inScope(Tag::P, Scope::Button)) {
        error(ErrorCode::UnexpectedEndTag);
        // A p end tag without an open p yields an empty p: one is inserted here and closed at once
        // below.
        insertImplied(Tag::P, "p");
      }
      closeP();
      return;
    case Tag::Li:
    case Tag::Dd:
    case Tag::Dt:
      // List item scope keeps an li end tag inside a nested list from closing an li of the outer
      // list.
      if (!inScope(tag, tag == Tag::Li ? Scope::ListItem : Scope::Default)) {
        error(ErrorCode::UnexpectedEndTag);
        return;
      }
      generateImpliedEndTags(tag);
      if (!currentIs(tag)) error(ErrorCode::UnclosedElements, current());
      popUntil(tag);
      return;
    case Tag::H1: case Tag::H2: case Tag::H3: case Tag::H4: case Tag::H5: case Tag::H6:
      // Any heading end tag closes any open heading: an h3 end tag with an h1 open is reported as
      // a mismatch, yet the h1 is closed.
      if (!headingInScope()) {
        error(ErrorCode::UnexpectedEndTag);
        return;
      }
      generateImpliedEndTags();
      if (!currentIs(tag)) error(ErrorCode::UnclosedElements, current());
      while (!s_.open.empty()) {
        // Read before pop(), because afterwards the current element is a different one.
        const bool last = isHeading(currentTag());
        pop();
        if (last) break;
      }
      return;
    case Tag::Br:
      error(ErrorCode::UnexpectedEndTag);
      reconstructFormatting();
      {
        // A br end tag acts as a br start tag without attributes. The element can hold nothing, so
        // it leaves the stack at once.
        const int br = insertImplied(Tag::Br, "br");
        pop();
        doc_.elements[br].closed = Closed::ByEndTag;
      }
      acknowledged_ = true;
      s_.framesetOk = false;
      return;
    default: return anyOtherEndTagInBody(t);
  }
}

}  // namespace tagwright::markup::detail
