// The HTML parser's speed: a whole parse of the large pages, and what a key in the middle of
// a page costs the incremental parse (bytes parsed again, and time); the outline of a page.
//   bench_markup [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <string>

#include "large_pages.h"
#include "markup/html_parser.h"
#include "markup/outline.h"

using tagwright::markup::IncrementalParse;

namespace {

const std::string& page(const char* which) {
  static const std::string large5 = tagwright::bench::LargePage(5 * 1024 * 1024).toStdString();
  static const std::string large20 =
      tagwright::bench::LargePage(tagwright::bench::kLargePageBytes).toStdString();
  static const std::string line2 =
      tagwright::bench::SingleLinePage(tagwright::bench::kSingleLinePageBytes).toStdString();
  const std::string w = which;
  return w == "5mb" ? large5 : w == "20mb" ? large20 : line2;
}

void parsePage(benchmark::State& state, const char* which) {
  const std::string& text = page(which);
  for (auto _ : state) {
    auto document = tagwright::markup::parse(text);
    benchmark::DoNotOptimize(document.elements.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

// A key typed in the middle of the page (at the top for "<!--") and taken away again: two
// edits a round. The letter and the '<' (before a space) go into text, the '"' into an
// attribute's value: each changes the tree no further than the tag or text it is in.
void keyInTheMiddle(benchmark::State& state, const char* which, const char* key) {
  std::string text = page(which);
  IncrementalParse parser;
  parser.reset(text);
  const std::string k = key;
  std::size_t at = k == "<!--" ? 0 : text.size() / 2;
  if (k == "x" || k == "<") {
    while (at < text.size() && (text[at] == '<' || text[at] == '>' || text[at] == ' ')) ++at;
    at = text.find_first_of("<>", at);
    at = text.rfind('>', at) + 2;  // inside the text after a tag
    if (k == "<") at = text.find(' ', at);  // "a < b"
  } else if (k == "\"") {
    at = text.find("=\"", at) + 2;  // into an attribute's value
  }
  std::size_t parsed = 0;
  for (auto _ : state) {
    text.insert(at, k);
    parser.edit(text, at, 0, k.size());
    parsed += parser.lastParsedBytes();
    text.erase(at, k.size());
    parser.edit(text, at, k.size(), 0);
    parsed += parser.lastParsedBytes();
  }
  state.counters["bytes parsed per key"] =
      benchmark::Counter(double(parsed) / double(2 * state.iterations()));
}

// What the parser holds near the end of the page, as the editor asks for `</` there.
void stateNearTheEnd(benchmark::State& state, const char* which) {
  const std::string& text = page(which);
  IncrementalParse parser;
  parser.reset(text);
  const std::size_t at = text.size() - 100;
  for (auto _ : state) {
    auto s = parser.stateAt(text, at);
    benchmark::DoNotOptimize(s.open.data());
  }
}

// The outline of a parsed page, as the outline list takes it (the parse not counted), and the
// reset of the incremental parse the list makes when the editor kept none.
void outlineOfPage(benchmark::State& state, const char* which) {
  const std::string& text = page(which);
  const auto document = tagwright::markup::parse(text);
  std::size_t entries = 0;
  for (auto _ : state) {
    auto outline = tagwright::markup::outlineOf(text, document);
    entries = outline.entries.size();
    benchmark::DoNotOptimize(outline.entries.data());
  }
  state.counters["entries"] = double(entries);
}

void resetPage(benchmark::State& state, const char* which) {
  const std::string& text = page(which);
  for (auto _ : state) {
    IncrementalParse parser;
    parser.reset(text);
    benchmark::DoNotOptimize(parser.document().elements.data());
  }
}

}  // namespace

BENCHMARK_CAPTURE(outlineOfPage, large_5mb, "5mb")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(resetPage, large_5mb, "5mb")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parsePage, large_5mb, "5mb")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parsePage, large_20mb, "20mb")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parsePage, single_line_2mb, "line2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(keyInTheMiddle, large_20mb_letter, "20mb", "x")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(keyInTheMiddle, large_20mb_less_than, "20mb", "<")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(keyInTheMiddle, large_20mb_quote, "20mb", "\"")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(keyInTheMiddle, large_20mb_comment_at_top, "20mb", "<!--")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(keyInTheMiddle, single_line_2mb_letter, "line2", "x")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(keyInTheMiddle, single_line_2mb_less_than, "line2", "<")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(keyInTheMiddle, single_line_2mb_quote, "line2", "\"")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stateNearTheEnd, large_20mb, "20mb")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stateNearTheEnd, single_line_2mb, "line2")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
