#include "markup/outline.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "markup/named_references.h"
#include "markup/outline_attributes.h"
#include "markup/text_scan.h"
#include "markup/tokenizer.h"

namespace tagwright::markup {
namespace {

using detail::Attributes;
using detail::attributesOf;
using detail::mayHaveAttributes;
using detail::Token;
using detail::TokenType;
using detail::words;

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 0x20) : c; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Landmark roles that make a landmark only with a name (or, here, a heading inside).
bool needsName(std::string_view role) { return role == "region" || role == "form"; }

// The landmark role an HTML element has of itself ("" for none); section, article and form
// count as "region" does: with a name or a heading.
std::string_view landmarkOf(std::string_view name) {
  if (name == "header") return "banner";
  if (name == "footer") return "contentinfo";
  if (name == "nav") return "navigation";
  if (name == "main") return "main";
  if (name == "aside") return "complementary";
  if (name == "search") return "search";
  if (name == "section" || name == "article") return "region";
  if (name == "form") return "form";
  return {};
}

int headingLevelOf(std::string_view name) {
  if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') return name[1] - '0';
  return 0;
}

// The character a reference in text stands for ("&amp;", "&#8212;", "&eacute"), which the
// tokenizer found to be one.
void appendReference(std::string& out, std::string_view reference) {
  if (reference.size() >= 3 && reference[1] == '#') {
    const bool hex = reference[2] == 'x' || reference[2] == 'X';
    char32_t value = 0;
    for (std::size_t at = hex ? 3 : 2; at < reference.size() && reference[at] != ';'; ++at) {
      const char c = lower(reference[at]);
      const int digit = c >= 'a' ? c - 'a' + 10 : c - '0';
      value = std::min<char32_t>(value * (hex ? 16 : 10) + char32_t(digit), 0x110000);
    }
    // What the tokenizer does with the ones that name no character it keeps.
    static constexpr char32_t kC1[32] = {
        0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) value = 0xFFFD;
    if (value >= 0x80 && value <= 0x9F) value = kC1[value - 0x80];
    detail::appendUtf8(out, value);
    return;
  }
  if (const NamedReference* named = longestNamedReference(reference.substr(1))) {
    detail::appendUtf8(out, named->first);
    if (named->second != 0) detail::appendUtf8(out, named->second);
  }
}

// Collapses white space as it is appended, and stops taking text past a length.
class TextCollector {
 public:
  void append(std::string_view text) {
    for (char c : text) {
      if (full()) return;
      if (isSpace(c)) {
        space_ = !text_.empty();
        continue;
      }
      if (space_) text_ += ' ';
      space_ = false;
      text_ += c;
      // Characters, not bytes: the continuation bytes of UTF-8 do not count.
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters_;
    }
  }
  void space() { space_ = !text_.empty(); }
  bool full() const { return characters_ > outline::kLongestText; }

  std::string take() {
    if (full()) {
      // Back to the end of the last whole character within the length, then the ellipsis.
      std::size_t cut = 0;
      std::size_t counted = 0;
      while (cut < text_.size()) {
        if ((static_cast<unsigned char>(text_[cut]) & 0xC0) != 0x80 &&
            counted++ == outline::kLongestText)
          break;
        ++cut;
      }
      text_.resize(cut);
      while (!text_.empty() && text_.back() == ' ') text_.pop_back();
      text_ += "\u2026";
    }
    return std::move(text_);
  }

 private:
  std::string text_;
  bool space_ = false;
  std::size_t characters_ = 0;
};

// The outline of one page: what each element is to it, then its entries.
class OutlineBuilder {
 public:
  OutlineBuilder(std::string_view utf8, const Document& document)
      : utf8_(utf8), elements_(document.elements), n_(elements_.size()) {}

  Outline build() {
    readTags();
    orderParentsFirst();
    inherit();
    findHeadingsAndLandmarks();
    return entries();
  }

 private:
  struct Info {
    int attributes = -1;        // its attributes in attributes_, -1 for none of use
    int level = 0;              // a heading's level, 0 for no heading
    std::string_view landmark;  // its landmark role, "" for none
    bool roleGiven = false;     // the role attribute decides what it is
    bool seen = false;          // a reader meets it (not in a template, svg or math)
    bool hidden = false;        // it or an element around it is hidden
    bool headed = false;        // a heading is inside it, with no section between
    int section = -1;           // the element around it that a heading of it would name
    int entriesAround = 0;      // entries it is inside, itself included
    bool listed = false;
  };

  const Attributes& attributes(std::size_t i) const {
    static const Attributes none;
    const int at = info_[i].attributes;
    return at >= 0 ? attributes_[std::size_t(at)] : none;
  }

  int parentOf(std::size_t i) const {
    const int parent = elements_[i].parent;
    return parent >= 0 && std::size_t(parent) < n_ ? parent : -1;
  }

