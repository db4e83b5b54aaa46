// How the editor copes with large pages: opening a 20 MB page and a 2 MB single-line page up to
// the first paint, typing into them, scrolling, saving unchanged; matching a tag whose partner
// is far away, an abbreviation expanded, checking a page, and checking it again after a key.
//   bench_editor_large_pages [--benchmark_filter=...]
// Runs on the offscreen platform when there is no display.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <cctype>
#include <memory>
#include <string>

#include <Qsci/qsciscintilla.h>

#include "editor/editor_component.h"
#include "editor/folding.h"
#include "editor/tag_highlight.h"
#include "documents/pages/journal_folder.h"
#include "documents/pages/page_journal.h"
#include "large_pages.h"
#include "markup/html_check.h"
#include "markup/html_parser.h"
#include "platform/process_setup.h"

using tagwright::documents::EditorComponent;

namespace {

// Borrowed from main, which owns the directory. It has to be set before the benchmarks run,
// because PagePath and the save benchmark use it without a null check. The pages go away with the
// directory when main returns.
QTemporaryDir* folder = nullptr;

QString pagePath(const char* name, const QByteArray& bytes) {
  const QString path = folder->filePath(QString::fromLatin1(name));
  if (!QFile::exists(path)) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("cannot write %s", name);
  }
  return path;
}

QString largePath() {
  static const QString path =
      pagePath("large-20mb.htm", tagwright::bench::LargePage(tagwright::bench::kLargePageBytes));
  return path;
}

QString singleLinePath() {
  static const QString path = pagePath(
      "single-line-2mb.htm", tagwright::bench::SingleLinePage(tagwright::bench::kSingleLinePageBytes));
  return path;
}

std::unique_ptr<EditorComponent> shownEditor() {
  auto editor = std::make_unique<EditorComponent>();
  editor->resize(1000, 700);
  editor->show();
  QApplication::processEvents();
  return editor;
}

void openPage(EditorComponent& editor, const QString& path) {
  if (editor.OpenFile(path)) qFatal("cannot open %s", qPrintable(path));
}

// Runs the event loop until the editor has coloured the whole text in idle time; the longest
// the loop was kept from handling events, in milliseconds.
double styleInIdleTime(EditorComponent& editor) {
  const long length = editor.scintillaForTests().SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
  double longest = 0;
  QElapsedTimer step;
  while (editor.scintillaForTests().SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED) < length) {
    step.start();
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    longest = qMax(longest, step.nsecsElapsed() / 1e6);
  }
  return longest;
}

void typeKey(EditorComponent& editor, char c) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QString(QLatin1Char(c)));
  QApplication::sendEvent(editor.focusProxy(), &press);
  editor.repaint();
}

void openToFirstPaint(benchmark::State& state, const QString& path) {
  auto editor = shownEditor();
  for (auto _ : state) {
    openPage(*editor, path);
    editor->repaint();
  }
  state.SetBytesProcessed(state.iterations() * QFile(path).size());
}

void BM_OpenLargePage(benchmark::State& state) { openToFirstPaint(state, largePath()); }
void BM_OpenSingleLinePage(benchmark::State& state) { openToFirstPaint(state, singleLinePath()); }

// position: 0 start, 1 middle, 2 end of the text.
void typeInto(benchmark::State& state, const QString& path) {
  auto editor = shownEditor();
  openPage(*editor, path);
  const long length = editor->scintillaForTests().SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
  const long at = state.range(0) == 0 ? 0 : state.range(0) == 1 ? length / 2 : length;
  styleInIdleTime(*editor);
  editor->scintillaForTests().SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(at));
  editor->repaint();
  for (auto _ : state) typeKey(*editor, 'x');
}

void BM_TypeInLargePage(benchmark::State& state) { typeInto(state, largePath()); }
void BM_TypeInSingleLinePage(benchmark::State& state) { typeInto(state, singleLinePath()); }

