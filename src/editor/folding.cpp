/*
 * Gives the editor a fold margin whose levels come from the parsed markup. A text change starts a
 * short timer; when it fires, or when a fold command asks first, update() has the markup parsed,
 * and the reparsed signal leads to relevel(), which works out the levels of the affected lines
 * with LineLevels and writes those that differ. The fold commands call update() before they read a
 * level, since they decide from the levels what can fold. Folding goes through contract(), which
 * first moves the selection out of the lines to be hidden; keepSelectionShown() opens folds a
 * later selection lands in.
 */
#include "editor/folding.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include <Qsci/qsciscintilla.h>

#include "editor/editor_markup.h"
#include "editor/editor_style_map.h"
#include "editor/element_extent.h"
#include "platform/deferred_work.h"

namespace tagwright::documents {
namespace {

constexpr int kMarginWidthPixels = 14;
// The depth shares the level number with the base: 0xFFF - 0x400 leaves 3071 steps. write() caps
// deeper nesting there, since a larger sum would spill into the flag bits above the number.
constexpr int kDeepest = QsciScintillaBase::SC_FOLDLEVELNUMBERMASK - QsciScintillaBase::SC_FOLDLEVELBASE;
// Grey boxes on white, as SciTE draws them.
constexpr long kMarkerFore = 0xFFFFFF;
constexpr long kMarkerBack = 0x808080;

}  // namespace

// The editor becomes the QObject parent, so it deletes this object, and of() finds it among the
// editor's direct children.
Folding::Folding(QsciScintilla& editor) : QObject(&editor), editor_(editor) {
  setObjectName(QStringLiteral("folding"));
  send(QsciScintillaBase::SCI_SETMARGINTYPEN, kFoldMargin, QsciScintillaBase::SC_MARGIN_BACK);
  send(QsciScintillaBase::SCI_SETMARGINMASKN, kFoldMargin, QsciScintillaBase::SC_MASK_FOLDERS);
  // A margin that is not sensitive reports no clicks, and toggle() would not be reached from the
  // mouse.
  send(QsciScintillaBase::SCI_SETMARGINSENSITIVEN, kFoldMargin, 1);
  send(QsciScintillaBase::SCI_SETMARGINWIDTHN, kFoldMargin, kMarginWidthPixels);
  const std::pair<int, int> markers[] = {
      {QsciScintillaBase::SC_MARKNUM_FOLDEROPEN, QsciScintillaBase::SC_MARK_BOXMINUS},
      {QsciScintillaBase::SC_MARKNUM_FOLDER, QsciScintillaBase::SC_MARK_BOXPLUS},
      {QsciScintillaBase::SC_MARKNUM_FOLDERSUB, QsciScintillaBase::SC_MARK_VLINE},
      {QsciScintillaBase::SC_MARKNUM_FOLDERTAIL, QsciScintillaBase::SC_MARK_LCORNER},
      {QsciScintillaBase::SC_MARKNUM_FOLDEREND, QsciScintillaBase::SC_MARK_BOXPLUSCONNECTED},
      {QsciScintillaBase::SC_MARKNUM_FOLDEROPENMID, QsciScintillaBase::SC_MARK_BOXMINUSCONNECTED},
      {QsciScintillaBase::SC_MARKNUM_FOLDERMIDTAIL, QsciScintillaBase::SC_MARK_TCORNER},
  };
  for (const auto& [number, symbol] : markers) {
    send(QsciScintillaBase::SCI_MARKERDEFINE, number, symbol);
    send(QsciScintillaBase::SCI_MARKERSETFORE, number, kMarkerFore);
    send(QsciScintillaBase::SCI_MARKERSETBACK, number, kMarkerBack);
  }
  // A line under a folded line, and what it hides shown as a boxed ellipsis after its text.
  send(QsciScintillaBase::SCI_SETFOLDFLAGS, QsciScintillaBase::SC_FOLDFLAG_LINEAFTER_CONTRACTED);
  send(QsciScintillaBase::SCI_FOLDDISPLAYTEXTSETSTYLE, QsciScintillaBase::SC_FOLDDISPLAYTEXT_BOXED);
  // Typing into a folded part, or a fold that the text no longer has, opens it.
  send(QsciScintillaBase::SCI_SETAUTOMATICFOLD,
       QsciScintillaBase::SC_AUTOMATICFOLD_SHOW | QsciScintillaBase::SC_AUTOMATICFOLD_CHANGE);

  pending_.setSingleShot(true);
  pending_.setInterval(kDelayMs);
  connect(&pending_, &QTimer::timeout, this, &Folding::update);
  connect(&editor_, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int, int type, const char*, int, int, int, int, int, int, int) {
            // The editor reports changes of styling, markers and fold levels through the same
            // signal. Taking text changes alone keeps the levels that write() sets from starting
            // the timer again.
            if (type &
                (QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE)) {
              pending_.start();
              platform::DeferredWork::set(this, true);
            }
          });
  // Whoever brings the parse up to date, the folds follow it.
  connect(&EditorMarkup::of(editor_), &EditorMarkup::reparsed, this, &Folding::relevel);
  connect(&editor_, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
    // Scrolling alone raises this signal too, and is left out because it moves neither end of the
    // selection.
    if (updated & (QsciScintillaBase::SC_UPDATE_SELECTION | QsciScintillaBase::SC_UPDATE_CONTENT))
      keepSelectionShown();
  });
  connect(&editor_, &QsciScintilla::marginClicked, this,
          [this](int margin, int line, Qt::KeyboardModifiers) {
            if (margin == kFoldMargin) toggle(line);
          });
}