  void readTags() {
    info_.resize(n_);
    for (std::size_t i = 0; i < n_; ++i) {
      const Element& element = elements_[i];
      if (element.opened != Opened::ByStartTag) continue;
      if (!mayHaveAttributes(utf8_, element.startTag)) continue;
      info_[i].attributes = int(attributes_.size());
      attributes_.push_back(attributesOf(utf8_, element.startTag));
      if (!attributes_.back().id.empty() && element.ns == Namespace::Html)
        ids_.try_emplace(attributes_.back().id, int(i));
    }
  }

  // The adoption agency can give an element a parent made after it: the elements in an order
  // where each parent comes before its children.
  void orderParentsFirst() {
    order_.reserve(n_);
    std::vector<char> placed(n_, 0);
    std::vector<int> path;
    for (std::size_t i = 0; i < n_; ++i) {
      for (int at = int(i); at >= 0 && !placed[std::size_t(at)]; at = parentOf(std::size_t(at))) {
        placed[std::size_t(at)] = 1;
        path.push_back(at);
      }
      order_.insert(order_.end(), path.rbegin(), path.rend());
      path.clear();
    }
  }

  void inherit() {
    std::vector<char> inert(n_, 0);  // inside a template's content
    for (int i : order_) {
      Info& info = info_[std::size_t(i)];
      const Element& element = elements_[std::size_t(i)];
      const int parent = parentOf(std::size_t(i));
      bool inForeign = false;
      if (parent >= 0) {
        const Element& up = elements_[std::size_t(parent)];
        const Info& upInfo = info_[std::size_t(parent)];
        inert[std::size_t(i)] =
            inert[std::size_t(parent)] || (up.ns == Namespace::Html && up.name == "template");
        inForeign = element.ns != Namespace::Html && up.ns != Namespace::Html;
        info.hidden = upInfo.hidden;
        info.section = sectionLike(std::size_t(parent)) ? parent : upInfo.section;
      }
      const Attributes& own = attributes(std::size_t(i));
      info.hidden = info.hidden || own.hidden;
      info.seen = element.opened == Opened::ByStartTag && !inert[std::size_t(i)] && !inForeign;
      if (!info.seen) continue;
      const std::string_view role = own.role;
      const bool html = element.ns == Namespace::Html;
      // An element's own role gives way to any role given; "generic" is a div's own.
      info.roleGiven = !role.empty() && role != "generic";
      if (info.roleGiven) {
        if (role == "heading") {
          const int named = html ? headingLevelOf(element.name) : 0;
          info.level = std::clamp(own.ariaLevel > 0 ? own.ariaLevel : named > 0 ? named : 2, 1, 6);
        } else {
          info.landmark = landmarkRole(role);
        }
      } else if (html) {
        info.level = headingLevelOf(element.name);
        if (info.level > 0 && own.ariaLevel > 0) info.level = std::min(own.ariaLevel, 6);
        info.landmark = landmarkOf(element.name);
      }
    }
  }

  static std::string_view landmarkRole(std::string_view role) {
    for (std::string_view known : {"banner", "complementary", "contentinfo", "main", "navigation",
                                   "search", "region", "form"})
      if (known == role) return known;
    return {};
  }

  // An element that is a landmark only with a name or a heading.
  bool sectionLike(std::size_t i) const { return needsName(info_[i].landmark); }

  void findHeadingsAndLandmarks() {
    for (std::size_t i = 0; i < n_; ++i)
      if (info_[i].seen && info_[i].level > 0 && info_[i].section >= 0)
        info_[std::size_t(info_[i].section)].headed = true;
    for (int i : order_) {
      Info& info = info_[std::size_t(i)];
      if (info.seen) {
        const Attributes& own = attributes(std::size_t(i));
        if (needsName(info.landmark) && !info.headed && own.label.empty() && own.labelledBy.empty())
          info.landmark = {};
        info.listed = info.level > 0 || !info.landmark.empty() || !own.id.empty();
      }
      const int parent = parentOf(std::size_t(i));
      info.entriesAround =
          (parent >= 0 ? info_[std::size_t(parent)].entriesAround : 0) + (info.listed ? 1 : 0);
    }
  }