// The same in the middle, with the recovery journal told of every key and written every five
// keys (once a second at 300 keys a minute), as an editor window has it.
void typeIntoJournalled(benchmark::State& state, const QString& path) {
  using namespace tagwright::documents;
  auto editor = shownEditor();
  openPage(*editor, path);
  JournalFolder journals(folder->filePath(QStringLiteral("state")));
  PageJournal journal(journals, {[&editor] { return editor->TextBytes(); },
                                 [&editor] { return editor->TextLength(); }});
  const DiskRecord& disk = editor->page().disk();
  journal.savePointReached(disk.path, disk.stamp, disk.digest);
  editor->SetEditHook([&journal](qint64 position, qint64 removed, QByteArrayView inserted) {
    if (removed > 0)
      journal.removed(position, removed);
    else
      journal.inserted(position, inserted);
  });
  JournalPage description;
  description.caption = path;
  description.untitled = false;
  description.format = editor->page().format();
  const long length = editor->TextLength();
  styleInIdleTime(*editor);
  editor->scintillaForTests().SendScintilla(QsciScintillaBase::SCI_GOTOPOS,
                                           static_cast<unsigned long>(length / 2));
  editor->repaint();
  int keys = 0;
  for (auto _ : state) {
    typeKey(*editor, 'x');
    if (++keys % 5 == 0) {
      editor->FlushEditHook();
      if (journal.flush(true, description)) state.SkipWithError("the journal was not written");
    }
  }
  editor->SetEditHook({});
}

void BM_TypeInLargePageJournalled(benchmark::State& state) { typeIntoJournalled(state, largePath()); }
void BM_TypeInSingleLinePageJournalled(benchmark::State& state) {
  typeIntoJournalled(state, singleLinePath());
}

// Colouring a page after it was opened happens in idle time: the window keeps handling events.
void idleStyling(benchmark::State& state, const QString& path) {
  auto editor = shownEditor();
  double longest = 0;
  for (auto _ : state) {
    openPage(*editor, path);
    editor->repaint();
    longest = qMax(longest, styleInIdleTime(*editor));
  }
  state.counters["longest_stall_ms"] = longest;
}

void BM_IdleStylingLargePage(benchmark::State& state) { idleStyling(state, largePath()); }
void BM_IdleStylingSingleLinePage(benchmark::State& state) { idleStyling(state, singleLinePath()); }

void BM_ScrollLargePage(benchmark::State& state) {
  auto editor = shownEditor();
  openPage(*editor, largePath());
  styleInIdleTime(*editor);
  const long lines = editor->scintillaForTests().lines();
  long line = 0;
  for (auto _ : state) {
    line = (line + 997 * 40) % lines;
    editor->scintillaForTests().setFirstVisibleLine(int(line));
    editor->repaint();
  }
}

void BM_SaveLargePageUnchanged(benchmark::State& state) {
  auto editor = std::make_unique<EditorComponent>();
  openPage(*editor, largePath());
  const QString copy = folder->filePath(QStringLiteral("copy.htm"));
  for (auto _ : state)
    if (editor->SaveFile(copy)) qFatal("cannot save");
  state.SetBytesProcessed(state.iterations() * QFile(largePath()).size());
}

// Where from the middle of a text a key goes: in text (0: between two letters of the first
// word after a '>' there) or in a tag (1: before the first '>' there).
std::size_t keyPlace(const std::string& text, std::int64_t where) {
  std::size_t at = text.find('>', text.size() / 2);
  if (where != 0) return at;
  auto letter = [&](std::size_t i) {
    return i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]));
  };
  while (at != std::string::npos && !(letter(at + 1) && letter(at + 2)))
    at = text.find('>', at + 1);
  return at + 2;
}