// The timer may still be pending here, with the mark set by the change handler. It is taken back
// so that none stays behind for a destroyed object.
Folding::~Folding() { platform::DeferredWork::set(this, false); }

Folding* Folding::of(QsciScintilla& editor) {
  return editor.findChild<Folding*>(QString(), Qt::FindDirectChildrenOnly);
}

long Folding::send(unsigned int message, unsigned long wParam, long lParam) const {
  return long(editor_.SendScintilla(message, wParam, lParam));
}

void Folding::update() {
  // An update asked for by a command replaces the pending one, rather than being followed by a
  // second.
  pending_.stop();
  platform::DeferredWork::set(this, false);
  // One line folds nothing (a minified page): no parse needed for that.
  if (send(QsciScintillaBase::SCI_GETLINECOUNT) == 1) {
    // Deleting lines down to one may leave a header flag or a depth on the line that remains, so
    // its level goes back to the plain base.
    if (send(QsciScintillaBase::SCI_GETFOLDLEVEL, 0) != QsciScintillaBase::SC_FOLDLEVELBASE)
      send(QsciScintillaBase::SCI_SETFOLDLEVEL, 0, QsciScintillaBase::SC_FOLDLEVELBASE);
    return;
  }
  // Nothing is written here: relevel() is connected to reparsed and sets the levels when the parse
  // reports a range.
  EditorMarkup::of(editor_).parse();
}

namespace {

// The fold levels of the lines first..last, from the folds that reach into them.
class LineLevels {
 public:
  // Both first and last are included. steps_ has one entry more than there are lines, so that a
  // fold reaching the last line has a place to end. starts_ has one more too: where the range
  // stops, which is the text size after the last line.
  LineLevels(QsciScintillaBase& editor, std::string_view text, long first, long last)
      : editor_(editor), text_(text), first_(first), last_(last),
        steps_(std::size_t(last - first + 2), 0), headers_(std::size_t(last - first + 1), 0) {
    const long lines = send(QsciScintillaBase::SCI_GETLINECOUNT);
    starts_.reserve(std::size_t(last - first + 2));
    for (long line = first; line <= last + 1; ++line)
      starts_.push_back(line < lines
                            ? std::size_t(send(QsciScintillaBase::SCI_POSITIONFROMLINE, line))
                            : text.size());
  }

