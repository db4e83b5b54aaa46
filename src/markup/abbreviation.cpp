/*
 * Turns an abbreviation into HTML in four passes: parsing gives statements, unrolling makes a node
 * for each repeated copy with its numbers filled in, resolving settles names and attributes, and
 * writing lays out the text. The order matters: h$*3 has to become h1, h2 and h3 before names are
 * looked up, and the layout depends on the resolved names. The first three passes can refuse, and
 * then the whole expansion is none. The writer cannot refuse, and relies on what was turned away
 * before it, such as a void element with content.
 */
#include "markup/abbreviation.h"

#include <algorithm>
#include <array>
#include <utility>

#include <QByteArrayView>

#include "markup/abbreviation_syntax.h"
#include "markup/html_tags.h"

namespace tagwright::markup {
namespace {

using detail::Attribute;
using detail::isAsciiLetter;
using detail::isDigit;
using detail::Statement;

// Emmet's HTML output keeps fewer inline siblings than this on one line.
constexpr int kInlineBreak = 3;

// Changes ASCII letters only, whatever the locale, so the bytes of a UTF-8 character pass through
// untouched.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// Compares exactly, so the callers pass a lower-cased name and keep their lists in lower case.
bool oneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Emmet's inline-level elements: kept on their parent's line.
bool isInlineName(std::string_view name) {
  // The string made by lower() lives until the whole return expression is done, so the view oneOf
  // takes of it stays valid.
  return oneOf(lower(name),
               {"a",     "abbr",   "acronym", "applet", "b",      "basefont", "bdo",    "big",
                "br",    "button", "cite",    "code",   "del",    "dfn",      "em",     "font",
                "i",     "iframe", "img",     "input",  "ins",    "kbd",      "label",  "map",
                "object", "q",     "s",       "samp",   "select", "small",    "span",   "strike",
                "strong", "sub",   "sup",     "textarea", "tt",   "u",        "var"});
}

// Attributes whose presence is their value: written bare when given no value.
bool isBooleanAttribute(std::string_view name) {
  return oneOf(lower(name),
               {"contenteditable", "seamless", "async", "autofocus", "autoplay", "checked",
                "controls", "defer", "disabled", "formnovalidate", "hidden", "ismap", "loop",
                "multiple", "muted", "novalidate", "readonly", "required", "reversed",
                "selected", "typemustmatch"});
}

// --- Each copy made --------------------------------------------------------------------------

struct Node {
  std::string name;  // empty: text alone, or a name to come from where it stands
  bool hasAttributes = false;
  std::vector<Attribute> attributes;
  bool hasText = false;
  std::string text;
  bool selfClosing = false;
  std::vector<Node> children;
};

// One repeat being unrolled: value is the copy being made, counted from 0, and count is how many
// there will be.
struct Repeater {
  int value = 0;
  int count = 1;
};

// The text with its numbering marks replaced, as Emmet numbers: by the innermost repeat, from 1
// (or the number after @), reversed after @-, padded to as many digits as there are $.
std::string numbered(std::string_view raw, const std::vector<Repeater>& repeaters) {
  std::string out;
  std::size_t at = 0;
  while (at < raw.size()) {
    const char c = raw[at];
    // A backslash is dropped and the character after it kept as it is, so \$ gives a plain $. A
    // backslash at the very end has nothing to escape and is written out.
    if (c == '\\' && at + 1 < raw.size()) {
      out += raw[at + 1];
      at += 2;
      continue;
    }
    if (c != '$') {
      out += c;
      ++at;
      continue;
    }
    std::size_t size = 0;
    while (at < raw.size() && raw[at] == '$') {
      ++size;
      ++at;
    }
    bool reverse = false;
    int base = 1;
    // How many repeats outward the number also counts, one for each ^ after the @.
    int parent = 0;
    if (at < raw.size() && raw[at] == '@') {
      ++at;
      while (at < raw.size() && raw[at] == '^') {
        ++parent;
        ++at;
      }
      if (at < raw.size() && raw[at] == '-') {
        reverse = true;
        ++at;
      }
      if (at < raw.size() && isDigit(raw[at])) {
        // The default of 1 has to go before the digits are read, or $@3 would start from 13. The
        // cap is applied at each digit, so a long run of digits cannot overflow the int.
        base = 0;
        while (at < raw.size() && isDigit(raw[at])) base = std::min(base * 10 + (raw[at++] - '0'), 1000000);
      }
    }
    // Outside any repeat the number is 1, whatever base or direction was written.
    long value = 1;
    if (!repeaters.empty()) {
      const std::size_t last = repeaters.size() - 1;
      const Repeater& repeater = repeaters[last];
      // With $@-3 in a repeat of 3, base is 3 and the copies get 3+3-0-1 = 5, then 4, then 3.
      // Without the minus they get 3, 4, 5.
      value = reverse ? base + repeater.count - repeater.value - 1 : base + repeater.value;
      // Numbering runs on across the outer repeat. For ul*2>li*3 with $@^ in the li, the second
      // list adds 3*1, so its items are 4, 5, 6 after 1, 2, 3.
      if (parent > 0) {
        // More ^ than there are repeats stop at the outermost one; if that is the innermost too,
        // nothing is added.
        const std::size_t outer = last >= std::size_t(parent) ? last - parent : 0;
        if (outer != last) value += long(repeater.count) * repeaters[outer].value;
      }
    }
    std::string digits = std::to_string(value);
    // Pads but never cuts: $$$ turns 7 into 007, while $ leaves 12 whole.
    if (digits.size() < size) digits.insert(0, size - digits.size(), '0');
    out += digits;
  }
  return out;
}

// Copies the parsed statements into nodes, calling itself for children and groups. The repeat
// stack and the node count belong to one abbreviation, so each expansion needs a new Unroller.
// After a false result the output is only partly filled and has to be dropped.
class Unroller {
 public:
  bool statements(const std::vector<Statement>& items, std::vector<Node>& out) {
    for (const Statement& item : items)
      if (!statement(item, out)) return false;
    return true;
  }

