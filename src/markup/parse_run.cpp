/*
 * Feeds tokens one at a time from the tokenizer to the tree construction, both writing into the
 * caller's Document. step() takes a token, notes its span, any text run or comment, and then hands
 * it to the tree. finish() comes after the last step: it adds the input stream's errors and sorts
 * the whole list.
 */
#include "markup/parse_run.h"

#include "markup/text_scan.h"

#include <algorithm>

namespace tagwright::markup::detail {

// The tree builder is given the tokenizer itself, so tokenizer_ must stay declared before tree_.
ParseRun::ParseRun(std::string_view text, Document& document)
    : text_(text), document_(document), tokenizer_(text, document.errors),
      tree_(text, document, tokenizer_) {}

bool ParseRun::step() {
  if (done_) return false;
  // Read before next(), which may change the state: a run belongs to the state its token began in.
  const TokenizerState before = tokenizer_.state();
  const bool data = before == TokenizerState::Data;
  const bool raw = before == TokenizerState::Rcdata || before == TokenizerState::Rawtext ||
                   before == TokenizerState::ScriptData;
  const Token& token = tokenizer_.next();
  lastSpan_ = token.span;
  if (runs_ && raw && token.type == TokenType::Characters && token.chars == CharKind::Text) {
    const std::string_view run = text_.substr(token.span.begin, token.span.end - token.span.begin);
    // The length 4 is needed because the set contains a NUL, which would otherwise end the
    // literal.
    if (run.find_first_of(std::string_view("<-&\0", 4)) == std::string_view::npos) {
      runs_->push_back({token.span.begin, token.span.end, token.span.begin,
                        run.size() >= Tokenizer::kMaxRun, true});
    }
  }
  if (runs_ && data && token.type == TokenType::Characters && token.chars == CharKind::Text &&
      text_[token.span.begin] != '<' && text_[token.span.begin] != '&') {
    TextRun run{token.span.begin, token.span.end, token.span.end,
                token.span.end - token.span.begin >= Tokenizer::kMaxRun};
    // For "  ab" at 10 to 14 this gives 12; an all-space run keeps 14.
    for (std::size_t i = run.begin; i < run.end; ++i) {
      if (!isSpace(static_cast<unsigned char>(text_[i]))) {
        run.firstNonSpace = i;
        break;
      }
    }
    runs_->push_back(run);
  }
  if (token.type == TokenType::Comment) document_.comments.push_back(token.span);
  tree_.process(token);
  if (token.type == TokenType::EndOfFile) done_ = true;
  return !done_;
}

void ParseRun::finish() {
  scanInputErrors(text_, scanned_, text_.size(), document_.errors);
  // Moved on so that a second call does not add the same errors again.
  scanned_ = text_.size();
  std::stable_sort(document_.errors.begin(), document_.errors.end(),
                   [](const ParseError& a, const ParseError& b) { return a.offset < b.offset; });
}

}  // namespace tagwright::markup::detail
