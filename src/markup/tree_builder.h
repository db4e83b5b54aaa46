#pragma once

// The HTML standard's tree construction over the tokenizer's tokens. It builds no DOM: the
// elements with their tags, parents and how they ended, and the parse errors.
//
// Scope checks are answered from indexes kept as the stack of open elements changes (where
// each name, each scope's boundaries and each special element last stand on the stack), not
// by walking the stack: a million nested elements stay linear.

#include "markup/html_parser.h"
#include "markup/tags.h"
#include "markup/tokenizer.h"

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

namespace tagwright::markup::detail {

enum class Mode : std::uint8_t {
  Initial, BeforeHtml, BeforeHead, InHead, InHeadNoscript, AfterHead, InBody, Text, InTable,
  InTableText, InCaption, InColumnGroup, InTableBody, InRow, InCell, InSelect, InSelectInTable,
  InTemplate, AfterBody, InFrameset, AfterFrameset, AfterAfterBody, AfterAfterFrameset,
};

enum class Scope : std::uint8_t { Default, ListItem, Button, Table };

// Pages are read as a browser with scripts on reads them: noscript holds raw text. (The "in
// head noscript" insertion mode is there for a parser with scripting off.)
inline constexpr bool kScripting = true;

// Characters as the tree construction takes them.
struct Chars {
  CharKind kind;
  Span span;
};

struct FormattingEntry {
  int element = -1;  // -1: a marker
  Tag tag = Tag::Unknown;
  std::vector<Attribute> attributes;  // sorted by name, for the Noah's Ark clause
  std::uint64_t signature = 0;        // of the name and the attributes
  bool operator==(const FormattingEntry&) const = default;
};

// How many entries of each tag and of each signature the list holds after its last marker,
// so that neither the Noah's Ark clause nor a search for an end tag's element walks the list.
struct FormattingSegment {
  std::array<std::uint32_t, 16> byTag{};
  std::unordered_map<std::uint64_t, std::uint32_t> bySignature;
  bool operator==(const FormattingSegment&) const = default;
};

// What the tree construction holds between tokens, apart from the elements made so far.
struct TreeState {
  Mode mode = Mode::Initial;
  Mode originalMode = Mode::Initial;
  std::vector<int> open;
  std::vector<FormattingEntry> formatting;
  std::vector<FormattingSegment> segments{1};
  std::vector<Mode> templateModes;
  int head = -1;
  int form = -1;
  bool framesetOk = true;
  bool fosterParenting = false;
  bool quirks = false;
  bool sawFirstToken = false;
  // "in table text": the characters kept back, and whether any is not whitespace
  bool pendingText = false;
  bool pendingNonSpace = false;
  std::size_t pendingBegin = 0;
  bool operator==(const TreeState&) const = default;
};

// The builder's own facts about an element, beside the Element the Document keeps.
struct ElementInfo {
  Tag tag = Tag::Unknown;
  bool special = false;
  bool stopsItems = false;      // special, and not address, div or p
  bool scopeBoundary = false;   // a boundary of the default scope
  bool htmlIntegration = false; // an HTML integration point
  int stackPos = -1;            // where it is on the stack of open elements, -1 if not there
  bool ended = false;           // how it ended is known (the first time counts)
  int firstChild = -1, nextSibling = -1, prevSibling = -1;
};

// An element given another parent after it had one (the adoption agency, a frameset).
struct Move {
  int element = -1;
  int oldParent = -1;
};

class TreeBuilder {
 public:
  TreeBuilder(std::string_view text, Document& document, Tokenizer& tokenizer);

  // The tree construction of one token. For EndOfFile, the end of the parse.
  void process(const Token& token);
  void processChars(Chars chars);

  const TreeState& state() const { return s_; }
  void restore(const TreeState& state);
  const ElementInfo& info(int element) const { return info_[element]; }
  // Goes on from a state saved in another run, on a document that holds only the elements
  // the state refers to, with `infos` their facts in the same order. Their children are not
  // there: the stack of open elements comes out as in the first run, not the parents.
  void resume(const TreeState& state, const std::vector<ElementInfo>& infos);
  // Goes on from a state saved in another run, on the whole document as it was then, with
  // `infos` the facts of all its elements.
  void restoreWhole(const TreeState& state, std::vector<ElementInfo> infos);
  std::vector<ElementInfo> takeInfos() { return std::move(info_); }
  void logMoves(std::vector<Move>* moves) { moves_ = moves; }
  bool foreignAtCurrent() const;

 private:
  friend struct TreeModes;

  // Elements
  int create(const Token& tag, Namespace ns, Tag t);
  int createImplied(Tag t, std::string_view name);
  void insert(int element);  // at the appropriate place, then onto the stack
  int insertHtml(const Token& tag);
  int insertImplied(Tag t, std::string_view name);
  void insertVoid(const Token& tag);  // inserted and popped at once
  void setParent(int element, int parent);
  int createFromEntry(const FormattingEntry& entry);
  int appropriateParent(int target) const;