  Outline entries() {
    Outline outline;
    int previousLevel = 0;
    std::vector<std::size_t> mains;
    for (std::size_t i = 0; i < n_; ++i) {
      const Info& info = info_[i];
      if (!info.listed) continue;
      const Element& element = elements_[i];
      OutlineEntry entry;
      entry.element = int(i);
      entry.offset = element.startTag.begin;
      entry.name = element.name;
      entry.id = attributes(i).id;
      entry.depth = info.entriesAround - 1;
      if (info.roleGiven && (info.level > 0 || !info.landmark.empty()))
        entry.role = attributes(i).role;
      if (info.level > 0) {
        entry.kind = OutlineEntry::Kind::Heading;
        entry.level = info.level;
        entry.text = nameOf(i, true);
        if (!info.hidden) {
          if (previousLevel > 0 && info.level > previousLevel + 1) {
            entry.flag = OutlineEntry::Flag::SkippedLevel;
            entry.previousLevel = previousLevel;
          }
          previousLevel = info.level;
          outline.hasH1 = outline.hasH1 || info.level == 1;
        }
      } else if (!info.landmark.empty()) {
        entry.kind = OutlineEntry::Kind::Landmark;
        entry.text = nameOf(i, false);
        if (info.landmark == "main" && !info.hidden) mains.push_back(outline.entries.size());
      } else {
        entry.kind = OutlineEntry::Kind::Target;
      }
      outline.entries.push_back(std::move(entry));
    }
    for (std::size_t k = 1; k < mains.size(); ++k) {
      OutlineEntry& entry = outline.entries[mains[k]];
      entry.flag = OutlineEntry::Flag::ExtraMain;
      entry.mainNumber = int(k + 1);
      entry.mainCount = int(mains.size());
    }
    return outline;
  }

  // What a screen reader calls the element: the text of the elements aria-labelledby names,
  // aria-label, or (a heading's) its text.
  std::string nameOf(std::size_t i, bool fromContent) const {
    const Attributes& own = attributes(i);
    TextCollector collector;
    if (!own.labelledBy.empty()) {
      for (std::string_view id : words(own.labelledBy)) {
        const auto found = ids_.find(std::string(id));
        if (found == ids_.end()) continue;
        collector.space();
        contentText(std::size_t(found->second), collector);
      }
      std::string text = collector.take();
      if (!text.empty()) return text;
    }
    collector.append(own.label);
    std::string text = collector.take();
    if (!text.empty() || !fromContent) return text;
    contentText(i, collector);
    return collector.take();
  }

  // Where an element's content ends in the text.
  std::size_t contentEnd(std::size_t i) const {
    const Element& element = elements_[i];
    if (!element.endTag.empty()) return element.endTag.begin;
    // Ended by what came after it: the first element after it that is not inside it.
    constexpr std::size_t kFarthest = 64 * 1024;
    const std::size_t limit = std::min(utf8_.size(), element.startTag.end + kFarthest);
    for (std::size_t j = i + 1; j < n_ && elements_[j].startTag.begin < limit; ++j) {
      if (elements_[j].opened != Opened::ByStartTag) continue;
      if (!inside(j, i)) return elements_[j].startTag.begin;
    }
    return limit;
  }

  bool inside(std::size_t j, std::size_t i) const {
    constexpr int kDeepest = 256;
    int at = parentOf(j);
    for (int steps = 0; at >= 0 && steps < kDeepest; ++steps, at = parentOf(std::size_t(at)))
      if (std::size_t(at) == i) return true;
    return false;
  }

  // An element's text as it reads: its text, its images' alt text and a space for a line
  // break, without comments,
  // scripts, styles, titles and templates, references read. Read token by token, which is
  // how the tree construction reads it but for tags it moves elsewhere or leaves out.
  void contentText(std::size_t i, TextCollector& collector) const {
    const Element& element = elements_[i];
    if (element.closed == Closed::Void) return;
    const std::size_t begin = std::min(element.startTag.end, utf8_.size());
    const std::size_t end = std::max(begin, std::min(contentEnd(i), utf8_.size()));
    const std::string_view content = utf8_.substr(begin, end - begin);
    std::vector<ParseError> errors;
    detail::Tokenizer tokenizer(content, errors);
    ContentState state;
    while (!collector.full()) {
      const Token& token = tokenizer.next();
      if (token.type == TokenType::EndOfFile) break;
      if (token.type == TokenType::EndTag) {
        if (!state.skipUntil.empty()) {
          if (token.name == state.skipUntil && --state.skipDepth == 0) state.skipUntil.clear();
        } else if ((token.name == "svg" || token.name == "math") && state.foreign > 0) {
          --state.foreign;
        } else if (token.name == "br" && state.foreign == 0) {
          collector.space();  // a <br> to HTML
        }
        continue;
      }
      if (!state.skipUntil.empty()) {
        if (token.type == TokenType::StartTag && token.name == state.skipUntil &&
            !token.selfClosing)
          ++state.skipDepth;
        continue;
      }
      if (token.type == TokenType::StartTag) {
        startTagInContent(token, tokenizer, state, collector);
        continue;
      }
      if (token.type != TokenType::Characters) continue;
      const std::string_view text =
          content.substr(token.span.begin, token.span.end - token.span.begin);
      if (token.chars == detail::CharKind::Text) {
        collector.append(text);
      } else if (token.chars != detail::CharKind::Null) {
        // Pages use a few references many times: each is read once.
        auto [known, added] = references_.try_emplace(text);
        if (added) appendReference(known->second, text);
        collector.append(known->second);
      }
    }
  }

