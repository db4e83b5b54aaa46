#include "markup/html_parser.h"

#include "markup/parse_run.h"
#include "markup/text_scan.h"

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
// builder's facts and how they had ended are kept beside, in the order of `referenced`.
struct Held {
  Span endTag;
  Closed closed = Closed::AtEndOfFile;
  int parent = -1;
};

struct Checkpoint {
  detail::TokenizerCheckpoint tokenizer;
  detail::TreeState tree;
  std::vector<int> referenced;  // ascending
  std::vector<detail::ElementInfo> infos;
  std::vector<Held> held;
  std::size_t elements = 0;
  std::size_t moves = 0;
};

bool sameAttributes(const std::vector<detail::Attribute>& a,
                    const std::vector<detail::Attribute>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.name == y.name && x.value == y.value;
  });
}

std::size_t entriesOf(const detail::TreeState& s) {
  return s.open.size() + s.formatting.size() + s.segments.size() + s.templateModes.size();
}

// Where a checkpoint may be: between tokens in a text state, no table text held back, not
// inside a UTF-8 sequence (a run of text is cut by its length), no error found so far placed
// beyond it, and far enough from the last.
struct ErrorReach {
  std::size_t seen = 0;
  std::size_t end = 0;  // one past the furthest offset of the errors seen
  void update(const std::vector<ParseError>& errors) {
    for (; seen < errors.size(); ++seen) end = std::max(end, errors[seen].offset + 1);
  }
};

bool checkpointHere(detail::ParseRun& run, std::string_view text, std::size_t last,
                    ErrorReach& reach, const std::vector<ParseError>& errors) {
  const std::size_t at = run.tokenizer().position();
  reach.update(errors);
  if (reach.end > at) return false;
  if (at - last < checkpointBytes || !run.tokenizer().atCheckpoint()) return false;
  if (run.tree().state().pendingText) return false;
  if (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) return false;
  return at - last >= entriesOf(run.tree().state()) * checkpointBytesPerEntry;
}

