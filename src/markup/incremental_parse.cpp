#include "markup/html_parser.h"

#include "markup/parse_run.h"

#include <algorithm>
#include <string>

namespace tagwright::markup {
namespace {

struct TagPlace {
  Span span;
  int element;
};

// The tags of the elements by where they begin, for elementAtTag.
std::vector<TagPlace> tagPlaces(const Document& document) {
  std::vector<TagPlace> places;
  places.reserve(document.elements.size() * 2);
  for (std::size_t i = 0; i < document.elements.size(); ++i) {
    const Element& e = document.elements[i];
    if (e.opened == Opened::ByStartTag && !e.startTag.empty())
      places.push_back({e.startTag, static_cast<int>(i)});
    if ((e.closed == Closed::ByEndTag) && !e.endTag.empty())
      places.push_back({e.endTag, static_cast<int>(i)});
  }
  std::stable_sort(places.begin(), places.end(), [](const TagPlace& a, const TagPlace& b) {
    return a.span.begin < b.span.begin;
  });
  return places;
}

bool isRawText(detail::TokenizerState state) {
  using S = detail::TokenizerState;
  return state == S::Rcdata || state == S::Rawtext || state == S::ScriptData ||
         state == S::Plaintext;
}

// Where in a tag an offset falls: its name, between attributes, or in a value.
Context contextInTag(std::string_view text, Span tag, std::size_t offset) {
  std::size_t p = tag.begin + 1;
  if (p < tag.end && text[p] == '/') ++p;
  while (p < tag.end && !detail::isSpace(static_cast<unsigned char>(text[p])) &&
         text[p] != '/' && text[p] != '>') {
    ++p;
  }
  if (offset <= p) return Context::TagName;
  char quote = 0;
  bool afterEquals = false;
  bool unquoted = false;
  for (std::size_t i = p; i < offset && i < tag.end; ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (unquoted) {
      if (detail::isSpace(static_cast<unsigned char>(c))) unquoted = false;
      continue;
    }
    if (c == '=') {
      afterEquals = true;
    } else if (afterEquals && (c == '"' || c == '\'')) {
      quote = c;
      afterEquals = false;
    } else if (afterEquals && !detail::isSpace(static_cast<unsigned char>(c))) {
      unquoted = true;
      afterEquals = false;
    }
  }
  return quote || unquoted ? Context::AttributeValue : Context::InTag;
}

// Bytes that are text wherever the data state reads them, and that no input check reports.
bool plainText(std::string_view bytes) {
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b >= 0x7F || b == '<' || b == '&')
      return false;
  }
  return true;
}

std::size_t checkpointBytes = 48 * 1024;
std::size_t checkpointBytesPerEntry = 16;

// The parser's whole state between two tokens. The elements it refers to (open, in the list
// of active formatting elements, head, form) are named by their index in the document; their
// builder's facts are kept beside, in the order of `referenced`.
struct Checkpoint {
  detail::TokenizerCheckpoint tokenizer;
  detail::TreeState tree;
  std::vector<int> referenced;  // ascending
  std::vector<detail::ElementInfo> infos;
  std::size_t elements = 0;
  std::size_t errors = 0;
};

std::size_t entriesOf(const detail::TreeState& s) {
  return s.open.size() + s.formatting.size() + s.segments.size() + s.templateModes.size();
}

Checkpoint takeCheckpoint(detail::ParseRun& run, const Document& document) {
  Checkpoint c;
  c.tokenizer = run.tokenizer().checkpoint();
  c.tree = run.tree().state();
  c.referenced = c.tree.open;
  for (const auto& entry : c.tree.formatting)
    if (entry.element >= 0) c.referenced.push_back(entry.element);
  if (c.tree.head >= 0) c.referenced.push_back(c.tree.head);
  if (c.tree.form >= 0) c.referenced.push_back(c.tree.form);
  std::sort(c.referenced.begin(), c.referenced.end());
  c.referenced.erase(std::unique(c.referenced.begin(), c.referenced.end()), c.referenced.end());
  c.infos.reserve(c.referenced.size());
  for (int e : c.referenced) c.infos.push_back(run.tree().info(e));
  c.elements = document.elements.size();
  c.errors = document.errors.size();
  return c;
}

}  // namespace

void detail::setCheckpointSpacing(std::size_t bytes, std::size_t bytesPerEntry) {
  checkpointBytes = bytes;
  checkpointBytesPerEntry = bytesPerEntry;
}