  std::size_t begin() const { return starts_.front(); }
  std::size_t end() const { return starts_.back(); }

  void addElement(const markup::Element& e) {
    // An element that was not opened by a start tag has no line of its own to fold from.
    if (e.opened != markup::Opened::ByStartTag || e.startTag.empty()) return;
    const long begin = lineOf(e.startTag.begin);
    switch (e.closed) {
      case markup::Closed::ByEndTag: add(begin, lastHidden(e.endTag.end)); return;
      // A void element has no content, so what can fold is a start tag written over several lines.
      case markup::Closed::Void: add(begin, lastHidden(e.startTag.end)); return;
      case markup::Closed::AtEndOfFile:
        if (const auto extent = extentOf(e, text_)) add(begin, lastHidden(extent->end));
        return;
      case markup::Closed::ByOtherEndTag:
      case markup::Closed::Implied:
        // What ended it stays shown.
        add(begin, lineOf(e.endTag.begin) - 1);
        return;
    }
  }
  void addComment(const markup::Span& c) { add(lineOf(c.begin), lastHidden(c.end)); }

  // Sets the levels that differ from what the editor has.
  void write() {
    using S = QsciScintillaBase;
    // steps_ holds differences, so one running sum gives the depth of each line. Folds begun
    // before the range were clipped to its first line, which is why the sum can start at zero.
    int depth = 0;
    for (long line = first_; line <= last_; ++line) {
      depth += steps_[std::size_t(line - first_)];
      long level = S::SC_FOLDLEVELBASE + std::min(depth, kDeepest);
      if (headers_[std::size_t(line - first_)]) level |= S::SC_FOLDLEVELHEADERFLAG;
      // The levels are compared first, so that lines whose fold is unchanged cause no fold change
      // in the editor.
      if (send(S::SCI_GETFOLDLEVEL, line) != level) send(S::SCI_SETFOLDLEVEL, line, level);
    }
  }

 private:
  long send(unsigned int message, unsigned long wParam = 0, long lParam = 0) const {
    return long(editor_.SendScintilla(message, wParam, lParam));
  }
  // The lines of positions among first..last without asking the editor.
  long lineOf(std::size_t p) const {
    if (p >= begin() && p < end())
      return first_ + long(std::upper_bound(starts_.begin(), starts_.end(), p) - starts_.begin()) - 1;
    return send(QsciScintillaBase::SCI_LINEFROMPOSITION, std::min<long>(long(p), long(text_.size())));
  }
  // The last line a fold of text ending at `end` hides: that of its last byte, unless more
  // follows on it.
  long lastHidden(std::size_t end) const {
    const long line = lineOf(end > 0 ? end - 1 : 0);
    std::size_t p = end;
    while (p < text_.size() && (text_[p] == ' ' || text_[p] == '\t')) ++p;
    return p < text_.size() && text_[p] != '\n' && text_[p] != '\r' ? line - 1 : line;
  }
  void add(long begin, long hidden) {
    if (hidden <= begin) return;
    if (begin >= first_ && begin <= last_) headers_[std::size_t(begin - first_)] = 1;
    const long a = std::max(begin + 1, first_);
    const long b = std::min(hidden, last_);
    if (a > b) return;
    ++steps_[std::size_t(a - first_)];
    --steps_[std::size_t(b - first_ + 1)];
  }

  QsciScintillaBase& editor_;
  std::string_view text_;
  long first_, last_;
  std::vector<std::size_t> starts_;  // of the lines first..last+1
  std::vector<int> steps_;           // how the depth changes at each line
  std::vector<char> headers_;
};

// A binary search for the first comment beginning at or after offset, which needs the comments in
// order of where they begin. The one before the result, if there is one, is the last that began
// earlier.
auto commentFrom(const markup::Document& document, std::size_t offset) {
  return std::lower_bound(document.comments.begin(), document.comments.end(), offset,
                          [](const markup::Span& c, std::size_t v) { return c.begin < v; });
}

}  // namespace

