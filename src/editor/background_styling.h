#pragma once

#include <vector>

#include <QObject>
#include <QTimer>

#include "editor/editor_language.h"

class QsciScintillaBase;

namespace tagwright::documents {

// Colours the text of an editor below what it shows, a few milliseconds at a time while the
// program is idle, so that the page is coloured as far as the user may scroll without the
// cost landing on a key.
//
// The editor colours what it paints; a text with no colours yet below the view it colours in
// idle time itself (its own idle colouring), which is faster than steps taken from outside.
// After an edit, colouring goes on from there only until the lexer, at the end of a line past
// the edit, is in the state it had there before: the colours below cannot have changed, and
// are kept. An edit at the top of a long page costs a few lines, not the rest of the page; one
// that opens a comment or a script costs as far as its effect reaches.
class BackgroundStyling final : public QObject {
  Q_OBJECT

 public:
  // How long one step may keep the program from handling input.
  static constexpr int kStepMs = 4;
  // How often the editor's own colouring in idle time is looked at.
  static constexpr int kWatchMs = 100;

  explicit BackgroundStyling(QsciScintillaBase& editor);
  ~BackgroundStyling() override;

  // True once the whole text is coloured.
  bool finished() const;
  // Colours up to the end now; for printing, tests and benchmarks.
  void finish();
  // Colours the whole text again, in idle time: for the lexer of another language.
  void recolour(EditorLanguage language);

 private:
  long sendMessage(unsigned int message, unsigned long wParam = 0, long lParam = 0) const;
  // Where the next line starts, or the text ends after the last one.
  long lineEnd(long line, long lines, long length) const;
  void beforeInsert(long position, long length);
  void beforeDelete(long position, long length);
  void noteStyledEnd();
  // Whether the editor colours the text below the view in idle time itself.
  void setEditorColouring(bool inIdleTime);
  // Colours for about the given time; true when there is more to do.
  bool step(qint64 budgetNs);
  void schedule();

  // Whole lines [first, last) at positions [start, end), coloured in one go.
  struct Chunk {
    long first = 0, last = 0;
    long start = 0, end = 0;
  };
  // The lexer's state at a line's end: its line state and the colour of its last character.
  struct LineEndState {
    long lineState;
    int style;
    friend bool operator==(const LineEndState&, const LineEndState&) = default;
  };
  // The chunk from the line the colours stop in, of at most kChunkLines lines and, past its
  // first line, kChunkBytes bytes.
  Chunk chunkFrom(long styled, long lines, long length) const;
  LineEndState lineEndState(long line, long lines, long length) const;
  // Colours a chunk, and keeps the old colours below it when the lexer came back into step
  // with them.
  void lexChunk(const Chunk& chunk, long lines, long length);
  // Whether a line of the chunk past the edits ends with the lexer as it was there before: the
  // colours below cannot have changed.
  bool backInStep(const Chunk& chunk, const std::vector<LineEndState>& before, long lines,
                  long length) const;
  void keepOldColours();

  QsciScintillaBase& editor_;
  EditorLanguage language_ = EditorLanguage::Html;
  // The colours before this position came from the lexer, before the edits made since, and
  // may be kept where the lexer comes back into step with them.
  long lexed_ = 0;
  // Where the edits since the lexer was last in step end: colours before it cannot be kept.
  long editedEnd_ = 0;
  bool editorColouring_ = false;
  QTimer timer_;
};

}  // namespace tagwright::documents