struct IncrementalParse::Impl {
  Document document;
  std::vector<TagPlace> places;
  std::vector<detail::TextRun> runs;
  std::vector<Checkpoint> checkpoints;  // by position
  std::size_t parsedBytes = 0;

  bool typeInText(std::string_view utf8, std::size_t at, std::size_t removed,
                  std::size_t inserted);
};

IncrementalParse::IncrementalParse() : impl_(std::make_unique<Impl>()) {}
IncrementalParse::~IncrementalParse() = default;
IncrementalParse::IncrementalParse(const IncrementalParse& other)
    : impl_(std::make_unique<Impl>(*other.impl_)) {}
IncrementalParse& IncrementalParse::operator=(const IncrementalParse& other) {
  if (this != &other) impl_ = std::make_unique<Impl>(*other.impl_);
  return *this;
}
IncrementalParse::IncrementalParse(IncrementalParse&&) noexcept = default;
IncrementalParse& IncrementalParse::operator=(IncrementalParse&&) noexcept = default;

void IncrementalParse::reset(std::string_view utf8) {
  Impl& m = *impl_;
  m.document = Document{};
  m.runs.clear();
  m.checkpoints.clear();
  detail::ParseRun run(utf8, m.document);
  run.keepTextRuns(&m.runs);
  std::size_t last = 0;
  while (run.step()) {
    const std::size_t at = run.tokenizer().position();
    if (at - last < checkpointBytes || !run.tokenizer().atCheckpoint()) continue;
    if (at - last < entriesOf(run.tree().state()) * checkpointBytesPerEntry) continue;
    m.checkpoints.push_back(takeCheckpoint(run, m.document));
    last = at;
  }
  run.finish();
  m.places = tagPlaces(m.document);
  m.parsedBytes = utf8.size();
}

// Plain text typed inside a run of text, after its first character that is not whitespace,
// changes no token's kind nor what the tree construction does with it: only the offsets
// after it move. Anything else is parsed again.
bool IncrementalParse::Impl::typeInText(std::string_view utf8, std::size_t at,
                                        std::size_t removed, std::size_t inserted) {
  if (!plainText(utf8.substr(at, inserted))) return false;
  // A named character reference just before is matched by looking ahead into the text
  // ("&noti" + "n"): none may be near.
  const std::size_t near = at > 40 ? at - 40 : 0;
  if (utf8.substr(near, at - near).find('&') != std::string_view::npos) return false;
  if (at == 0 || static_cast<unsigned char>(utf8[at - 1]) >= 0x80) return false;
  if (at + inserted < utf8.size() && static_cast<unsigned char>(utf8[at + inserted]) >= 0x80)
    return false;
  auto it = std::upper_bound(runs.begin(), runs.end(), at, [](std::size_t v, const auto& r) {
    return v <= r.begin;
  });
  if (it == runs.begin()) return false;
  detail::TextRun& run = *--it;
  if (run.raw && utf8.substr(at, inserted).find_first_of("-") != std::string_view::npos)
    return false;
  if (run.cut || at <= run.firstNonSpace || run.firstNonSpace >= run.end ||
      at + removed > run.end || run.end - run.begin - removed + inserted >= detail::Tokenizer::kMaxRun)
    return false;
  const std::size_t limit = at + removed;
  // No error of a character at the edit or just before it (a byte sequence is at most 4).
  auto errorAt = std::lower_bound(
      document.errors.begin(), document.errors.end(), at > 4 ? at - 4 : 0,
      [](const ParseError& e, std::size_t v) { return e.offset < v; });
  if (errorAt != document.errors.end() && errorAt->offset < limit) return false;
  // What begins at the edit's end moves; what ends there moves only if it is the run's own
  // end (a span of the run's characters), not the end of a byte before the edit.
  const std::size_t runEnd = run.end;
  auto shift = [&](std::size_t& p) {
    if (p >= limit) p = p - removed + inserted;
  };
  auto shiftEnd = [&](std::size_t& p) {
    if (p > limit || (p == limit && p == runEnd)) p = p - removed + inserted;
  };
  for (Element& e : document.elements) {
    shift(e.startTag.begin);
    shiftEnd(e.startTag.end);
    shift(e.endTag.begin);
    shiftEnd(e.endTag.end);
  }
  for (ParseError& e : document.errors) {
    shift(e.offset);
    shift(e.span.begin);
    shiftEnd(e.span.end);
  }
  run.end = run.end - removed + inserted;
  for (auto r = it + 1; r != runs.end(); ++r) {
    shift(r->begin);
    shift(r->end);
    shift(r->firstNonSpace);
  }
  for (TagPlace& place : places) {
    shift(place.span.begin);
    shiftEnd(place.span.end);
  }
  for (Checkpoint& c : checkpoints) {
    shift(c.tokenizer.position);
    if (c.tree.pendingText) shift(c.tree.pendingBegin);
  }
  parsedBytes = run.end - run.begin;
  return true;
}