  struct ContentState {
    std::string skipUntil;  // the name of the element whose text is being passed over
    int skipDepth = 0;      // how many of them are open
    int foreign = 0;        // how many svg and math elements are open
  };

  static void startTagInContent(const Token& token, detail::Tokenizer& tokenizer,
                                ContentState& state, TextCollector& collector) {
    const std::string& name = token.name;
    auto skip = [&](detail::TokenizerState text) {
      if (token.selfClosing) return;
      if (text != detail::TokenizerState::Data) tokenizer.setState(text);
      state.skipUntil = name;
      state.skipDepth = 1;
    };
    if (state.foreign > 0 && breaksOutOfForeignContent(name)) state.foreign = 0;
    if (state.foreign > 0) {
      // Inside svg and math no element holds raw text.
      if (name == "svg" || name == "math") {
        if (!token.selfClosing) ++state.foreign;
      } else if (name == "script" || name == "style" || name == "title") {
        skip(detail::TokenizerState::Data);
      }
      return;
    }
    if (name == "svg" || name == "math") {
      if (!token.selfClosing) state.foreign = 1;
    } else if (name == "script") {
      skip(detail::TokenizerState::ScriptData);
    } else if (name == "style" || name == "iframe" || name == "noembed" || name == "noframes" ||
               name == "xmp") {
      skip(detail::TokenizerState::Rawtext);
    } else if (name == "textarea" || name == "title") {
      skip(detail::TokenizerState::Rcdata);
    } else if (name == "template") {
      skip(detail::TokenizerState::Data);
    } else if (name == "img" || name == "area") {
      if (const std::string* alt = token.attribute("alt")) {
        collector.space();
        collector.append(*alt);
        collector.space();
      }
    } else if (name == "br") {
      collector.space();
    }
  }

  // The HTML start tags that end the svg or math they are in.
  static bool breaksOutOfForeignContent(std::string_view name) {
    static constexpr std::array<std::string_view, 44> kNames = {
        "b",      "big",  "blockquote", "body",  "br",   "center", "code",    "dd",   "div",
        "dl",     "dt",   "em",         "embed", "h1",   "h2",     "h3",      "h4",   "h5",
        "h6",     "head", "hr",         "i",     "img",  "li",     "listing", "menu", "meta",
        "nobr",   "ol",   "p",          "pre",   "ruby", "s",      "small",   "span", "strong",
        "strike", "sub",  "sup",        "table", "tt",   "u",      "ul",      "var"};
    return std::find(kNames.begin(), kNames.end(), name) != kNames.end();
  }

  std::string_view utf8_;
  const std::vector<Element>& elements_;
  const std::size_t n_;
  std::vector<Info> info_;
  std::vector<Attributes> attributes_;
  std::vector<int> order_;
  std::unordered_map<std::string, int> ids_;
  mutable std::unordered_map<std::string_view, std::string> references_;
};

QString fromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

Outline outlineOf(std::string_view utf8, const Document& document) {
  return OutlineBuilder(utf8, document).build();
}

QString outlineEntryText(const OutlineEntry& entry) {
  QString text = fromUtf8(entry.name);
  if (!entry.id.empty()) text += QLatin1Char('#') + fromUtf8(entry.id);
  if (!entry.role.empty()) text += QStringLiteral("[role=%1]").arg(fromUtf8(entry.role));
  // A level its name does not tell (role="heading", aria-level) is told.
  if (entry.kind == OutlineEntry::Kind::Heading && entry.name != "h" + std::to_string(entry.level))
    text += QStringLiteral(" (level %1)").arg(entry.level);
  if (entry.text.empty()) return text;
  if (entry.kind == OutlineEntry::Kind::Heading)
    return text + QLatin1Char(' ') + fromUtf8(entry.text);
  return text + QStringLiteral(" \u201C%1\u201D").arg(fromUtf8(entry.text));
}

QString outlineFlagText(const OutlineEntry& entry) {
  switch (entry.flag) {
    case OutlineEntry::Flag::SkippedLevel:
      return QStringLiteral("skipped heading level: h%1 after h%2")
          .arg(entry.level)
          .arg(entry.previousLevel);
    case OutlineEntry::Flag::ExtraMain:
      return QStringLiteral("more than one main landmark (%1 of %2)")
          .arg(entry.mainNumber)
          .arg(entry.mainCount);
    case OutlineEntry::Flag::None: break;
  }
  return {};
}

QString outlineNoH1Text() { return QStringLiteral("the page has no h1 heading"); }

}  // namespace tagwright::markup