  // The stack of open elements
  void push(int element);
  void pop();
  void popUntil(Tag t);  // the innermost HTML element t, popped too
  void popUntilElement(int element);
  void removeFromStack(int element);
  void insertInStack(int pos, int element);
  void unindexFrom(int pos);
  const std::string& lowerName(int element);
  void indexFrom(int pos);
  void closed(int element);
  void endsWith(int element, Closed how);  // an element that stays open: body, html
  int current() const { return s_.open.empty() ? -1 : s_.open.back(); }
  Tag currentTag() const;
  bool currentIs(Tag t) const;
  bool isHtml(int element, Tag t) const;
  bool isHtmlElement(int element) const;

  // Scopes
  bool inScope(Tag t, Scope scope) const;
  bool elementInScope(int element, Scope scope) const;
  bool headingInScope() const;
  bool inSelectScope(Tag t) const;
  int boundaryTop(Scope scope) const;
  int topOf(Tag t) const;

  // Implied end tags, formatting elements
  void generateImpliedEndTags(Tag except = Tag::Unknown);
  void generateImpliedEndTagsThoroughly();
  void closeP();
  void pushFormatting(int element, const Token& tag);
  void pushMarker();
  void clearToLastMarker();
  void removeFormatting(int element);
  void eraseFormatting(int index);
  void insertFormatting(int index, FormattingEntry entry);
  std::uint32_t& tagCount(Tag t);
  int formattingIndex(int element) const;
  void reconstructFormatting();
  bool adoptionAgency(const Token& tag);
  void anyOtherEndTagInBody(const Token& tag);
  void resetInsertionMode();

  // Errors
  void error(ErrorCode code, Span span, int element = -1);
  void error(ErrorCode code, int element = -1) { error(code, token_->span, element); }

  // Tables, templates
  void clearToTableContext();
  void clearToTableBodyContext();
  void clearToTableRowContext();
  void closeCell();
  void flushPendingText();

  // The insertion modes (tree_modes_*.cpp)
  void dispatch(const Token& token);
  void modeInitial(const Token& t);
  void modeBeforeHtml(const Token& t);
  void modeBeforeHead(const Token& t);
  void modeInHead(const Token& t);
  void modeInHeadNoscript(const Token& t);
  void modeAfterHead(const Token& t);
  void modeInBody(const Token& t);
  void startTagInBody(const Token& t);
  void startTagInBodyRare(const Token& t, Tag tag);
  void endTagInBody(const Token& t);
  void modeText(const Token& t);
  void modeInTable(const Token& t);
  void modeInCaption(const Token& t);
  void modeInColumnGroup(const Token& t);
  void modeInTableBody(const Token& t);
  void modeInRow(const Token& t);
  void modeInCell(const Token& t);
  void modeInSelect(const Token& t);
  void modeInSelectInTable(const Token& t);
  void modeInTemplate(const Token& t);
  void modeAfterBody(const Token& t);
  void modeInFrameset(const Token& t);
  void modeAfterFrameset(const Token& t);
  void modeAfterAfter(const Token& t);
  void foreignContent(const Token& t);
  bool useForeignRules(const Token& t) const;
  void insertForeign(const Token& t, Namespace ns);
  void endOfFile(const Token& t);

  void charsInMode(Chars c);
  void charsInBody(Chars c);
  void charsInTable(Chars c);
  bool splitLeadingSpace(Chars& c, Chars& rest) const;  // true when c had leading space
  bool allSpace(Chars c) const;
  bool anyNonSpace(Chars c) const;
  void rawText(const Token& t, TokenizerState state);
  void doctype(const Token& t);

  std::string_view text_;
  Document& doc_;
  Tokenizer& tokenizer_;
  std::vector<ElementInfo> info_;
  TreeState s_;
  const Token* token_ = nullptr;
  bool acknowledged_ = false;
  std::string lowerScratch_;  // the start tag's "/>" is allowed (void, foreign)
  std::vector<Move>* moves_ = nullptr;
  Token scratch_;  // a token made up by the parser ("act as if a start tag ... had been seen")

  // Indexes over the stack of open elements: the stack positions of the HTML elements of each
  // known name and of each unknown name, of the default scope's boundaries and of the special
  // elements, each in stack order.
  std::array<std::vector<int>, static_cast<std::size_t>(Tag::Count)> byTag_;
  std::unordered_map<std::string, std::vector<int>> byName_;
  std::unordered_map<std::string, std::vector<int>> foreignByName_;  // by lower-case name
  std::vector<int> htmlElements_;  // the stack positions of the HTML elements
  std::vector<int> boundaries_;
  std::vector<int> specials_;
  std::vector<int> stopsItems_;  // the special elements but address, div and p
};

}  // namespace tagwright::markup::detail