 private:
  bool statement(const Statement& item, std::vector<Node>& out) {
    // No repeat was written, so nothing is pushed and any $ inside takes its number from the
    // repeat around it. A written *1 does push one, and numbering starts afresh there.
    if (item.repeat == 0) return copy(item, out);
    repeaters_.push_back({0, item.repeat});
    for (int i = 0; i < item.repeat; ++i) {
      repeaters_.back().value = i;
      if (!copy(item, out)) return false;
    }
    // Reached only when all copies were made; a refusal returns earlier and leaves the stack as it
    // is, since the whole expansion ends with it.
    repeaters_.pop_back();
    return true;
  }

  bool copy(const Statement& item, std::vector<Node>& out) {
    // A group makes no node of its own: its items go straight into the list it stands in, and only
    // they count toward the limit.
    if (item.group) return statements(item.children, out);
    // Counted over the whole abbreviation, because nested repeats multiply: *100 inside *100 is
    // already 10000 copies. The check comes before the copy is built, so the work stops at the
    // limit.
    if (++nodes_ > detail::kMostAbbreviationNodes) return false;
    Node node;
    node.name = numbered(item.name, repeaters_);
    node.hasAttributes = item.hasAttributes;
    for (const Attribute& attribute : item.attributes)
      node.attributes.push_back({numbered(attribute.name, repeaters_),
                                 numbered(attribute.value, repeaters_), attribute.hasValue,
                                 attribute.boolean});
    node.hasText = item.hasText;
    node.text = numbered(item.text, repeaters_);
    node.selfClosing = item.selfClosing;
    std::vector<Node> children;
    if (!statements(item.children, children)) return false;
    // What comes inside a text alone comes after it.
    if (node.name.empty() && !node.hasAttributes) {
      // For {Hi}>b the list gets the text and then the b as its sibling, so a text node never has
      // children in the tree.
      out.push_back(std::move(node));
      for (Node& child : children) out.push_back(std::move(child));
    } else {
      node.children = std::move(children);
      out.push_back(std::move(node));
    }
    return true;
  }

