#include "editor/background_styling.h"

#include <algorithm>
#include <vector>

#include <QElapsedTimer>

#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintillabase.h>

#include "editor/html_lexer.h"
#include "platform/deferred_work.h"

namespace tagwright::documents {
namespace {

// The lexer's style for PHP's complex variables, which QScintilla's HTML lexer does not name.
constexpr int kPhpComplexVariable = 104;

// Lines and bytes lexed between two checks of the clock.
constexpr long kChunkLines = 64;
constexpr long kChunkBytes = 32 * 1024;

// The CSS lexer, starting a line in a comment or after an operator, looks back for the state
// before them.
bool cssLooksBack(int style) {
  return style == QsciLexerCSS::Comment || style == QsciLexerCSS::Operator;
}

// States in which the lexer, starting a line, first goes back to the start of the tag or
// string it is in (or, in the CSS of the page, the state before a comment or an operator):
// what follows depends on more than the state at the line's end, and old colours after such a
// line cannot be trusted.
bool looksBack(EditorLanguage language, int style) {
  switch (language) {
    case EditorLanguage::Css: return cssLooksBack(style);
    case EditorLanguage::JavaScript: return false;
    case EditorLanguage::Html: break;
  }
  if (style >= HtmlLexer::kCssStyleBase) return cssLooksBack(style - HtmlLexer::kCssStyleBase);
  switch (style) {
    case QsciLexerHTML::Tag:
    case QsciLexerHTML::UnknownTag:
    case QsciLexerHTML::Attribute:
    case QsciLexerHTML::UnknownAttribute:
    case QsciLexerHTML::HTMLNumber:
    case QsciLexerHTML::HTMLDoubleQuotedString:
    case QsciLexerHTML::HTMLSingleQuotedString:
    case QsciLexerHTML::OtherInTag:
    case QsciLexerHTML::Script:
    case QsciLexerHTML::PHPDoubleQuotedString:
    case QsciLexerHTML::PHPSingleQuotedString:
    case QsciLexerHTML::PHPDoubleQuotedVariable:
    case kPhpComplexVariable:
      return true;
    default:
      return false;
  }
}

}  // namespace

BackgroundStyling::BackgroundStyling(QsciScintillaBase& editor)
    : QObject(&editor), editor_(editor) {
  timer_.setSingleShot(true);
  timer_.setInterval(0);
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (step(qint64(kStepMs) * 1000000))
      schedule();
    else
      platform::DeferredWork::set(this, false);
  });
  sendMessage(QsciScintillaBase::SCI_SETIDLESTYLING, QsciScintillaBase::SC_IDLESTYLING_NONE);
  connect(&editor_, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
            if (type & QsciScintillaBase::SC_MOD_BEFOREINSERT) beforeInsert(position, length);
            if (type & QsciScintillaBase::SC_MOD_BEFOREDELETE) beforeDelete(position, length);
          });
}

BackgroundStyling::~BackgroundStyling() { platform::DeferredWork::set(this, false); }

long BackgroundStyling::sendMessage(unsigned int message, unsigned long wParam, long lParam) const {
  return long(editor_.SendScintilla(message, wParam, lParam));
}

long BackgroundStyling::lineEnd(long line, long lines, long length) const {
  return line + 1 < lines ? sendMessage(QsciScintillaBase::SCI_POSITIONFROMLINE, line + 1) : length;
}

bool BackgroundStyling::finished() const {
  return sendMessage(QsciScintillaBase::SCI_GETENDSTYLED) >=
         sendMessage(QsciScintillaBase::SCI_GETLENGTH);
}

void BackgroundStyling::finish() {
  setEditorColouring(false);
  // Where there are old colours ahead to keep, step by step; the rest all at once.
  while (!finished()) {
    noteStyledEnd();
    const long styled = sendMessage(QsciScintillaBase::SCI_GETENDSTYLED);
    if (lexed_ > styled) {
      step(qint64(1) << 62);
      continue;
    }
    const long line = sendMessage(QsciScintillaBase::SCI_LINEFROMPOSITION, styled);
    sendMessage(QsciScintillaBase::SCI_COLOURISE,
                sendMessage(QsciScintillaBase::SCI_POSITIONFROMLINE, line), -1);
  }
}

void BackgroundStyling::recolour(EditorLanguage language) {
  language_ = language;
  // No colours to keep.
  lexed_ = 0;
  editedEnd_ = 0;
  schedule();
}

void BackgroundStyling::noteStyledEnd() {
  lexed_ = std::max(lexed_, sendMessage(QsciScintillaBase::SCI_GETENDSTYLED));
}

void BackgroundStyling::setEditorColouring(bool inIdleTime) {
  if (editorColouring_ == inIdleTime) return;
  editorColouring_ = inIdleTime;
  // "All" rather than "after the view": the text above the view is coloured already, and with
  // the latter the editor shows the horizontal scroll bar only once it is done.
  const int mode =
      inIdleTime ? QsciScintillaBase::SC_IDLESTYLING_ALL : QsciScintillaBase::SC_IDLESTYLING_NONE;
  sendMessage(QsciScintillaBase::SCI_SETIDLESTYLING, mode);
  // The editor starts colouring in idle time as it paints.
  if (inIdleTime) editor_.viewport()->update();
}