Checkpoint takeCheckpoint(detail::ParseRun& run, const Document& document, std::size_t moves) {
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
  c.held.reserve(c.referenced.size());
  for (int e : c.referenced) {
    c.infos.push_back(run.tree().info(e));
    const Element& element = document.elements[e];
    c.held.push_back({element.endTag, element.closed, element.parent});
  }
  c.elements = document.elements.size();
  c.moves = moves;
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
  std::vector<detail::ElementInfo> infos;  // the builder's facts of every element
  std::vector<detail::Move> moves;
  std::size_t parsedBytes = 0;
  Span changed;

  bool typeInText(std::string_view utf8, std::size_t at, std::size_t removed,
                  std::size_t inserted);
  bool fromCheckpoint(std::string_view utf8, std::size_t at, std::size_t removed,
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
  m.moves.clear();
  detail::ParseRun run(utf8, m.document);
  run.keepTextRuns(&m.runs);
  run.tree().logMoves(&m.moves);
  std::size_t last = 0;
  ErrorReach reach;
  while (run.step()) {
    if (!checkpointHere(run, utf8, last, reach, m.document.errors)) continue;
    m.checkpoints.push_back(takeCheckpoint(run, m.document, m.moves.size()));
    last = run.tokenizer().position();
  }
  run.finish();
  m.infos = run.tree().takeInfos();
  m.places = tagPlaces(m.document);
  m.parsedBytes = utf8.size();
  m.changed = {0, utf8.size()};
}

// An edit parsed again from the last checkpoint before it, up to where the parser's state is
// again what it was at a checkpoint of the old parse after the edit: from there on the old
// parse's results hold, moved by the edit. False where it cannot be done that way.
bool IncrementalParse::Impl::fromCheckpoint(std::string_view utf8, std::size_t at,
                                            std::size_t removed, std::size_t inserted) {
  // A token before the checkpoint may have looked ahead a little (a text run at its end, a
  // named reference at its longest).
  constexpr std::size_t kLookAhead = 64;
  auto first = std::upper_bound(checkpoints.begin(), checkpoints.end(), at,
                                [](std::size_t v, const Checkpoint& c) {
                                  return v < c.tokenizer.position + kLookAhead;
                                });
  if (first == checkpoints.begin()) return false;
  const std::size_t ci = static_cast<std::size_t>(first - checkpoints.begin()) - 1;
  const Checkpoint& c = checkpoints[ci];
  const std::size_t oldEnd = at + removed;
  const auto delta = static_cast<std::ptrdiff_t>(inserted) - static_cast<std::ptrdiff_t>(removed);
  auto moved = [&](std::size_t p) {
    return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(p) + delta);
  };
  // An old offset in the new text: those from the edit's end on move.
  auto shifted = [&](Span span) {
    return Span{span.begin >= oldEnd ? moved(span.begin) : span.begin,
                span.end >= oldEnd && span.end > span.begin ? moved(span.end)
                : span.end >= oldEnd                        ? moved(span.begin)
                                                            : span.end};
  };

  // The document as it was at the checkpoint.
  // The elements before it are moved, not copied: the document is replaced by the new one (or
  // parsed again whole when this fails). What stays behind of them keeps its offsets and how
  // they ended, but not its name: the old ones are read from the new document.
  Document work;
  // Room for the old ones after it too, which go back in at the end.
  work.elements.reserve(document.elements.size() + 64);
  work.elements.assign(
      std::make_move_iterator(document.elements.begin()),
      std::make_move_iterator(document.elements.begin() + static_cast<std::ptrdiff_t>(c.elements)));
  for (std::size_t k = moves.size(); k-- > c.moves;)
    if (static_cast<std::size_t>(moves[k].element) < c.elements)
      work.elements[moves[k].element].parent = moves[k].oldParent;
  std::vector<detail::ElementInfo> workInfos(infos.begin(),
                                             infos.begin() + static_cast<std::ptrdiff_t>(c.elements));
  for (auto& info : workInfos) info.ended = true;
  for (std::size_t i = 0; i < c.referenced.size(); ++i) {
    Element& e = work.elements[c.referenced[i]];
    e.endTag = c.held[i].endTag;
    e.closed = c.held[i].closed;
    e.parent = c.held[i].parent;
    workInfos[c.referenced[i]] = c.infos[i];
  }
  std::vector<detail::TextRun> workRuns;
  std::vector<detail::Move> workMoves;
  std::vector<Checkpoint> workCheckpoints;
  detail::ParseRun run(utf8, work);
  run.keepTextRuns(&workRuns);
  run.tree().logMoves(&workMoves);
  run.tree().restoreWhole(c.tree, std::move(workInfos));
  run.tokenizer().restore(c.tokenizer);

  // Old elements (by index) paired with the new ones where the states are equal.
  std::vector<std::pair<int, int>> pairs;
  auto sameOffset = [&](std::size_t neu, std::size_t old) {
    return old < at ? neu == old : old >= oldEnd && neu == moved(old);
  };
  auto sameSpan = [&](Span neu, Span old) {
    return sameOffset(neu.begin, old.begin) && sameOffset(neu.end, old.end);
  };
  std::size_t oldElements = 0;  // at the old checkpoint
  auto lookUp = [&](int old) -> int {
    if (old < 0) return -1;
    if (static_cast<std::size_t>(old) >= oldElements)
      return static_cast<int>(work.elements.size() + (static_cast<std::size_t>(old) - oldElements));
    auto it = std::lower_bound(pairs.begin(), pairs.end(), std::make_pair(old, -1));
    return it != pairs.end() && it->first == old ? it->second : -2;
  };
  auto converged = [&](const Checkpoint& q) -> bool {
    const detail::TreeState& t = run.tree().state();
    const detail::TreeState& o = q.tree;
    if (run.tokenizer().state() != q.tokenizer.state ||
        run.tokenizer().checkpoint().lastStartTag != q.tokenizer.lastStartTag)
      return false;
    if (t.mode != o.mode || t.originalMode != o.originalMode || t.framesetOk != o.framesetOk ||
        t.fosterParenting != o.fosterParenting || t.quirks != o.quirks ||
        t.sawFirstToken != o.sawFirstToken || t.templateModes != o.templateModes ||
        t.open.size() != o.open.size() || t.formatting.size() != o.formatting.size() ||
        t.segments != o.segments || (t.head < 0) != (o.head < 0) || (t.form < 0) != (o.form < 0))
      return false;
    pairs.clear();
    for (std::size_t i = 0; i < t.open.size(); ++i) pairs.push_back({o.open[i], t.open[i]});
    for (std::size_t i = 0; i < t.formatting.size(); ++i) {
      const auto& x = t.formatting[i];
      const auto& y = o.formatting[i];
      if ((x.element < 0) != (y.element < 0) || x.tag != y.tag || x.signature != y.signature ||
          !sameAttributes(x.attributes, y.attributes))
        return false;
      if (y.element >= 0) pairs.push_back({y.element, x.element});
    }
    if (o.head >= 0) pairs.push_back({o.head, t.head});
    if (o.form >= 0) pairs.push_back({o.form, t.form});
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    if (pairs.size() != q.referenced.size()) return false;  // one old element, two new ones
    oldElements = q.elements;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      const auto [old, neu] = pairs[i];
      if (old != q.referenced[i]) return false;
      const Element& x = work.elements[neu];
      const Element& y = static_cast<std::size_t>(old) < c.elements ? work.elements[old]
                                                                    : document.elements[old];
      const detail::ElementInfo& xi = run.tree().info(neu);
      const detail::ElementInfo& yi = q.infos[i];
      if (x.name != y.name || x.ns != y.ns || x.opened != y.opened ||
          !sameSpan(x.startTag, y.startTag) || xi.ended != yi.ended ||
          xi.htmlIntegration != yi.htmlIntegration)
        return false;
      if (xi.ended && (x.closed != q.held[i].closed || !sameSpan(x.endTag, q.held[i].endTag)))
        return false;
      if (i + 1 < pairs.size() && pairs[i + 1].first == old) return false;
    }
    std::vector<int> news;
    for (const auto& pair : pairs) news.push_back(pair.second);
    std::sort(news.begin(), news.end());
    if (std::adjacent_find(news.begin(), news.end()) != news.end()) return false;
    // Parents last: they may be any of the pairs.
    for (std::size_t i = 0; i < pairs.size(); ++i)
      if (lookUp(q.held[i].parent) != work.elements[pairs[i].second].parent) return false;
    // Nothing older than the checkpoint moves after it in the old parse.
    for (std::size_t k = q.moves; k < moves.size(); ++k) {
      if (static_cast<std::size_t>(moves[k].element) < q.elements ||
          (moves[k].oldParent >= 0 && static_cast<std::size_t>(moves[k].oldParent) < q.elements))
        return false;
    }
    return true;
  };

  std::size_t next = ci + 1;  // the old checkpoint to meet next
  std::size_t last = c.tokenizer.position;
  const Checkpoint* met = nullptr;
  ErrorReach reach;
  while (run.step()) {
    const std::size_t p = run.tokenizer().position();
    reach.update(work.errors);
    while (next < checkpoints.size() &&
           (checkpoints[next].tokenizer.position < oldEnd ||
            moved(checkpoints[next].tokenizer.position) < p))
      ++next;
    if (next < checkpoints.size() && moved(checkpoints[next].tokenizer.position) == p &&
        run.tokenizer().atCheckpoint() && !run.tree().state().pendingText && reach.end <= p &&
        converged(checkpoints[next])) {
      met = &checkpoints[next];
      break;
    }
    if (checkpointHere(run, utf8, last, reach, work.errors)) {
      workCheckpoints.push_back(takeCheckpoint(run, work, c.moves + workMoves.size()));
      last = p;
    }
  }
  const std::size_t stop = met ? run.tokenizer().position() : utf8.size();
  const std::size_t oldStop = met ? met->tokenizer.position : utf8.size() - inserted + removed;

  // The old results beyond, moved and renumbered; any that cannot be renumbered: no splice.
  const std::size_t newElements = work.elements.size();
  std::vector<Element> tail;
  std::vector<ParseError> errorsAfter;
  std::vector<detail::Move> movesAfter;
  std::vector<Checkpoint> checkpointsAfter;
  if (met) {
    tail.assign(std::make_move_iterator(document.elements.begin() +
                                        static_cast<std::ptrdiff_t>(met->elements)),
                std::make_move_iterator(document.elements.end()));
    for (Element& e : tail) {
      e.parent = lookUp(e.parent);
      if (e.parent == -2) return false;
      e.startTag = shifted(e.startTag);
      e.endTag = shifted(e.endTag);
    }
    auto from = std::lower_bound(document.errors.begin(), document.errors.end(), oldStop,
                                 [](const ParseError& e, std::size_t v) { return e.offset < v; });
    for (auto it = from; it != document.errors.end(); ++it) {
      ParseError e = *it;
      e.offset = moved(e.offset);
      e.span = shifted(e.span);
      e.element = lookUp(e.element);
      if (e.element == -2) return false;
      errorsAfter.push_back(e);
    }
    for (std::size_t k = met->moves; k < moves.size(); ++k)
      movesAfter.push_back({lookUp(moves[k].element), lookUp(moves[k].oldParent)});
    for (auto it = checkpoints.begin() + (met - checkpoints.data()); it != checkpoints.end(); ++it) {
      Checkpoint q = *it;
      q.tokenizer.position = moved(q.tokenizer.position);
      for (int& e : q.tree.open) e = lookUp(e);
      for (auto& entry : q.tree.formatting) entry.element = lookUp(entry.element);
      q.tree.head = lookUp(q.tree.head);
      q.tree.form = lookUp(q.tree.form);
      std::vector<std::size_t> order(q.referenced.size());
      for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
        q.referenced[i] = lookUp(q.referenced[i]);
        if (q.referenced[i] == -2) return false;
        q.held[i].parent = lookUp(q.held[i].parent);
        if (q.held[i].parent == -2) return false;
        q.held[i].endTag = shifted(q.held[i].endTag);
      }
      std::sort(order.begin(), order.end(),
                [&](std::size_t x, std::size_t y) { return q.referenced[x] < q.referenced[y]; });
      Checkpoint sorted = q;
      for (std::size_t i = 0; i < order.size(); ++i) {
        sorted.referenced[i] = q.referenced[order[i]];
        sorted.infos[i] = q.infos[order[i]];
        sorted.held[i] = q.held[order[i]];
      }
      sorted.elements = q.elements - met->elements + newElements;
      sorted.moves = q.moves - met->moves + c.moves + workMoves.size();
      checkpointsAfter.push_back(std::move(sorted));
    }
    // The elements still open at the checkpoint end as they did in the old parse.
    for (std::size_t i = 0; i < met->referenced.size(); ++i) {
      if (met->infos[i].ended) continue;
      const Element& old = document.elements[met->referenced[i]];
      Element& neu = work.elements[lookUp(met->referenced[i])];
      neu.closed = old.closed;
      neu.endTag = shifted(old.endTag);
    }
  }

  // The tags by where they begin: the old ones before the checkpoint, those of the elements
  // made or closed in the text parsed, the old ones after, moved and renumbered.
  std::vector<TagPlace> newPlaces;
  newPlaces.reserve(places.size() + 64);
  newPlaces.assign(
      places.begin(),
      std::lower_bound(places.begin(), places.end(), c.tokenizer.position,
                       [](const TagPlace& place, std::size_t v) { return place.span.begin < v; }));
  std::vector<TagPlace> parsedPlaces;
  auto addEndTag = [&](int e) {
    const Element& element = work.elements[e];
    if (element.closed == Closed::ByEndTag && !element.endTag.empty() &&
        element.endTag.begin >= c.tokenizer.position && element.endTag.begin < stop)
      parsedPlaces.push_back({element.endTag, e});
  };
  for (int e : c.referenced) addEndTag(e);
  for (std::size_t i = c.elements; i < newElements; ++i) {
    const Element& element = work.elements[i];
    if (element.opened == Opened::ByStartTag && !element.startTag.empty())
      parsedPlaces.push_back({element.startTag, static_cast<int>(i)});
    addEndTag(static_cast<int>(i));
  }
  std::stable_sort(parsedPlaces.begin(), parsedPlaces.end(),
                   [](const TagPlace& x, const TagPlace& y) { return x.span.begin < y.span.begin; });
  newPlaces.insert(newPlaces.end(), parsedPlaces.begin(), parsedPlaces.end());
  if (met) {
    auto from = std::lower_bound(
        places.begin(), places.end(), oldStop,
        [](const TagPlace& place, std::size_t v) { return place.span.begin < v; });
    for (auto it = from; it != places.end(); ++it) {
      const int e = lookUp(it->element);
      if (e == -2) return false;
      newPlaces.push_back({shifted(it->span), e});
    }
  }

  // The errors: the old ones before the checkpoint, those of the text parsed, the old after.
  std::vector<ParseError> errors;
  errors.reserve(document.errors.size() + 64);
  errors.assign(
      document.errors.begin(),
      std::lower_bound(document.errors.begin(), document.errors.end(), c.tokenizer.position,
                       [](const ParseError& e, std::size_t v) { return e.offset < v; }));
  std::vector<ParseError> found = std::move(work.errors);
  detail::scanInputErrors(utf8, c.tokenizer.position, stop, found);
  std::stable_sort(found.begin(), found.end(),
                   [](const ParseError& x, const ParseError& y) { return x.offset < y.offset; });
  errors.insert(errors.end(), found.begin(), found.end());
  errors.insert(errors.end(), errorsAfter.begin(), errorsAfter.end());

  // The comments likewise.
  std::vector<Span> comments(
      document.comments.begin(),
      std::lower_bound(document.comments.begin(), document.comments.end(), c.tokenizer.position,
                       [](const Span& comment, std::size_t v) { return comment.begin < v; }));
  comments.insert(comments.end(), work.comments.begin(), work.comments.end());
  if (met) {
    for (auto it = std::lower_bound(
             document.comments.begin(), document.comments.end(), oldStop,
             [](const Span& comment, std::size_t v) { return comment.begin < v; });
         it != document.comments.end(); ++it)
      comments.push_back(shifted(*it));
  }

  std::vector<detail::ElementInfo> newInfos = run.tree().takeInfos();
  newInfos.insert(newInfos.end(),
                  infos.begin() + static_cast<std::ptrdiff_t>(met ? met->elements : infos.size()),
                  infos.end());
  work.elements.insert(work.elements.end(), std::make_move_iterator(tail.begin()),
                       std::make_move_iterator(tail.end()));

  std::vector<detail::TextRun> newRuns;
  newRuns.reserve(runs.size() + workRuns.size());
  for (const auto& r : runs) {
    if (r.begin >= c.tokenizer.position) break;
    newRuns.push_back(r);
  }
  newRuns.insert(newRuns.end(), workRuns.begin(), workRuns.end());
  if (met) {
    for (const auto& r : runs) {
      if (r.begin < oldStop) continue;
      newRuns.push_back({moved(r.begin), moved(r.end), moved(r.firstNonSpace), r.cut, r.raw});
    }
  }

  std::vector<detail::Move> newMoves(moves.begin(), moves.begin() + static_cast<std::ptrdiff_t>(c.moves));
  newMoves.insert(newMoves.end(), workMoves.begin(), workMoves.end());
  newMoves.insert(newMoves.end(), movesAfter.begin(), movesAfter.end());

  // Before the checkpoints change: c is one of them, and may move.
  parsedBytes = stop - c.tokenizer.position;
  changed = {c.tokenizer.position, stop};
  checkpoints.resize(ci + 1);
  checkpoints.insert(checkpoints.end(), std::make_move_iterator(workCheckpoints.begin()),
                     std::make_move_iterator(workCheckpoints.end()));
  checkpoints.insert(checkpoints.end(), std::make_move_iterator(checkpointsAfter.begin()),
                     std::make_move_iterator(checkpointsAfter.end()));

  document.elements = std::move(work.elements);
  document.errors = std::move(errors);
  document.comments = std::move(comments);
  infos = std::move(newInfos);
  moves = std::move(newMoves);
  runs = std::move(newRuns);
  places = std::move(newPlaces);
  return true;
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
  for (Span& comment : document.comments) {
    shift(comment.begin);
    shiftEnd(comment.end);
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
    for (Held& h : c.held) {
      shift(h.endTag.begin);
      shiftEnd(h.endTag.end);
    }
  }
  parsedBytes = run.end - run.begin;
  changed = {run.begin, run.end};
  return true;
}