// The tag matching at a caret in a start tag whose end tag is the first argument's KiB further
// on, after a key typed in the middle of the text, in text or in a tag (the second argument, as
// keyPlace's): the parse at the caret is brought up to date.
void BM_MatchTagFarAway(benchmark::State& state) {
  const QByteArray line = "<p>Some text of a paragraph, <b>bold</b> and <a href=\"x\">a link</a>.</p>\n";
  QByteArray text = "<div>\n";
  while (text.size() < state.range(0) * 1024) text += line;
  text += "</div>\n";
  EditorComponent editor;
  editor.SetTextBytes(text);
  editor.ColourToEnd();
  QsciScintilla& scintilla = editor.scintillaForTests();
  auto* highlight = editor.findChild<tagwright::documents::TagHighlight*>();
  const unsigned long middle =
      static_cast<unsigned long>(keyPlace(text.toStdString(), state.range(1)));
  benchmark::DoNotOptimize(highlight->matchAt(2).kind);  // the first parse of the whole text
  bool inserted = false;
  for (auto _ : state) {
    if (inserted)
      scintilla.SendScintilla(QsciScintillaBase::SCI_DELETERANGE, middle, 1L);
    else
      scintilla.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, middle, "x");
    inserted = !inserted;
    benchmark::DoNotOptimize(highlight->matchAt(2).kind);
  }
}

// "</" typed near the end of the 20 MB page, before its "</body>", until the list of end tags
// is open (the tag matching, which runs at the next paint, left out); then taken out again.
void BM_EndTagNearEndOfLargePage(benchmark::State& state) {
  const QByteArray page = tagwright::bench::LargePage(tagwright::bench::kLargePageBytes);
  EditorComponent editor;
  editor.SetTextBytes(page);
  QsciScintilla& scintilla = editor.scintillaForTests();
  qsizetype at = page.lastIndexOf("</body>");
  if (at < 0) at = page.lastIndexOf("</");
  auto typeEndTag = [&] {
    scintilla.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(at));
    for (char c : {'<', '/'}) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QString(QLatin1Char(c)));
      QApplication::sendEvent(&scintilla, &press);
    }
    if (!scintilla.SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE)) qFatal("no list of end tags");
    scintilla.SendScintilla(QsciScintillaBase::SCI_AUTOCCANCEL);
    scintilla.SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(at), 2L);
  };
  typeEndTag();  // the first parse of the whole text
  for (auto _ : state) typeEndTag();
}

// A letter typed in the middle of the 5 MB page of many lines (argument 0) or of the 2 MB
// single line (1), in text, and the folds brought up to date as they are once the event loop
// is free after it: the parse from a checkpoint, the levels of the lines it changed. Typed
// and taken out again in turn.
void BM_FoldsAfterKey(benchmark::State& state) {
  const QByteArray page =
      state.range(0) == 0 ? tagwright::bench::LargePage(5 * 1024 * 1024)
                          : tagwright::bench::SingleLinePage(tagwright::bench::kSingleLinePageBytes);
  EditorComponent editor;
  editor.SetTextBytes(page);
  QsciScintilla& scintilla = editor.scintillaForTests();
  auto* folding = tagwright::documents::Folding::of(scintilla);
  const unsigned long middle = static_cast<unsigned long>(keyPlace(page.toStdString(), 0));
  folding->update();  // the first parse and the levels of every line
  bool inserted = false;
  for (auto _ : state) {
    if (inserted)
      scintilla.SendScintilla(QsciScintillaBase::SCI_DELETERANGE, middle, 1L);
    else
      scintilla.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, middle, "x");
    inserted = !inserted;
    folding->update();
  }
}

// Ctrl+Alt+[ and then Ctrl+Alt+] in the 5 MB page.
void BM_FoldAllLargePage(benchmark::State& state) {
  EditorComponent editor;
  editor.SetTextBytes(tagwright::bench::LargePage(5 * 1024 * 1024));
  auto* folding = tagwright::documents::Folding::of(editor.scintillaForTests());
  folding->update();
  for (auto _ : state) {
    folding->foldAll();
    folding->unfoldAll();
  }
}