  // The repeats around the statement being copied, innermost last; numbered() counts outward from
  // the end.
  std::vector<Repeater> repeaters_;
  int nodes_ = 0;
};

// --- Names and attributes resolved ------------------------------------------------------------

struct Snippet {
  // Looked up by the lower-cased name as typed, so entries have to be in lower case.
  std::string_view name;
  std::string_view element;
  std::string_view attributes;  // name or name=value, space-separated
};

// The elements Emmet writes with the attributes they always need, and its short names.
constexpr std::array kSnippets{
    Snippet{"a", "a", "href"},
    Snippet{"abbr", "abbr", "title"},
    Snippet{"acr", "acronym", "title"},
    Snippet{"acronym", "acronym", "title"},
    Snippet{"base", "base", "href"},
    Snippet{"bdo", "bdo", "dir"},
    Snippet{"link", "link", "rel=stylesheet href"},
    Snippet{"img", "img", "src alt"},
    Snippet{"iframe", "iframe", "src"},
    Snippet{"embed", "embed", "src type"},
    Snippet{"object", "object", "data type"},
    Snippet{"param", "param", "name value"},
    Snippet{"map", "map", "name"},
    Snippet{"area", "area", "shape coords href alt"},
    Snippet{"form", "form", "action"},
    Snippet{"label", "label", "for"},
    Snippet{"input", "input", "type=text"},
    Snippet{"inp", "input", "name id"},
    Snippet{"select", "select", "name id"},
    Snippet{"option", "option", "value"},
    Snippet{"opt", "option", "value"},
    Snippet{"textarea", "textarea", "name id cols=30 rows=10"},
    Snippet{"video", "video", "src"},
    Snippet{"audio", "audio", "src"},
    Snippet{"script:src", "script", "src"},
    Snippet{"form:get", "form", "action method=get"},
    Snippet{"form:post", "form", "action method=post"},
    Snippet{"input:hidden", "input", "type=hidden name"},
    Snippet{"input:h", "input", "type=hidden name"},
    Snippet{"input:submit", "input", "type=submit value"},
    Snippet{"input:s", "input", "type=submit value"},
    Snippet{"input:button", "input", "type=button value"},
    Snippet{"input:b", "input", "type=button value"},
    Snippet{"btn:s", "button", "type=submit"},
    Snippet{"btn:r", "button", "type=reset"},
    Snippet{"bq", "blockquote", ""},
    Snippet{"fig", "figure", ""},
    Snippet{"figc", "figcaption", ""},
    Snippet{"pic", "picture", ""},
    Snippet{"ifr", "iframe", "src"},
    Snippet{"emb", "embed", "src type"},
    Snippet{"obj", "object", "data type"},
    Snippet{"cap", "caption", ""},
    Snippet{"colg", "colgroup", ""},
    Snippet{"fst", "fieldset", ""},
    Snippet{"fset", "fieldset", ""},
    Snippet{"btn", "button", ""},
    Snippet{"optg", "optgroup", ""},
    Snippet{"tarea", "textarea", "name id cols=30 rows=10"},
    Snippet{"leg", "legend", ""},
    Snippet{"sect", "section", ""},
    Snippet{"art", "article", ""},
    Snippet{"hdr", "header", ""},
    Snippet{"ftr", "footer", ""},
    Snippet{"adr", "address", ""},
    Snippet{"dlg", "dialog", ""},
    Snippet{"str", "strong", ""},
    Snippet{"prog", "progress", ""},
    Snippet{"mn", "main", ""},
    Snippet{"tem", "template", ""},
    Snippet{"datal", "datalist", ""},
    Snippet{"out", "output", ""},
    Snippet{"det", "details", ""},
    Snippet{"sum", "summary", ""},
    Snippet{"src", "source", ""},
};

// The input types Emmet has a name for (input:email), each with a name and an id to fill in.
constexpr std::array<std::string_view, 17> kInputTypes{
    "text", "search", "email",  "url",   "password", "datetime-local", "date", "month", "week",
    "time", "tel",    "number", "color", "checkbox", "radio",          "range", "file"};

// The page Emmet's ! writes.
constexpr std::string_view kPage =
    "{<!DOCTYPE html>}+html[lang=en]>(head>meta[charset=UTF-8]+meta[name=viewport "
    "content=\"width=device-width, initial-scale=1.0\"]+title{Document})+body";

// Splits at single spaces, so a value in the table cannot contain one. From "rel=stylesheet href"
// come rel with its value and href with none, which the writer later leaves as an empty place.
std::vector<Attribute> attributesOf(std::string_view words) {
  std::vector<Attribute> out;
  std::size_t at = 0;
  while (at < words.size()) {
    std::size_t end = words.find(' ', at);
    if (end == std::string_view::npos) end = words.size();
    const std::string_view word = words.substr(at, end - at);
    const std::size_t equals = word.find('=');
    if (equals == std::string_view::npos)
      out.push_back({std::string(word), "", false, false});
    else
      out.push_back({std::string(word.substr(0, equals)), std::string(word.substr(equals + 1)),
                     true, false});
    // After the last word this is one past the end, which ends the loop; an empty string never
    // enters it.
    at = end + 1;
  }
  return out;
}

// The attributes of a snippet and then those written, the written ones taking the place of
// the snippet's of the same name; classes given twice are one, their names joined.
void addAttributes(std::vector<Attribute>& to, std::vector<Attribute> from) {
  // A replaced attribute keeps its position, so input[type=email] still has type first. A bare one
  // does not wipe out a value already there: input[type] keeps type=text.
  for (Attribute& attribute : from) {
    // Searches the list as it grows, so repeats among the written attributes are merged too, not
    // only those shared with a snippet.
    auto same = std::find_if(to.begin(), to.end(), [&attribute](const Attribute& a) {
      return lower(a.name) == lower(attribute.name);
    });
    if (same == to.end()) {
      to.push_back(std::move(attribute));
    } else if (lower(attribute.name) == "class" && same->hasValue && attribute.hasValue) {
      // This is how .a.b becomes class="a b".
      same->value += ' ' + attribute.value;
    } else if (attribute.hasValue || attribute.boolean || !same->hasValue) {
      *same = std::move(attribute);
    }
  }
}

// An element of HTML (obsolete ones too), or an author's own (a custom element, with a hyphen).
bool isKnownName(std::string_view name) {
  const QByteArrayView view(name.data(), qsizetype(name.size()));
  if (html::element(view) != nullptr || html::isObsolete(view)) return true;
  if (name.find('-') == std::string_view::npos || !isAsciiLetter(name[0])) return false;
  // Bytes from 0x80 up are let through so that names may hold non-ASCII letters in UTF-8; the cast
  // is needed because char may be signed.
  return std::all_of(name.begin(), name.end(), [](char c) {
    return isAsciiLetter(c) || isDigit(c) || c == '-' || c == '_' || c == '.' ||
           static_cast<unsigned char>(c) >= 0x80;
  });
}

// The name of a .class or #id alone, where it stands: what its parent holds, as Emmet has it.
std::string impliedName(std::string_view parent) {
  const std::string name = lower(parent);
  static constexpr std::pair<std::string_view, std::string_view> kChildren[] = {
      {"p", "span"},       {"ul", "li"},         {"ol", "li"},        {"table", "tr"},
      {"tr", "td"},        {"tbody", "tr"},      {"thead", "tr"},     {"tfoot", "tr"},
      {"colgroup", "col"}, {"select", "option"}, {"optgroup", "option"}, {"audio", "source"},
      {"video", "source"}, {"object", "param"},  {"map", "area"}};
  // The table goes before the inline test because select, object and map are inline names too, and
  // would otherwise give a span instead of an option, a param or an area.
  for (const auto& [of, child] : kChildren)
    if (name == of) return std::string(child);
  return isInlineName(name) ? "span" : "div";
}

// A name that is not in the HTML table, such as a custom element's, counts as not void and so gets
// an end tag.
bool isVoid(std::string_view name) {
  const HtmlElement* element = html::element(QByteArrayView(name.data(), qsizetype(name.size())));
  return element != nullptr && element->isVoid;
}

// Settles the node before its children, because a nameless child is named after its parent's final
// name: in obj>.x the parent first becomes object, and the child then becomes param. False at any
// depth refuses the whole abbreviation.
bool resolve(Node& node, std::string_view parent) {
  if (!node.name.empty()) {
    const std::string key = lower(node.name);
    // Set aside so that the snippet's attributes can go in first and the written ones be merged
    // over them.
    std::vector<Attribute> written = std::move(node.attributes);
    node.attributes.clear();
    const auto snippet = std::find_if(kSnippets.begin(), kSnippets.end(),
                                      [&key](const Snippet& s) { return s.name == key; });
    if (snippet != kSnippets.end()) {
      node.name = std::string(snippet->element);
      node.attributes = attributesOf(snippet->attributes);
    } else if (key.starts_with("input:") &&
               std::find(kInputTypes.begin(), kInputTypes.end(), key.substr(6)) !=
                   kInputTypes.end()) {
      // input:email has no entry among the snippets, so its type is taken from after the colon,
      // giving type=email and empty name and id.
      node.name = "input";
      node.attributes = attributesOf("type=" + key.substr(6) + " name id");
    } else if (!isKnownName(node.name)) {
      return false;
    }
    node.hasAttributes = node.hasAttributes || !node.attributes.empty();
    addAttributes(node.attributes, std::move(written));
  } else if (node.hasAttributes) {
    node.name = impliedName(parent);
    std::vector<Attribute> written = std::move(node.attributes);
    node.attributes.clear();
    // Merging into an empty list still has an effect: it joins classes given one by one.
    addAttributes(node.attributes, std::move(written));
  }
  // Tested on the resolved name. The writer puts out no content for these elements, so img{text}
  // or br>b would lose what was typed; it is refused instead.
  if (!node.name.empty() && (isVoid(node.name) || node.selfClosing) &&
      (node.hasText || !node.children.empty()))
    return false;
  for (Node& child : node.children)
    if (!resolve(child, node.name.empty() ? parent : std::string_view(node.name))) return false;
  return true;
}

// --- Emmet's HTML output ---------------------------------------------------------------------

bool isSnippet(const Node* node) { return node != nullptr && node->name.empty() && !node->hasAttributes; }

// Text counts as inline. A missing neighbour does not, which is what ends the counting loops in
// shouldFormat at either end of the list.
bool isInline(const Node* node) {
  if (node == nullptr) return false;
  return node->name.empty() ? node->hasText && !node->hasAttributes : isInlineName(node->name);
}

class Writer {
 public:
  explicit Writer(const AbbreviationContext& context) : context_(context) {}

