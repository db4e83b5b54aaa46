#include "editor/abbreviation_expansion.h"

#include <algorithm>
#include <string>

#include <QKeyEvent>

#include <Qsci/qsciscintilla.h>

#include "editor/editor_markup.h"
#include "markup/abbreviation.h"

namespace tagwright::documents {
namespace {

// An abbreviation is looked for this far back from the caret at most.
constexpr long kLongestAbbreviation = 4096;

std::string_view range(QsciScintilla& editor, long from, long to) {
  const auto* bytes = reinterpret_cast<const char*>(editor.SendScintilla(
      QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), to - from));
  return {bytes, std::size_t(std::max(0L, to - from))};
}

// One level of indent as the page has it: a tab, or as many spaces as the least indented of
// the lines before that start with spaces; with neither, what the editor's Tab puts in.
std::string indentUnit(QsciScintilla& editor, long line) {
  constexpr long kLinesLookedAt = 200;
  long spaces = 0;
  for (long at = line; at >= 0 && at > line - kLinesLookedAt; --at) {
    const long start = long(editor.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, at));
    const long end = long(editor.SendScintilla(QsciScintillaBase::SCI_GETLINEINDENTPOSITION, at));
    if (end <= start) continue;
    const std::string_view indent = range(editor, start, end);
    if (indent.front() == '\t') return "\t";
    const long count = long(indent.find_first_not_of(' ') == std::string_view::npos
                                ? indent.size()
                                : indent.find_first_not_of(' '));
    if (count > 0 && (spaces == 0 || count < spaces)) spaces = count;
  }
  if (spaces > 0) return std::string(std::size_t(spaces), ' ');
  const int width = editor.indentationWidth() > 0 ? editor.indentationWidth() : editor.tabWidth();
  return editor.indentationsUseTabs() ? "\t" : std::string(std::size_t(width), ' ');
}

}  // namespace

AbbreviationExpansion::AbbreviationExpansion(QsciScintilla& editor)
    : QObject(&editor), editor_(editor) {
  editor_.installEventFilter(this);
  connect(&editor_, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
            if (active()) edited(position, type, length);
          });
  // Going elsewhere leaves the markup's places behind.
  connect(&editor_, &QsciScintillaBase::SCN_UPDATEUI, this, [this] {
    if (active()) leftBehind();
  });
}

void AbbreviationExpansion::leftBehind() {
  const long caret = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
  if (caret < start_ || caret > end_) end();
}

bool AbbreviationExpansion::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &editor_) return false;
  // The caret that left the markup may come back with this key or click; the notice of its
  // move comes only when the editor paints.
  if (active() && (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress))
    leftBehind();
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
  const bool tab = key->key() == Qt::Key_Tab && mods == Qt::NoModifier;
  const bool backTab = key->key() == Qt::Key_Backtab && mods == Qt::ShiftModifier;
  if (!tab && !backTab) return false;
  // A list open takes Tab for its name; with a selection (other than a place gone back to)
  // Tab indents the lines.
  if (editor_.isReadOnly() || editor_.SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE) ||
      editor_.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONS) > 1)
    return false;
  const long from = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
  const long to = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND));
  if (from != to && std::none_of(places_.begin(), places_.end(), [from, to](const Place& p) {
        return p.start == from && p.end == to;
      }))
    return false;
  if (active() && goToPlace(tab, from)) return true;
  return tab && from == to && expand();
}

bool AbbreviationExpansion::goToPlace(bool forward, long from) {
  // The place after the one the caret is in, or before it; what was typed there is selected,
  // to be typed over.
  const auto after = std::upper_bound(places_.begin(), places_.end(), from,
                                      [](long at, const Place& p) { return at < p.start; });
  const Place* target = nullptr;
  if (forward) {
    if (after == places_.end()) {
      end();
      return false;
    }
    target = &*after;
  } else {
    if (after == places_.begin() || std::prev(after) == places_.begin()) return false;
    target = &*std::prev(after, 2);
  }
  editor_.SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(target->start),
                        target->end);
  return true;
}