// from and to are byte positions, cut to the text's length. The folds are gathered in two parts:
// those begun before the first line, from the parser's state there, and those begun within, by
// walking elements and comments. Each must be added once, because a second add would deepen its
// lines twice.
void Folding::relevel(long from, long to) {
  using S = QsciScintillaBase;
  EditorMarkup& markup = EditorMarkup::of(editor_);
  const std::string_view text = markup.text();
  const markup::IncrementalParse& parse = markup.parse();
  const markup::Document& document = parse.document();
  const long length = long(text.size());
  // The line before too: whether it folds depends on the lines after it.
  LineLevels levels(
      editor_, text,
      std::max(0L, send(S::SCI_LINEFROMPOSITION, std::clamp(from, 0L, length)) - 1),
      send(S::SCI_LINEFROMPOSITION, std::clamp(to, 0L, length)));

  // Those begun before the lines that reach into them are open where they begin, or have
  // their tag or comment across that.
  const std::size_t begin = levels.begin();
  if (begin > 0) {
    const markup::State state = parse.stateAt(text, begin);
    for (int e : state.open) levels.addElement(document.elements[std::size_t(e)]);
    // A start tag broken across the beginning of the range may not be among the open elements yet.
    // The search keeps one that is from being added twice.
    if (state.tag >= 0 && document.elements[std::size_t(state.tag)].startTag.begin < begin &&
        std::find(state.open.begin(), state.open.end(), state.tag) == state.open.end())
      levels.addElement(document.elements[std::size_t(state.tag)]);
    // Comments do not nest, so just the last one begun earlier can still run past this point.
    const auto comment = commentFrom(document, begin);
    if (comment != document.comments.begin() && (comment - 1)->end > begin)
      levels.addComment(*(comment - 1));
  }
  // Those begun inside them.
  const int before = begin > 0 ? lastStartingAtOrBefore(document, begin - 1) : -1;
  // before is -1 when the range starts at the top, so the walk then begins at element 0.
  for (std::size_t i = std::size_t(before + 1); i < document.elements.size(); ++i) {
    const markup::Element& e = document.elements[i];
    // Passed over before the position is tested, so that an element without a start tag cannot end
    // the walk early.
    if (e.opened != markup::Opened::ByStartTag) continue;
    if (e.startTag.begin >= levels.end()) break;
    if (e.startTag.begin >= begin) levels.addElement(e);
  }
  for (auto c = commentFrom(document, begin);
       c != document.comments.end() && c->begin < levels.end(); ++c)
    levels.addComment(*c);
  levels.write();
}

// The toggle at the end works both ways, so callers must first see that the line is expanded; a
// folded one would be opened. The selection moves before it, because keepSelectionShown() would
// open the fold again on the next selection update if an end were left hidden.
void Folding::contract(long line) {
  using S = QsciScintillaBase;
  const long lastChild = send(S::SCI_GETLASTCHILD, line, -1);
  if (lastChild <= line) return;
  const long caret = send(S::SCI_GETCURRENTPOS);
  const long anchor = send(S::SCI_GETANCHOR);
  auto hidden = [&](long position) {
    const long at = send(S::SCI_LINEFROMPOSITION, position);
    return at > line && at <= lastChild;
  };
  // A hidden caret goes to the same column of the header line, or to that line's end if it is
  // shorter, and the selection is dropped. If the anchor alone is hidden, the caret stays and the
  // selection collapses onto it.
  if (hidden(caret)) {
    const long column = send(S::SCI_GETCOLUMN, caret);
    send(S::SCI_SETEMPTYSELECTION, send(S::SCI_FINDCOLUMN, line, column));
  } else if (hidden(anchor)) {
    send(S::SCI_SETEMPTYSELECTION, caret);
  }
  // Calls the editor directly, because send() takes a number where this message needs the text to
  // show.
  editor_.SendScintilla(S::SCI_TOGGLEFOLDSHOWTEXT, static_cast<unsigned long>(line), kFoldedText);
}

