#include "markup/abbreviation_syntax.h"

#include <algorithm>
#include <cstring>

#include "markup/abbreviation.h"

namespace tagwright::markup {
namespace detail {
namespace {

// A recursive descent over the abbreviation, as Emmet reads it, but stricter: an empty #id or
// .class, a quoted value with no name and statements without an operator between them are
// not abbreviations here.
class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  std::optional<std::vector<Statement>> parse() {
    std::optional<std::vector<Statement>> statements = parseStatements();
    if (!statements || at_ != s_.size() || statements->empty()) return std::nullopt;
    return statements;
  }

 private:
  bool atEnd() const { return at_ >= s_.size(); }
  char peek() const { return atEnd() ? '\0' : s_[at_]; }
  bool eat(char c) {
    if (peek() != c) return false;
    ++at_;
    return true;
  }

  // A numbering mark: $, $$ ..., with @, ^s, - and a number after.
  void skipNumbering() {
    while (peek() == '$') ++at_;
    if (!eat('@')) return;
    while (eat('^')) {
    }
    eat('-');
    while (isDigit(peek())) ++at_;
  }

  // Statements joined by > + ^, up to the end or a ')'.
  std::optional<std::vector<Statement>> parseStatements() {
    std::vector<Statement> result;
    std::vector<std::vector<Statement>*> stack;
    std::vector<Statement>* context = &result;
    bool wanted = false;  // an operator waits for its statement
    while (!atEnd()) {
      Statement node;
      if (eat('(')) {
        std::optional<std::vector<Statement>> items = parseStatements();
        if (!items || items->empty() || !eat(')')) return std::nullopt;
        node.group = true;
        node.children = std::move(*items);
        if (eat('*') && !parseRepeat(node)) return std::nullopt;
      } else if (!parseElement(node)) {
        if (!ok_) return std::nullopt;
        break;
      }
      context->push_back(std::move(node));
      wanted = true;
      if (eat('>')) {
        stack.push_back(context);
        context = &context->back().children;
      } else if (eat('+')) {
      } else if (peek() == '^') {
        while (eat('^'))
          if (!stack.empty()) {
            context = stack.back();
            stack.pop_back();
          }
      } else {
        wanted = false;
        break;
      }
    }
    if (wanted) return std::nullopt;
    return result;
  }

  bool parseRepeat(Statement& node) {
    int count = 0;
    bool digits = false;
    while (isDigit(peek())) {
      digits = true;
      count = std::min(count * 10 + (s_[at_++] - '0'), kMostAbbreviationNodes + 1);
    }
    // A repeat without a number is Emmet's repeat for wrapped lines: once here.
    node.repeat = digits ? count : 1;
    return node.repeat > 0;
  }

  static bool isEmpty(const Statement& s) { return s.name.empty() && !s.hasText && !s.hasAttributes; }

  // False with ok_ still true where no element starts here.
  bool parseElement(Statement& node) {
    const std::size_t nameStart = at_;
    while (!atEnd() && (isNameChar(peek()) || peek() == '$')) {
      if (peek() == '$')
        skipNumbering();
      else
        ++at_;
    }
    node.name = std::string(s_.substr(nameStart, at_ - nameStart));
    if (!node.name.empty() && !isAsciiLetter(node.name[0]) && node.name != "!") return fail();
    while (!atEnd()) {
      const char c = peek();
      if (c == '*' && node.repeat == 0 && !isEmpty(node)) {
        ++at_;
        if (!parseRepeat(node)) return fail();
      } else if (c == '{' && !node.hasText) {
        if (!parseText(node)) return fail();
      } else if (c == '#' || c == '.') {
        ++at_;
        const std::size_t from = at_;
        while (!atEnd() && !std::strchr(">+^.#/=*'\"()[]{}", peek()) && !isSpace(peek())) {
          if (peek() == '$')
            skipNumbering();
          else if (peek() == '\\' && at_ + 1 < s_.size())
            at_ += 2;
          else
            ++at_;
        }
        // An empty one ("etc.", "Hello world.") ends a sentence, not an abbreviation.
        if (at_ == from) return fail();
        node.hasAttributes = true;
        node.attributes.push_back({c == '#' ? "id" : "class",
                                   std::string(s_.substr(from, at_ - from)), true, false});
      } else if (c == '[') {
        if (!parseAttributes(node)) return fail();
      } else {
        if (c == '/' && !isEmpty(node)) {
          ++at_;
          node.selfClosing = true;
          if (node.repeat == 0 && eat('*') && !parseRepeat(node)) return fail();
        }
        break;
      }
    }
    return !isEmpty(node);
  }

  bool parseText(Statement& node) {
    ++at_;  // {
    const std::size_t from = at_;
    int depth = 0;
    while (!atEnd()) {
      const char c = s_[at_];
      if (c == '\\' && at_ + 1 < s_.size()) {
        at_ += 2;
        continue;
      }
      if (c == '{') ++depth;
      if (c == '}' && depth-- == 0) {
        node.hasText = true;
        node.text = std::string(s_.substr(from, at_ - from));
        ++at_;
        return true;
      }
      ++at_;
    }
    return false;
  }