  Expansion write(const std::vector<Node>& nodes) {
    for (std::size_t i = 0; i < nodes.size(); ++i) element(nodes[i], i, nodes, nullptr);
    // Moves the result out, so a Writer serves for one call.
    return std::move(out_);
  }

 private:
  // Takes a signed index so that the neighbour before the first item, at -1, is simply null.
  const Node* at(const std::vector<Node>& items, std::ptrdiff_t index) const {
    return index >= 0 && std::size_t(index) < items.size() ? &items[std::size_t(index)] : nullptr;
  }

  // Whether the node starts a line of its own among its siblings.
  bool shouldFormat(const Node& node, std::size_t index, const std::vector<Node>& items,
                    const Node* parent) const {
    // The first node at the top goes where the abbreviation stood, on a line already begun.
    if (index == 0 && parent == nullptr) return false;
    if (parent != nullptr && isSnippet(parent) && items.size() == 1) return false;
    const auto i = std::ptrdiff_t(index);
    // Two texts side by side would run together, so each goes on its own line.
    if (isSnippet(&node) && (isSnippet(at(items, i - 1)) || isSnippet(at(items, i + 1))))
      return true;
    if (!isInline(&node)) return true;
    // From here on the node is inline. As a first child it still breaks if any sibling is a block;
    // later on, only if the one just before it is.
    if (index == 0) {
      for (const Node& item : items)
        if (!isInline(&item)) return true;
    } else if (!isInline(at(items, i - 1))) {
      return true;
    }
    // Counts the unbroken run of inline siblings around this node, itself included. With a+b+i
    // each of the three finds 3 and breaks; with a+b both find 2 and stay on the line.
    int adjacent = 1;
    for (std::ptrdiff_t before = i - 1; isInline(at(items, before)); --before) ++adjacent;
    for (std::ptrdiff_t after = i + 1; isInline(at(items, after)); ++after) ++adjacent;
    if (adjacent >= kInlineBreak) return true;
    // An inline element that holds something needing its own line gets one as well: in div>a>p the
    // a moves to a new line because of the p.
    for (std::size_t c = 0; c < node.children.size(); ++c)
      if (shouldFormat(node.children[c], c, node.children, parent)) return true;
    return false;
  }