void BackgroundStyling::beforeInsert(long position, long length) {
  setEditorColouring(false);
  noteStyledEnd();
  // Text past what the lexer has been over has no colours to keep, and needs no mark.
  if (position < lexed_) {
    lexed_ += length;
    if (position < editedEnd_) editedEnd_ += length;
    editedEnd_ = std::max(editedEnd_, position + length);
  }
  schedule();
}

void BackgroundStyling::beforeDelete(long position, long length) {
  setEditorColouring(false);
  noteStyledEnd();
  if (position < lexed_) {
    lexed_ -= std::min(length, lexed_ - position);
    if (position < editedEnd_) editedEnd_ -= std::min(length, editedEnd_ - position);
    editedEnd_ = std::max(editedEnd_, position);
  }
  schedule();
}

void BackgroundStyling::schedule() {
  const int interval = editorColouring_ ? kWatchMs : 0;
  if (!timer_.isActive() || timer_.interval() != interval) timer_.start(interval);
  platform::DeferredWork::set(this, true);
}

bool BackgroundStyling::step(qint64 budgetNs) {
  const long length = sendMessage(QsciScintillaBase::SCI_GETLENGTH);
  const long lines = sendMessage(QsciScintillaBase::SCI_GETLINECOUNT);
  QElapsedTimer clock;
  clock.start();
  while (true) {
    noteStyledEnd();
    const long styled = sendMessage(QsciScintillaBase::SCI_GETENDSTYLED);
    if (styled >= length) {
      editedEnd_ = 0;
      setEditorColouring(false);
      return false;
    }
    if (lexed_ <= styled) {
      // No old colours ahead to keep: the editor's own colouring in idle time is faster than
      // these steps, and is watched until it is done.
      setEditorColouring(true);
      return true;
    }
    setEditorColouring(false);
    if (clock.nsecsElapsed() >= budgetNs) return true;
    lexChunk(chunkFrom(styled, lines, length), lines, length);
  }
}

BackgroundStyling::Chunk BackgroundStyling::chunkFrom(long styled, long lines,
                                                      long length) const {
  Chunk chunk;
  chunk.first = sendMessage(QsciScintillaBase::SCI_LINEFROMPOSITION, styled);
  chunk.start = sendMessage(QsciScintillaBase::SCI_POSITIONFROMLINE, chunk.first);
  chunk.last = chunk.first + 1;
  while (chunk.last < lines && chunk.last - chunk.first < kChunkLines &&
         sendMessage(QsciScintillaBase::SCI_POSITIONFROMLINE, chunk.last) - chunk.start <
             kChunkBytes)
    ++chunk.last;
  chunk.end = lineEnd(chunk.last - 1, lines, length);
  return chunk;
}

BackgroundStyling::LineEndState BackgroundStyling::lineEndState(long line, long lines,
                                                                long length) const {
  const long next = lineEnd(line, lines, length);
  return {sendMessage(QsciScintillaBase::SCI_GETLINESTATE, line),
          int(sendMessage(QsciScintillaBase::SCI_GETSTYLEAT, next - 1) & 0xFF)};
}

void BackgroundStyling::lexChunk(const Chunk& chunk, long lines, long length) {
  std::vector<LineEndState> before;
  before.reserve(std::size_t(chunk.last - chunk.first));
  for (long line = chunk.first; line < chunk.last; ++line)
    before.push_back(lineEndState(line, lines, length));
  sendMessage(QsciScintillaBase::SCI_COLOURISE, chunk.start, chunk.end);
  if (backInStep(chunk, before, lines, length)) keepOldColours();
}

bool BackgroundStyling::backInStep(const Chunk& chunk, const std::vector<LineEndState>& before,
                                   long lines, long length) const {
  for (long line = chunk.first; line < chunk.last; ++line) {
    const long lineStart = sendMessage(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    const long next = lineEnd(line, lines, length);
    // Only a line wholly past the edits, whose old colours the lexer made, can be compared.
    if (lineStart < editedEnd_ || next >= lexed_ || next >= length) continue;
    const LineEndState after = lineEndState(line, lines, length);
    if (after == before[std::size_t(line - chunk.first)] && !looksBack(language_, after.style)) return true;
  }
  return false;
}

void BackgroundStyling::keepOldColours() {
  // The old colours hold up to where the lexer had gone before the edits.
  const long keepTo = sendMessage(QsciScintillaBase::SCI_POSITIONFROMLINE,
                                  sendMessage(QsciScintillaBase::SCI_LINEFROMPOSITION, lexed_));
  if (keepTo > sendMessage(QsciScintillaBase::SCI_GETENDSTYLED))
    sendMessage(QsciScintillaBase::SCI_STARTSTYLING, keepTo, 0);
  editedEnd_ = 0;
}

}  // namespace tagwright::documents
