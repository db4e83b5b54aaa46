// What the help with typing markup adds to a key, in the middle of the 5 MB page of many lines
// and of the 2 MB single-line page: the editor with its end tags and paired renames, and the
// same editor with both taken out, as it was without them.
//   bench_markup_typing [--benchmark_filter=...]
// Arguments: the page (0 many lines, 1 one line), the help (0 without, 1 with), the key (0 a
// letter in text; 1 the '>' of a "<b" there, bringing "</b>", all taken out again untimed; 2 a
// letter typed into the name of a <b> with its end tag near, and Backspace, two keys).
// Runs on the offscreen platform when there is no display.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>

#include <memory>

#include <Qsci/qsciscintilla.h>

#include "editor/editor_component.h"
#include "editor/end_tags.h"
#include "editor/linked_rename.h"
#include "large_pages.h"
#include "platform/process_setup.h"

using tagwright::documents::EditorComponent;

namespace {

constexpr qsizetype kManyLinesBytes = 5 * 1024 * 1024;

void key(QsciScintilla& editor, int code, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
  QApplication::sendEvent(&editor, &press);
  QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
  QApplication::sendEvent(&editor, &release);
}

void typeChar(QsciScintilla& editor, char c) {
  key(editor, c >= 'a' && c <= 'z' ? Qt::Key_A + (c - 'a') : Qt::Key_Less,
      QString(QLatin1Char(c)));
}

void BM_KeyWithMarkupTyping(benchmark::State& state) {
  const bool singleLine = state.range(0) == 1;
  const bool helped = state.range(1) == 1;
  const int kind = int(state.range(2));
  const QByteArray page = singleLine
                              ? tagwright::bench::SingleLinePage(tagwright::bench::kSingleLinePageBytes)
                              : tagwright::bench::LargePage(kManyLinesBytes);
  auto editor = std::make_unique<EditorComponent>();
  editor->resize(1000, 700);
  editor->show();
  QsciScintilla& text = editor->scintillaForTests();
  if (!helped) {
    delete text.findChild<tagwright::documents::EndTags*>();
    delete text.findChild<tagwright::documents::LinkedRename*>();
  }
  editor->SetTextBytes(page);
  editor->ColourToEnd();
  const qsizetype middle = page.size() / 2;
  // A letter in a paragraph's text; a start tag typed before a link in it (an element with
  // nothing in it yet gets its end tag); the name of a <b> whose end tag is near.
  const qsizetype at = kind == 0   ? page.indexOf("Lorem ipsum", middle) + 6
                       : kind == 1 ? page.indexOf("<a href=", middle)
                                   : page.indexOf("<b>sed</b>", middle) + 2;
  text.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(at));
  editor->repaint();
  // The first parse of the whole text, which the first key in a page pays once.
  typeChar(text, 'x');
  key(text, Qt::Key_Backspace, QStringLiteral("\b"));
  QApplication::processEvents();
  for (auto _ : state) {
    if (kind == 1) {
      // "<b" goes in untimed (typed, it would open the list of names); the '>' is the key.
      state.PauseTiming();
      text.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(at), "<b");
      text.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(at + 2));
      editor->repaint();
      state.ResumeTiming();
      key(text, Qt::Key_Greater, QStringLiteral(">"));
      editor->repaint();
      state.PauseTiming();
      text.SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(at),
                         helped ? 7L : 3L);
      editor->repaint();
      state.ResumeTiming();
    } else {
      typeChar(text, 'x');
      if (kind == 2) key(text, Qt::Key_Backspace, QStringLiteral("\b"));
      editor->repaint();
    }
  }
  if (kind != 0 && editor->TextBytes() != page) state.SkipWithError("the page changed");
}

BENCHMARK(BM_KeyWithMarkupTyping)
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  tagwright::platform::prepareProcess();
  QApplication app(argc, argv);
  tagwright::platform::prepareApplication(app);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
