// Foreign content: svg and math, their integration points, and the tags that break out.

#include "markup/tree_builder.h"

#include <algorithm>
#include <iterator>

namespace tagwright::markup::detail {
namespace {

// Decides which tokens go by the foreign rules while a foreign element is current, and builds or
// closes elements by them. useForeignRules makes the choice; foreignContent then inserts a start
// tag in the current element's namespace, closes foreign elements for an end tag, or pops back to
// HTML content and hands the token to dispatch. End tags are matched through foreignByName_ and
// htmlElements_, so those indexes must agree with the stack of open elements.
struct Adjusted {
  std::string_view lower;
  std::string_view name;
};

// SVG's element names in their case, by their lower-case spelling (sorted).
constexpr Adjusted kSvgNames[] = {
    {"altglyph", "altGlyph"}, {"altglyphdef", "altGlyphDef"}, {"altglyphitem", "altGlyphItem"},
    {"animatecolor", "animateColor"}, {"animatemotion", "animateMotion"},
    {"animatetransform", "animateTransform"}, {"clippath", "clipPath"},
    {"feblend", "feBlend"}, {"fecolormatrix", "feColorMatrix"},
    {"fecomponenttransfer", "feComponentTransfer"}, {"fecomposite", "feComposite"},
    {"feconvolvematrix", "feConvolveMatrix"}, {"fediffuselighting", "feDiffuseLighting"},
    {"fedisplacementmap", "feDisplacementMap"}, {"fedistantlight", "feDistantLight"},
    {"fedropshadow", "feDropShadow"}, {"feflood", "feFlood"}, {"fefunca", "feFuncA"},
    {"fefuncb", "feFuncB"}, {"fefuncg", "feFuncG"}, {"fefuncr", "feFuncR"},
    {"fegaussianblur", "feGaussianBlur"}, {"feimage", "feImage"}, {"femerge", "feMerge"},
    {"femergenode", "feMergeNode"}, {"femorphology", "feMorphology"},
    {"feoffset", "feOffset"}, {"fepointlight", "fePointLight"},
    {"fespecularlighting", "feSpecularLighting"}, {"fespotlight", "feSpotLight"},
    {"fetile", "feTile"}, {"feturbulence", "feTurbulence"},
    {"foreignobject", "foreignObject"}, {"glyphref", "glyphRef"},
    {"lineargradient", "linearGradient"}, {"radialgradient", "radialGradient"},
    {"textpath", "textPath"},
};

// Start tags that cannot stay in foreign content. A font tag with size=2 breaks out, while a bare
// one is inserted as a foreign element.
bool breaksOut(const Token& t, Tag tag) {
  switch (tag) {
    case Tag::B: case Tag::Big: case Tag::Blockquote: case Tag::Body: case Tag::Br:
    case Tag::Center: case Tag::Code: case Tag::Dd: case Tag::Div: case Tag::Dl: case Tag::Dt:
    case Tag::Em: case Tag::Embed: case Tag::H1: case Tag::H2: case Tag::H3: case Tag::H4:
    case Tag::H5: case Tag::H6: case Tag::Head: case Tag::Hr: case Tag::I: case Tag::Img:
    case Tag::Li: case Tag::Listing: case Tag::Menu: case Tag::Meta: case Tag::Nobr:
    case Tag::Ol: case Tag::P: case Tag::Pre: case Tag::Ruby: case Tag::S: case Tag::Small:
    case Tag::Span: case Tag::Strong: case Tag::Strike: case Tag::Sub: case Tag::Sup:
    case Tag::Table: case Tag::Tt: case Tag::U: case Tag::Ul: case Tag::Var:
      return true;
    case Tag::Font:
      return t.attribute("color") || t.attribute("face") || t.attribute("size");
    default: return false;
  }
}

// The namespace is tested too, because an svg element can carry the same tag and is no text point.
bool isMathTextPoint(Namespace ns, Tag t) {
  return ns == Namespace::MathMl &&
         (t == Tag::Mi || t == Tag::Mo || t == Tag::Mn || t == Tag::Ms || t == Tag::Mtext);
}

}  // namespace

bool TreeBuilder::useForeignRules(const Token& t) const {
  const int node = current();
  if (node < 0 || isHtmlElement(node) || t.type == TokenType::EndOfFile) return false;
  const Namespace ns = doc_.elements[node].ns;
  const Tag tag = info_[node].tag;
  const bool start = t.type == TokenType::StartTag;
  const bool chars = t.type == TokenType::Characters;
  // At a text point only characters and start tags, apart from the two names below, switch to
  // HTML; end tags and comments keep to the foreign rules.
  if (isMathTextPoint(ns, tag)) {
    if (chars) return false;
    if (start && t.name != "mglyph" && t.name != "malignmark") return false;
  }
  if (ns == Namespace::MathMl && tag == Tag::AnnotationXml && start && t.name == "svg")
    return false;
  // End tags are left out so that the integration point's own end tag still reaches foreignContent
  // and is matched there.
  if (info_[node].htmlIntegration && (start || chars)) return false;
  return true;
}

void TreeBuilder::insertForeign(const Token& t, Namespace ns) {
  const Tag tag = t.tag;  // by the name in lower case
  int e;
  if (ns == Namespace::Svg) {
    // The search stops at the first key not below the name, hence the equality test after it:
    // "circle" stops at "clippath" and keeps its spelling, "foreignobject" becomes
    // "foreignObject". An entry added out of order can make lookups miss.
    const auto* it = std::lower_bound(
        std::begin(kSvgNames), std::end(kSvgNames), std::string_view(t.name),
        [](const Adjusted& a, std::string_view v) { return a.lower < v; });
    if (it != std::end(kSvgNames) && it->lower == t.name) {
      scratch_ = t;
      scratch_.name = it->name;
      e = create(scratch_, ns, tag);
    } else {
      e = create(t, ns, tag);
    }
  } else {
    e = create(t, ns, tag);
  }
  insert(e);
  // Such an element has no content, so it leaves the stack at once. Its ending is recorded before
  // the pop, because the first one recorded counts.
  if (t.selfClosing) {
    doc_.elements[e].closed = Closed::Void;
    info_[e].ended = true;
    pop();
    acknowledged_ = true;
  }
}

void TreeBuilder::foreignContent(const Token& t) {
  if (t.type == TokenType::Comment) return;
  if (t.type == TokenType::Doctype) return doctype(t);
  const Tag tag = t.tag;
  if (t.type == TokenType::StartTag) {
    if (breaksOut(t, tag)) {
      error(ErrorCode::ForeignContentBreakout);
      // Stops at the nearest element whose content goes by the HTML rules and leaves it open. With
      // html, body, svg and g open, a div start tag pops g and svg, and body is current when the
      // tag is dispatched.
      while (!s_.open.empty()) {
        const int node = current();
        if (isHtmlElement(node) || info_[node].htmlIntegration ||
            isMathTextPoint(doc_.elements[node].ns, info_[node].tag)) {
          break;
        }
        pop();
      }
      return dispatch(t);
    }
    insertForeign(t, doc_.elements[current()].ns);
    return;
  }
  // breaksOut is asked about start tags only; these two end tags leave foreign content in the same
  // way.
  if (tag == Tag::P || tag == Tag::Br) {
    error(ErrorCode::ForeignContentBreakout);
    while (!s_.open.empty()) {
      const int node = current();
      if (isHtmlElement(node) || info_[node].htmlIntegration ||
          isMathTextPoint(doc_.elements[node].ns, info_[node].tag)) {
        break;
      }
      pop();
    }
    return dispatch(t);
  }
  // An end tag: the innermost foreign element of its name (in any case), unless an HTML
  // element comes first; found in the indexes, not by walking the stack.
  const int top = static_cast<int>(s_.open.size()) - 1;
  int pos = -1;
  if (auto it = foreignByName_.find(t.name); it != foreignByName_.end()) pos = it->second.back();
  // Also reported when no foreign element has the name, as pos is then -1.
  if (pos != top) error(ErrorCode::UnexpectedEndTag, current());
  const int html = htmlElements_.empty() ? -1 : htmlElements_.back();
  // The root at position 0 is not closed here, and an HTML element above the match takes
  // precedence over it.
  if (pos > 0 && pos > html) {
    const int node = s_.open[pos];
    info_[node].ended = true;
    doc_.elements[node].closed = Closed::ByEndTag;
    doc_.elements[node].endTag = t.span;
    popUntilElement(node);
    return;
  }
  // With html at 1, top at 3 and no match, the insertion mode decides what the end tag does,
  // although a foreign element is still current.
  if (html >= 0 && html < top) dispatch(t);
}

}  // namespace tagwright::markup::detail