  // A level of 0 or below adds no indent beyond that of the abbreviation's own line.
  void newline(int level) {
    out_.text += context_.newline;
    out_.text += context_.lineIndent;
    for (int i = 0; i < level; ++i) out_.text += context_.indent;
  }

  // Notes the current end of the text, so it has to be called after the opening quote or tag is
  // written and before the closing one. Text is only ever appended, which keeps the places in
  // ascending order.
  void place() { out_.places.push_back(out_.text.size()); }

  void element(const Node& node, std::size_t index, const std::vector<Node>& items,
               const Node* parent) {
    const bool format = shouldFormat(node, index, items, parent);
    // The children of html are not indented.
    const int step =
        parent == nullptr || isSnippet(parent) || lower(parent->name) == "html" ? 0 : 1;
    // Raised before the line break so that the node's own line is indented, and lowered by the
    // same step at the end.
    level_ += step;
    if (format) newline(level_);
    if (!node.name.empty()) {
      out_.text += '<' + node.name;
      for (const Attribute& attribute : node.attributes) {
        out_.text += ' ' + attribute.name;
        if (attribute.hasValue) {
          out_.text += "=\"" + quoted(attribute.value) + '"';
        } else if (!attribute.boolean && !isBooleanAttribute(attribute.name)) {
          // An attribute without a value comes here only if it is not a boolean one; those stay
          // bare, with nothing to fill in.
          out_.text += "=\"";
          place();
          out_.text += '"';
        }
      }
      out_.text += '>';
      // Void and self-closing elements end with the start tag, and neither gets a slash.
      if (!isVoid(node.name) && !node.selfClosing) {
        if (node.hasText) out_.text += node.text;
        for (std::size_t c = 0; c < node.children.size(); ++c)
          element(node.children[c], c, node.children, &node);
        if (!node.hasText && node.children.empty()) {
          // The body of a page gets a line of its own to fill.
          const bool own = lower(node.name) == "body";
          // The level goes up for the empty line and back down before the end tag, so </body>
          // lines up with <body>.
          if (own) newline(++level_);
          place();
          if (own) newline(--level_);
        }
        out_.text += "</" + node.name + '>';
      }
    } else if (node.hasText) {
      // Written without escaping; the doctype of the page made by ! is such a text and has to come
      // out as markup.
      out_.text += node.text;
    }
    // The last child on its own line also puts the parent's end tag on a new one, a level back.
    // Under a top-level html the children are at level 0, so this asks for -1, which gives no
    // indent and puts </html> at the line's start. Nodes at the top leave no line break after
    // them.
    if (format && index == items.size() - 1 && parent != nullptr)
      newline(level_ - (isSnippet(parent) ? 0 : 1));
    level_ -= step;
  }