  // A quoted value, its quotes left out.
  bool parseQuoted(std::string& value) {
    const char quote = s_[at_++];
    const std::size_t from = at_;
    while (!atEnd() && s_[at_] != quote) at_ += s_[at_] == '\\' && at_ + 1 < s_.size() ? 2 : 1;
    if (atEnd()) return false;
    value = std::string(s_.substr(from, at_ - from));
    ++at_;
    return true;
  }

  bool parseAttributes(Statement& node) {
    ++at_;  // [
    node.hasAttributes = true;
    for (;;) {
      while (isSpace(peek())) ++at_;
      if (atEnd()) return false;
      if (eat(']')) return true;
      // A value with no name is for an element's default attribute, which HTML has not.
      if (peek() == '"' || peek() == '\'') return false;
      const std::size_t from = at_;
      while (!atEnd() && !isSpace(peek()) && !std::strchr("=]['\"", peek()))
        at_ += peek() == '\\' && at_ + 1 < s_.size() ? 2 : 1;
      Attribute attribute;
      attribute.name = std::string(s_.substr(from, at_ - from));
      if (attribute.name.size() > 1 && attribute.name.back() == '.') {
        attribute.name.pop_back();
        attribute.boolean = true;
      }
      if (attribute.name.empty()) return false;
      if (eat('=')) {
        if (peek() == '"' || peek() == '\'') {
          if (!parseQuoted(attribute.value)) return false;
        } else {
          const std::size_t valueFrom = at_;
          int brackets = 0;
          while (!atEnd() && !isSpace(peek()) && !(peek() == ']' && brackets == 0)) {
            if (peek() == '[') ++brackets;
            if (peek() == ']') --brackets;
            at_ += peek() == '\\' && at_ + 1 < s_.size() ? 2 : 1;
          }
          attribute.value = std::string(s_.substr(valueFrom, at_ - valueFrom));
        }
        attribute.hasValue = !attribute.value.empty();
      }
      node.attributes.push_back(std::move(attribute));
    }
  }

  bool fail() {
    ok_ = false;
    return false;
  }

  std::string_view s_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

// Whether the '>' at `at` ends a tag: a '<' with a name (or '/', '!', '?') comes before it on
// the line, quoted values skipped, with no other '>' between.
bool endsTag(std::string_view line, std::size_t at) {
  std::size_t i = at;
  while (i > 0) {
    const char c = line[--i];
    if (c == '"' || c == '\'') {
      if (i == 0) return false;
      const std::size_t open = line.rfind(c, i - 1);
      if (open == std::string_view::npos) return false;
      i = open;
      continue;
    }
    if (c == '>') return false;
    if (c == '<')
      return i + 1 < line.size() &&
             (isAsciiLetter(line[i + 1]) || std::strchr("/!?", line[i + 1]) != nullptr);
  }
  return false;
}

}  // namespace

std::optional<std::vector<Statement>> parseAbbreviation(std::string_view abbreviation) {
  return Parser(abbreviation).parse();
}

}  // namespace detail

using namespace detail;

std::optional<AbbreviationAt> findAbbreviation(std::string_view line, std::size_t column) {
  if (column == 0 || column > line.size()) return std::nullopt;
  // Inside a word: the abbreviation would take only its first part.
  if (column < line.size() && isNameChar(line[column])) return std::nullopt;
  std::size_t start = column;
  std::vector<char> open;  // the brackets, innermost last, closed after the start
  while (start > 0) {
    const char c = line[start - 1];
    if (!open.empty()) {
      const char closing = open.back();
      if ((closing == ']' && c == '[') || (closing == '}' && c == '{') ||
          (closing == ')' && c == '(')) {
        open.pop_back();
      } else if ((closing == ')' || closing == ']') && (c == ')' || c == ']' || c == '}')) {
        open.push_back(c);
      } else if (closing == '}' && c == '}') {
        open.push_back(c);
      }
      --start;
      continue;
    }
    if (c == ')' || c == ']' || c == '}') {
      open.push_back(c);
      --start;
      continue;
    }
    if (c == '>' && endsTag(line, start - 1)) break;
    if (isNameChar(c) || (c != '\0' && std::strchr("$@#.*+^/>", c) != nullptr)) {
      --start;
      continue;
    }
    break;
  }
  if (!open.empty() || start == column) return std::nullopt;
  AbbreviationAt found{start, false};
  if (start > 0) {
    // Glued to what comes before it: part of a word, a tag or a path.
    const char before = line[start - 1];
    if (!isSpace(before) && !(before == '>' && endsTag(line, start - 1))) return std::nullopt;
    std::size_t i = start;
    while (i > 0 && isSpace(line[i - 1])) --i;
    found.afterText = i > 0 && !(line[i - 1] == '>' && endsTag(line, i - 1));
  }
  return found;
}

}  // namespace tagwright::markup