// Tab after an abbreviation typed on a line of its own near the end of the 20 MB page: the
// parse there, the expansion and its insertion, up to the caret in its first empty place.
void BM_AbbreviationNearEndOfLargePage(benchmark::State& state) {
  const QByteArray page = tagwright::bench::LargePage(tagwright::bench::kLargePageBytes);
  EditorComponent editor;
  editor.SetTextBytes(page);
  QsciScintilla& scintilla = editor.scintillaForTests();
  qsizetype at = page.lastIndexOf("</body>");
  if (at < 0) at = page.lastIndexOf("</");
  const QByteArray typed = "\nul>li*3";
  auto expand = [&] {
    scintilla.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(at));
    scintilla.SendScintilla(QsciScintillaBase::SCI_ADDTEXT, static_cast<unsigned long>(typed.size()),
                            typed.constData());
    const long before = scintilla.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QApplication::sendEvent(&scintilla, &tab);
    const long added = scintilla.SendScintilla(QsciScintillaBase::SCI_GETLENGTH) - before;
    if (added < 20) qFatal("the abbreviation was not expanded");
    scintilla.SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(at),
                            long(typed.size() + added));
  };
  expand();  // the first parse of the whole text
  for (auto _ : state) expand();
}

// The check of a page of many lines of the argument's KiB, as the checker's thread runs it.
void BM_CheckLargePage(benchmark::State& state) {
  const QByteArray page = tagwright::bench::LargePage(state.range(0) * 1024);
  const std::string_view text(page.constData(), std::size_t(page.size()));
  for (auto _ : state)
    benchmark::DoNotOptimize(
        tagwright::markup::html::problems(text, tagwright::markup::parse(text)).size());
  state.SetBytesProcessed(state.iterations() * page.size());
}

// A key typed in the middle of a page and checked again, as the checker's thread does it: the
// parse goes again from its checkpoint before the key, then the problems of the page.
void recheckAfterKey(benchmark::State& state, const QByteArray& page) {
  std::string text(page.constData(), std::size_t(page.size()));
  tagwright::markup::IncrementalParse parse;
  parse.reset(text);
  const std::size_t middle = keyPlace(text, state.range(0));
  std::size_t parsed = 0;
  for (auto _ : state) {
    // Alternately a letter typed and taken out again.
    if (text[middle] == 'x' && text.size() > page.size()) {
      text.erase(middle, 1);
      parse.edit(text, middle, 1, 0);
    } else {
      text.insert(middle, 1, 'x');
      parse.edit(text, middle, 0, 1);
    }
    parsed += parse.lastParsedBytes();
    benchmark::DoNotOptimize(tagwright::markup::html::problems(text, parse.document()).size());
  }
  state.counters["parsed_bytes_per_key"] =
      benchmark::Counter(double(parsed) / double(std::max<std::int64_t>(1, state.iterations())));
}

void BM_RecheckAfterKeyLargePage(benchmark::State& state) {
  recheckAfterKey(state, tagwright::bench::LargePage(tagwright::bench::kLargePageBytes));
}
void BM_RecheckAfterKeySingleLinePage(benchmark::State& state) {
  recheckAfterKey(state, tagwright::bench::SingleLinePage(tagwright::bench::kSingleLinePageBytes));
}

BENCHMARK(BM_MatchTagFarAway)
    ->ArgsProduct({{100, 500, 3000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EndTagNearEndOfLargePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FoldsAfterKey)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FoldAllLargePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AbbreviationNearEndOfLargePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckLargePage)->Arg(100)->Arg(5 * 1024)->Arg(20 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecheckAfterKeyLargePage)
    ->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_RecheckAfterKeySingleLinePage)
    ->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_OpenLargePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSingleLinePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleStylingLargePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleStylingSingleLinePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeInLargePage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeInSingleLinePage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeInLargePageJournalled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeInSingleLinePageJournalled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollLargePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveLargePageUnchanged)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char* argv[]) {
  // Has to come before QApplication is constructed, which is when Qt picks its platform. A
  // platform already set in the environment is kept.
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  tagwright::platform::prepareProcess();
  QApplication app(argc, argv);
  tagwright::platform::prepareApplication(app);
  QTemporaryDir dir;
  folder = &dir;
  // Takes the flags it knows out of argv; whatever is left counts as unrecognised and stops the
  // program before anything is measured.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