  // Only the double quote is replaced, as it would end the value; an & stays as typed, so an
  // entity written by the author is kept.
  static std::string quoted(std::string_view value) {
    std::string out;
    for (char c : value) {
      if (c == '"')
        out += "&quot;";
      else
        out += c;
    }
    return out;
  }

  const AbbreviationContext& context_;
  Expansion out_;
  int level_ = 0;
};

}  // namespace

std::optional<Expansion> expandAbbreviation(std::string_view abbreviation,
                                            const AbbreviationContext& context) {
  // Applies only when ! is the whole abbreviation. The page has two statements at the top, so the
  // single-word test below does not stop it.
  if (abbreviation == "!") abbreviation = kPage;
  std::optional<std::vector<Statement>> statements = detail::parseAbbreviation(abbreviation);
  if (!statements) return std::nullopt;
  // A single word among others is a word of the sentence.
  if (context.afterText && statements->size() == 1) {
    // After other text, a lone "a" or "code" is left as prose, while a.x, a*2 or a>b shows enough
    // intent to be expanded.
    const Statement& only = statements->front();
    if (!only.group && !only.hasAttributes && !only.hasText && only.repeat == 0 &&
        !only.selfClosing && only.children.empty())
      return std::nullopt;
  }
  std::vector<Node> nodes;
  if (!Unroller().statements(*statements, nodes)) return std::nullopt;
  // Nodes at the top take the element around the caret as their parent, so .x typed inside a ul
  // becomes an li.
  for (Node& node : nodes)
    if (!resolve(node, context.parent)) return std::nullopt;
  return Writer(context).write(nodes);
}

}  // namespace tagwright::markup