void Folding::toggle(long line) {
  using S = QsciScintillaBase;
  // A click may come before the timer fires; the header flag tested next could then belong to the
  // old text.
  update();
  if (!(send(S::SCI_GETFOLDLEVEL, line) & S::SC_FOLDLEVELHEADERFLAG)) return;
  if (send(S::SCI_GETFOLDEXPANDED, line))
    contract(line);
  else
    send(S::SCI_FOLDLINE, line, S::SC_FOLDACTION_EXPAND);
}

bool Folding::foldAtCaret() {
  using S = QsciScintillaBase;
  update();
  const long caretLine = send(S::SCI_LINEFROMPOSITION, send(S::SCI_GETCURRENTPOS));
  long line = (send(S::SCI_GETFOLDLEVEL, caretLine) & S::SC_FOLDLEVELHEADERFLAG)
                  ? caretLine
                  : send(S::SCI_GETFOLDPARENT, caretLine);
  for (; line >= 0; line = send(S::SCI_GETFOLDPARENT, line)) {
    if (send(S::SCI_GETFOLDEXPANDED, line) && send(S::SCI_GETLASTCHILD, line, -1) > line) {
      contract(line);
      return true;
    }
  }
  return false;
}

bool Folding::unfoldAtCaret() {
  using S = QsciScintillaBase;
  update();
  const long caretLine = send(S::SCI_LINEFROMPOSITION, send(S::SCI_GETCURRENTPOS));
  const long level = send(S::SCI_GETFOLDLEVEL, caretLine);
  const bool header = level & S::SC_FOLDLEVELHEADERFLAG;
  if (header && !send(S::SCI_GETFOLDEXPANDED, caretLine)) {
    send(S::SCI_FOLDLINE, caretLine, S::SC_FOLDACTION_EXPAND);
    return true;
  }
  const long around = header ? caretLine : send(S::SCI_GETFOLDPARENT, caretLine);
  if (around < 0) return false;
  // The search runs on to the end of the text, so a folded line past the last child belongs to
  // something else and does not count.
  const long folded = send(S::SCI_CONTRACTEDFOLDNEXT, around);
  if (folded < 0 || folded > send(S::SCI_GETLASTCHILD, around, -1)) return false;
  send(S::SCI_EXPANDCHILDREN, around, send(S::SCI_GETFOLDLEVEL, around));
  return true;
}

void Folding::foldAll() {
  using S = QsciScintillaBase;
  update();
  // Innermost first, so that each shows what it hides when the one around it opens.
  for (long line = send(S::SCI_GETLINECOUNT) - 1; line >= 0; --line) {
    if ((send(S::SCI_GETFOLDLEVEL, line) & S::SC_FOLDLEVELHEADERFLAG) &&
        send(S::SCI_GETFOLDEXPANDED, line))
      contract(line);
  }
}

void Folding::unfoldAll() {
  update();
  send(QsciScintillaBase::SCI_FOLDALL, QsciScintillaBase::SC_FOLDACTION_EXPAND);
}

void Folding::keepSelectionShown() {
  using S = QsciScintillaBase;
  // This runs on each selection or content update, so the case of nothing folded ends after one
  // question.
  if (send(S::SCI_GETALLLINESVISIBLE)) return;
  bool shown = false;
  // Both ends are looked at, because a selection can start in a hidden part while the caret is in
  // view.
  for (long position : {send(S::SCI_GETANCHOR), send(S::SCI_GETCURRENTPOS)}) {
    const long line = send(S::SCI_LINEFROMPOSITION, position);
    if (send(S::SCI_GETLINEVISIBLE, line)) continue;
    send(S::SCI_ENSUREVISIBLE, line);
    shown = true;
  }
  // Opening a fold pushes the text below it down, so the caret is brought back into view; when
  // nothing was opened, the scroll position is left alone.
  if (shown) send(S::SCI_SCROLLCARET);
}

}  // namespace tagwright::documents