bool AbbreviationExpansion::expand() {
  QsciScintilla& e = editor_;
  const long caret = long(e.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
  const long line = long(e.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, caret));
  const long lineStart = long(e.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line));
  const long lineEnd = long(e.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, line));
  const long from = std::max(lineStart, caret - kLongestAbbreviation);
  // The character after the caret tells whether it is inside a word.
  const std::string_view text = range(e, from, std::min(lineEnd, caret + 1));
  std::optional<markup::AbbreviationAt> found =
      markup::findAbbreviation(text, std::size_t(caret - from));
  if (!found) return false;
  if (from > lineStart) {
    // The line goes on before what was looked at.
    if (found->start == 0) return false;
    found->afterText = true;
  }
  const long start = from + long(found->start);
  const EditorMarkup::Place place = EditorMarkup::of(e).placeAt(start);
  if (place.context != markup::Context::Text) return false;

  const QByteArray parent = place.open.isEmpty() ? QByteArray() : place.open.first();
  const long indentEnd = std::min(
      start, long(e.SendScintilla(QsciScintillaBase::SCI_GETLINEINDENTPOSITION, line)));
  const std::string lineIndent(range(e, lineStart, indentEnd));
  const std::string indent = indentUnit(e, line);
  const char* newline = "\n";
  switch (e.SendScintilla(QsciScintillaBase::SCI_GETEOLMODE)) {
    case QsciScintillaBase::SC_EOL_CRLF: newline = "\r\n"; break;
    case QsciScintillaBase::SC_EOL_CR: newline = "\r"; break;
    default: break;
  }
  markup::AbbreviationContext context;
  context.parent = std::string_view(parent.constData(), std::size_t(parent.size()));
  context.indent = indent;
  context.lineIndent = lineIndent;
  context.newline = newline;
  context.afterText = found->afterText;
  const std::string abbreviation(range(e, start, caret));
  const std::optional<markup::Expansion> expansion =
      markup::expandAbbreviation(abbreviation, context);
  if (!expansion) return false;

  end();
  e.SendScintilla(QsciScintillaBase::SCI_BEGINUNDOACTION);
  e.SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<unsigned long>(start),
                  caret);
  e.SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, static_cast<unsigned long>(expansion->text.size()),
                  expansion->text.c_str());
  e.SendScintilla(QsciScintillaBase::SCI_ENDUNDOACTION);
  const long length = long(expansion->text.size());
  const long first = expansion->places.empty() ? length : long(expansion->places.front());
  e.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(start + first));
  start_ = start;
  end_ = start + length;
  for (std::size_t place : expansion->places)
    places_.push_back({start + long(place), start + long(place)});
  return true;
}

void AbbreviationExpansion::edited(long position, int type, long length) {
  if (type & (QsciScintillaBase::SC_PERFORMED_UNDO | QsciScintillaBase::SC_PERFORMED_REDO)) {
    end();
    return;
  }
  if (type & QsciScintillaBase::SC_MOD_BEFOREINSERT) {
    if (position < start_ || position > end_) {
      end();
      return;
    }
    // What is typed in a place (at its end too) makes it longer; the places after it move on.
    for (Place& place : places_) {
      if (place.start > position) place.start += length;
      if (place.end >= position) place.end += length;
    }
    end_ += length;
  } else if (type & QsciScintillaBase::SC_MOD_BEFOREDELETE) {
    if (position < start_ || position + length > end_) {
      end();
      return;
    }
    auto shrink = [position, length](long& at) {
      if (at >= position + length)
        at -= length;
      else if (at > position)
        at = position;
    };
    for (Place& place : places_) {
      shrink(place.start);
      shrink(place.end);
    }
    end_ -= length;
  }
}

}  // namespace tagwright::documents
