#include "markup/parse_run.h"

#include "markup/text_scan.h"

#include <algorithm>

namespace tagwright::markup::detail {

ParseRun::ParseRun(std::string_view text, Document& document)
    : text_(text), document_(document), tokenizer_(text, document.errors),
      tree_(text, document, tokenizer_) {}

bool ParseRun::step() {
  if (done_) return false;
  const Token& token = tokenizer_.next();
  lastSpan_ = token.span;
  tree_.process(token);
  if (token.type == TokenType::EndOfFile) done_ = true;
  return !done_;
}

void ParseRun::finish() {
  scanInputErrors(text_, scanned_, text_.size(), document_.errors);
  scanned_ = text_.size();
  std::stable_sort(document_.errors.begin(), document_.errors.end(),
                   [](const ParseError& a, const ParseError& b) { return a.offset < b.offset; });
}

}  // namespace tagwright::markup::detail