void IncrementalParse::edit(std::string_view utf8, std::size_t at, std::size_t removed,
                            std::size_t inserted) {
  if (!impl_->typeInText(utf8, at, removed, inserted) &&
      !impl_->fromCheckpoint(utf8, at, removed, inserted))
    reset(utf8);
}

const Document& IncrementalParse::document() const { return impl_->document; }

namespace {

// A parse run taken up at a checkpoint, into a scratch document that holds only the elements
// the checkpoint refers to (in document order, so that their local index is their rank).
void resumeAt(const Checkpoint& from, const Document& document, Document& scratch,
              detail::ParseRun& run) {
  const std::vector<int>& referenced = from.referenced;
  auto local = [&](int e) {
    if (e < 0) return e;
    return static_cast<int>(std::lower_bound(referenced.begin(), referenced.end(), e) -
                            referenced.begin());
  };
  scratch.elements.reserve(referenced.size());
  for (int e : referenced) {
    Element element = document.elements[static_cast<std::size_t>(e)];
    element.parent = -1;
    scratch.elements.push_back(std::move(element));
  }
  detail::TreeState tree = from.tree;
  for (int& e : tree.open) e = local(e);
  for (auto& entry : tree.formatting) entry.element = local(entry.element);
  tree.head = local(tree.head);
  tree.form = local(tree.form);
  run.tree().resume(tree, from.infos);
  run.tokenizer().restore(from.tokenizer);
}

}  // namespace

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
  if (from) resumeAt(*from, impl_->document, scratch, run);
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

Document IncrementalParse::parseBefore(std::string_view utf8, std::size_t offset) const {
  // A token before a checkpoint may have looked a little beyond it (a text run at its end, a
  // named reference at its longest): the text ending there would not have read the same.
  constexpr std::size_t kLookAhead = 64;
  const auto& checkpoints = impl_->checkpoints;
  auto cp = std::upper_bound(checkpoints.begin(), checkpoints.end(), offset,
                             [](std::size_t v, const Checkpoint& c) {
                               return v < c.tokenizer.position + kLookAhead;
                             });
  const std::string_view before = utf8.substr(0, offset);
  Document scratch;
  detail::ParseRun run(before, scratch);
  // Those still open at the checkpoint are ended again by this parse, at the latest by its end.
  if (cp != checkpoints.begin()) resumeAt(*(cp - 1), impl_->document, scratch, run);
  run.toEnd();
  return scratch;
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

Span IncrementalParse::lastChanged() const { return impl_->changed; }

}  // namespace tagwright::markup