void IncrementalParse::edit(std::string_view utf8, std::size_t at, std::size_t removed,
                            std::size_t inserted) {
  if (!impl_->typeInText(utf8, at, removed, inserted)) reset(utf8);
}

const Document& IncrementalParse::document() const { return impl_->document; }

State IncrementalParse::stateAt(std::string_view utf8, std::size_t offset) const {
  // The same parse again from the last checkpoint at or before the offset up to the token
  // that holds it: it makes the same elements in the same order. It holds only the elements
  // the checkpoint refers to, so its indices are mapped back to the document's.
  const auto& checkpoints = impl_->checkpoints;
  auto cp = std::upper_bound(checkpoints.begin(), checkpoints.end(), offset,
                             [](std::size_t v, const Checkpoint& c) {
                               return v < c.tokenizer.position;
                             });
  const Checkpoint* from = cp == checkpoints.begin() ? nullptr : &*(cp - 1);
  Document scratch;
  detail::ParseRun run(utf8, scratch);
  auto toDocument = [&](int e) {
    if (!from) return e;
    const auto k = static_cast<int>(from->referenced.size());
    return e < k ? from->referenced[e] : static_cast<int>(from->elements) + (e - k);
  };
  if (from) {
    const std::vector<int>& referenced = from->referenced;
    auto local = [&](int e) {
      if (e < 0) return e;
      return static_cast<int>(std::lower_bound(referenced.begin(), referenced.end(), e) -
                              referenced.begin());
    };
    scratch.elements.reserve(referenced.size());
    for (int e : referenced) {
      Element element = impl_->document.elements[e];
      element.parent = -1;
      scratch.elements.push_back(std::move(element));
    }
    detail::TreeState tree = from->tree;
    for (int& e : tree.open) e = local(e);
    for (auto& entry : tree.formatting) entry.element = local(entry.element);
    tree.head = local(tree.head);
    tree.form = local(tree.form);
    run.tree().resume(tree, from->infos);
    run.tokenizer().restore(from->tokenizer);
  }
  State state;
  std::vector<int> open;
  for (;;) {
    const detail::TokenizerState before = run.tokenizer().state();
    open = run.tree().state().open;
    const bool foreign = !open.empty() && scratch.elements[open.back()].ns != Namespace::Html;
    const bool more = run.step();
    const std::size_t tokenStart = run.lastSpan().begin;
    const std::size_t tokenEnd = run.lastSpan().end;
    if (offset < tokenEnd || !more) {
      state.open.reserve(open.size());
      for (auto it = open.rbegin(); it != open.rend(); ++it) state.open.push_back(toDocument(*it));
      if (offset < tokenStart || offset >= tokenEnd || isRawText(before)) {
        state.context = isRawText(before) ? Context::RawText
                        : foreign          ? Context::ForeignText
                                           : Context::Text;
      } else {
        const char c = tokenStart + 1 < utf8.size() ? utf8[tokenStart + 1] : 0;
        if (utf8[tokenStart] != '<' || c == '!' || c == '?') {
          state.context = utf8[tokenStart] == '<' ? Context::Comment
                          : foreign               ? Context::ForeignText
                                                  : Context::Text;
        } else {
          state.context = contextInTag(utf8, {tokenStart, tokenEnd}, offset);
          state.tag = elementAtTag(offset);
        }
      }
      return state;
    }
  }
}

int IncrementalParse::elementAtTag(std::size_t offset) const {
  const auto& places = impl_->places;
  auto it = std::upper_bound(places.begin(), places.end(), offset,
                             [](std::size_t v, const TagPlace& p) { return v < p.span.begin; });
  if (it == places.begin()) return -1;
  --it;
  return it->span.contains(offset) ? it->element : -1;
}

std::size_t IncrementalParse::lastParsedBytes() const { return impl_->parsedBytes; }

}  // namespace tagwright::markup
