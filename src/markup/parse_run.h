#pragma once

// One run of the parser over a text: the tokenizer feeding the tree construction, with the
// input stream's own errors merged in by position.

#include "markup/tokenizer.h"
#include "markup/tree_builder.h"

namespace tagwright::markup::detail {

// A run of text the tokenizer read in the data state: typing inside it changes nothing but
// the offsets after it, when what is typed is plain text.
struct TextRun {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t firstNonSpace = 0;  // == end when it is all whitespace
  bool cut = false;               // ended because runs are cut at Tokenizer::kMaxRun
  bool raw = false;               // raw text (RCDATA, RAWTEXT, script data) without any of
                                  // '<', '-', '&' or NUL, all the bytes that steer it
};

// How far apart an incremental parse keeps its checkpoints: at least `bytes` of text, and at
// least `bytesPerEntry` for each entry the tree construction's state holds (so that a deep
// stack of open elements does not cost more memory than the text). For tests.
void setCheckpointSpacing(std::size_t bytes, std::size_t bytesPerEntry);

class ParseRun {
 public:
  ParseRun(std::string_view text, Document& document);

  // One token; false once the end of the text has been processed.
  bool step();
  void toEnd() {
    while (step()) {
    }
  }
  // Puts the errors in the order of their offsets.
  void finish();

  Tokenizer& tokenizer() { return tokenizer_; }
  Span lastSpan() const { return lastSpan_; }  // the text of the token last processed
  // Keeps the data state's text runs in `runs` as it goes.
  void keepTextRuns(std::vector<TextRun>* runs) { runs_ = runs; }
  TreeBuilder& tree() { return tree_; }

 private:
  std::string_view text_;
  Document& document_;
  Tokenizer tokenizer_;
  TreeBuilder tree_;
  std::size_t scanned_ = 0;  // input errors found up to here
  bool done_ = false;
  Span lastSpan_;
  std::vector<TextRun>* runs_ = nullptr;
};

}  // namespace tagwright::markup::detail
