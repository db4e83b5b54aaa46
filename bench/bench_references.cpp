// The check of a page's references, part by part, beside the check of the page itself, on a
// page of 5,000 references (half of them to files that are there) and on the 5 MB page:
// finding them in the parse, resolving them against the page's file: URL, and looking the
// files up on disk. All of it runs on the check's thread, after the page's own check.
//   bench_references [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

#include <string>

#include "large_pages.h"
#include "markup/html_check.h"
#include "markup/html_parser.h"
#include "markup/references.h"

using namespace tagwright;

namespace {

constexpr int kReferences = 5000;

// The folder of the pages, with every other file the 5,000-reference page names.
struct Site {
  QTemporaryDir dir;
  std::string manyReferences;
  std::string large5;

  Site() {
    QDir(dir.path()).mkpath(QStringLiteral("img"));
    std::string page = "<!DOCTYPE html><html><head><title>R</title>"
                       "<link rel=stylesheet href=\"site.css\"></head><body>\n";
    // Five references a section: a link to a page's place, an image with a srcset of one,
    // a style attribute's url() and a link to a place in this page.
    for (int i = 0; i < kReferences / 5; ++i) {
      const std::string n = std::to_string(i);
      page += "<section id=\"s" + n + "\"><h2><a href=\"page" + n + ".htm#top\">Page " + n +
              "</a></h2><img src=\"img/p" + n + ".png\" srcset=\"img/p" + n +
              "@2x.png 2x\" alt=\"\"><p style=\"background:url(img/bg" + n +
              ".png)\">Text <a href=\"#s" + n + "\">here</a>.</p></section>\n";
      if (i % 2 == 0) {
        for (const QString& name : {QStringLiteral("page%1.htm"), QStringLiteral("img/p%1.png"),
                                    QStringLiteral("img/bg%1.png")}) {
          QFile file(dir.filePath(name.arg(i)));
          if (!file.open(QIODevice::WriteOnly)) std::abort();
        }
      }
    }
    manyReferences = page + "</body></html>\n";
    large5 = bench::LargePage(5 * 1024 * 1024).toStdString();
  }

  std::string pageUrl() const {
    return QUrl::fromLocalFile(dir.filePath(QStringLiteral("page.htm"))).toEncoded().toStdString();
  }
};

Site& site() {
  static Site site;
  return site;
}

const std::string& page(const char* which) {
  return std::string(which) == "5mb" ? site().large5 : site().manyReferences;
}

// The page's own check, as the checker makes it: the parse and its problems.
void pageCheck(benchmark::State& state, const char* which) {
  const std::string& text = page(which);
  for (auto _ : state) {
    const markup::Document document = markup::parse(text);
    benchmark::DoNotOptimize(markup::html::problems(text, document).data());
  }
}

void referencesFound(benchmark::State& state, const char* which) {
  const std::string& text = page(which);
  const markup::Document document = markup::parse(text);
  std::size_t found = 0;
  for (auto _ : state) {
    const markup::PageReferences references = markup::references(text, document);
    found = references.references.size();
    benchmark::DoNotOptimize(references.anchors.data());
  }
  state.counters["references"] = double(found);
}

void referencesResolved(benchmark::State& state, const char* which) {
  const std::string& text = page(which);
  const markup::PageReferences references = markup::references(text, markup::parse(text));
  const std::string base = site().pageUrl();
  for (auto _ : state)
    for (const markup::Reference& reference : references.references)
      benchmark::DoNotOptimize(markup::resolveFileUrl(reference.written, base));
  state.counters["references"] = double(references.references.size());
}

// Each file named looked up once, as the check does.
void filesLookedUp(benchmark::State& state, const char* which) {
  const std::string& text = page(which);
  const markup::PageReferences references = markup::references(text, markup::parse(text));
  const std::string base = site().pageUrl();
  QSet<QString> paths;
  for (const markup::Reference& reference : references.references)
    if (const auto url = markup::resolveFileUrl(reference.written, base); url && url->local)
      paths.insert(QString::fromStdString(url->path));
  int there = 0;
  for (auto _ : state) {
    there = 0;
    for (const QString& path : paths) there += QFileInfo::exists(path);
  }
  state.counters["files"] = double(paths.size());
  state.counters["there"] = double(there);
}

}  // namespace

BENCHMARK_CAPTURE(pageCheck, references_5000, "5000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(referencesFound, references_5000, "5000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(referencesResolved, references_5000, "5000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(filesLookedUp, references_5000, "5000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pageCheck, large_5mb, "5mb")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(referencesFound, large_5mb, "5mb")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(referencesResolved, large_5mb, "5mb")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(filesLookedUp, large_5mb, "5mb")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
