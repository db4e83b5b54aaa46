/*
 * Checks the editor's HTML in the background and marks what is wrong. Each text change goes into
 * pending_, raises generation_ and restarts a timer; start() then copies the text and hands it,
 * with the combined edit, to a worker that updates the kept parse and returns the problems.
 * finished() shows them if generation_ has not moved on, and otherwise sees that another check
 * follows. show() stores a message's number as the value of its mark; marks(), messageAt(), the
 * tooltips and the F8 keys read the messages back through those values.
 */
#include "editor/html_checker.h"

#include <pthread.h>

#include <algorithm>

#include <QApplication>
#include <QHash>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QThreadPool>
#include <QToolTip>
#include <QtConcurrent/QtConcurrentRun>

#include <Qsci/qsciscintilla.h>

namespace tagwright::documents {

// Held by both the checker and the running job, so a job that outlives the checker still has its
// parse. any turns true with the first check; before that there is no earlier text for an edit to
// apply to.
struct HtmlChecker::Parsed {
  markup::IncrementalParse parse;
  bool any = false;
};

namespace {

// Red, as 0xBBGGRR.
constexpr long kSquiggleColour = 0x0000E0;

// The checks' own thread, apart from any other pool's, named so that its cost can be told.
QThreadPool& checkThreads() {
  // One pool with a single thread serves the checkers of all editors, so their checks run one
  // after another.
  static QThreadPool pool;
  pool.setMaxThreadCount(1);
  return pool;
}

// The text as it is now, read around the editor's gap so that nothing in it moves.
QByteArray snapshot(QsciScintilla& editor) {
  // SCI_GETRANGEPOINTER moves the gap when a range crosses it, so each side is read by itself:
  // with length 100 and the gap at 30, bytes 0 to 29 and then 30 to 99. Appending copies the
  // bytes, because the pointers hold only until the editor's text changes.
  const long length = long(editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
  const long gap =
      std::min(length, long(editor.SendScintilla(QsciScintillaBase::SCI_GETGAPPOSITION)));
  QByteArray text;
  text.reserve(length);
  auto append = [&](long from, long count) {
    if (count <= 0) return;
    text.append(
        reinterpret_cast<const char*>(editor.SendScintilla(
            QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), count)),
        count);
  };
  append(0, gap);
  append(gap, length - gap);
  return text;
}

// A message as a tooltip shows it: on one line up to about this many characters, and broken
// only at spaces beyond (a tooltip left to itself wraps rich text after a few words, inside a
// tag's name too). The messages name tags ("<i>"), so the text is escaped, not rendered.
constexpr int kTipColumns = 80;

// Measures words in the tooltip's font, up to 80 average characters or two thirds of the screen's
// width, whichever is less. Escaping comes after measuring, so that a bracket counts with its own
// width and not that of its entity.
QString tipText(const QString& message, const QWidget* near) {
  const QFontMetrics metrics(QToolTip::font());
  int width = metrics.averageCharWidth() * kTipColumns;
  if (const QScreen* screen = near->screen())
    width = std::min(width, screen->availableGeometry().width() * 2 / 3);
  QStringList lines;
  QString line;
  for (const QString& word : message.split(QLatin1Char(' '))) {
    const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
    // A word wider than the limit gets a line to itself, without an empty line before it.
    if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
      lines << line;
      line = word;
    } else {
      line = longer;
    }
  }
  lines << line;
  for (QString& each : lines) each = each.toHtmlEscaped();
  // Not even at a '/': a line breaks only where it is broken here.
  return QStringLiteral("<p style='white-space:pre'>") + lines.join(QLatin1String("<br>")) +
         QStringLiteral("</p>");
}

// A mark laid over those before it, as the editor lays one filled after them: where they
// overlap, the later one shows.
void paint(std::vector<IndicatorRuns::Run>& runs, const IndicatorRuns::Run& run) {
  // Expects the runs in order and without overlap, and leaves them so. With value 1 on 0 to 10,
  // laying value 2 over 3 to 5 gives 0 to 3 as 1, 3 to 5 as 2 and 5 to 10 as 1.
  std::vector<IndicatorRuns::Run> beyond;
  while (!runs.empty() && runs.back().end > run.start) {
    const IndicatorRuns::Run back = runs.back();
    runs.pop_back();
    if (back.end > run.end) beyond.push_back({std::max(back.start, run.end), back.end, back.value});
    // A run that began before the new one is the last that can overlap it, since those before it
    // end no later than it starts.
    if (back.start < run.start) {
      runs.push_back({back.start, run.start, back.value});
      break;
    }
  }
  runs.push_back(run);
  // The pieces past the new run were collected from the back, hence the reversed order.
  runs.insert(runs.end(), beyond.rbegin(), beyond.rend());
}

}  // namespace

HtmlChecker::HtmlChecker(QsciScintilla& editor)
    : QObject(&editor),
      editor_(editor),
      parsed_(std::make_shared<Parsed>()),
      runs_(editor, kIndicator) {
  editor_.SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, kIndicator,
                        long(QsciScintillaBase::INDIC_SQUIGGLEPIXMAP));
  editor_.SendScintilla(QsciScintillaBase::SCI_INDICSETFORE, kIndicator, kSquiggleColour);
  timer_.setSingleShot(true);
  timer_.setInterval(kDelayMs);
  connect(&timer_, &QTimer::timeout, this, &HtmlChecker::start);
  connect(&watcher_, &QFutureWatcherBase::finished, this, &HtmlChecker::finished);
  connect(&editor_, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int position, int type, const char*, int length, int, int, int, int, int,
                 int) {
            // These notices come before the text changes, so the length read below is the old one,
            // which pending_ is given with each edit.
            const bool inserting = type & QsciScintillaBase::SC_MOD_BEFOREINSERT;
            if (!inserting && !(type & QsciScintillaBase::SC_MOD_BEFOREDELETE)) return;
            const long before = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
            if (inserting)
              pending_.inserting(position, length, before);
            else
              pending_.deleting(position, length, before);
            changed();
          });
  // Tooltip events arrive at the viewport and key presses at the editor itself, so both are
  // watched.
  editor_.viewport()->installEventFilter(this);
  editor_.installEventFilter(this);
  caretRest_.setSingleShot(true);
  caretRest_.setInterval(kCaretRestMs);
  connect(&caretRest_, &QTimer::timeout, this, &HtmlChecker::showAtCaret);
  connect(&editor_, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
    if (updated & QsciScintillaBase::SC_UPDATE_SELECTION) caretMoved();
  });
}

// A check still running finishes on its copy; its result goes nowhere.
HtmlChecker::~HtmlChecker() = default;

void HtmlChecker::changed() {
  // Tells finished() that the text held by a running check is out of date; the check itself is not
  // stopped.
  ++generation_;
  timer_.start();
}

void HtmlChecker::start() {
  // Returning before pending_.take() leaves the edits collected, so that the next one taken still
  // leads from the last copy to the new text.
  if (running_) return;  // started again when the one running ends
  running_ = true;
  checking_ = generation_;
  QByteArray text = snapshot(editor_);
  const std::optional<PendingEdit::Edit> edit = pending_.take(long(text.size()));
  // A page with more problems than are marked has those around the caret marked.
  const auto caret =
      std::size_t(editor_.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
  runs_.edited(edit);
  // Prepared here because the job must not touch the editor from its own thread. With no extension
  // the function stays empty and the job skips it.
  Extension::Work more = extension_ != nullptr ? extension_->prepare(edit) : Extension::Work();
  // The job owns its copy of the text and holds parsed rather than this, so the checker may be
  // destroyed while it runs. running_ keeps a second job of this checker from using the same parse
  // meanwhile.
  watcher_.setFuture(QtConcurrent::run(&checkThreads(), [text = std::move(text), edit, caret,
                                                         parsed = parsed_, more = std::move(more)] {
        // Named in each job, because the pool lets an idle thread go and makes a new one later.
        pthread_setname_np(pthread_self(), "html check");
        const std::string_view utf8(text.constData(), std::size_t(text.size()));
        // At the first check, or when the edit is not known, the whole text is parsed anew.
        if (parsed->any && edit)
          parsed->parse.edit(utf8, edit->at, edit->removed, edit->inserted);
        else
          parsed->parse.reset(utf8);
        parsed->any = true;
        std::vector<markup::HtmlProblem> problems =
            markup::html::problems(utf8, parsed->parse.document(), caret);
        if (more) {
          std::vector<markup::HtmlProblem> added = more(utf8, parsed->parse.document());
          if (!added.empty()) {
            // The merge needs both lists sorted by start. At equal starts the page's own problems
            // stay first, so paint() lays the extension's mark on top.
            const auto middle = problems.insert(problems.end(), added.begin(), added.end());
            std::inplace_merge(problems.begin(), middle, problems.end(),
                               [](const markup::HtmlProblem& a, const markup::HtmlProblem& b) {
                                 return a.start < b.start;
                               });
          }
        }
        return problems;
      }));
  emit checkStarted();
}

void HtmlChecker::finished() {
  running_ = false;
  // If the timer fired while the check ran, start() returned at once and nothing else would check
  // the new text, so it is started here. If the timer is still running, it will start the check
  // itself.
  if (checking_ != generation_) {
    // The text changed meanwhile: this result is for a text that is gone.
    if (!timer_.isActive()) start();
    return;
  }
  show(watcher_.result());
  if (extension_ != nullptr) extension_->shown();
}

// Raising the count makes a running check out of date; start() then returns at once, and
// finished() begins the new one. Stopping the timer keeps the same text from being checked twice.
void HtmlChecker::recheck() {
  ++generation_;
  timer_.stop();
  start();
}

void HtmlChecker::show(const std::vector<markup::HtmlProblem>& problems) {
  const long length = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
  // Messages no mark has any more are let go of once they are many.
  if (messages_.size() > 2 * qsizetype(problems.size()) + 10000) {
    // With 50 problems this happens beyond 10100 messages. Numbers are given out anew afterwards,
    // so values in the marks laid before no longer stand for the same messages, and runs_ is told
    // of a change without a known edit.
    messages_.clear();
    numbers_.clear();
    runs_.edited(std::nullopt);
  }
  std::vector<IndicatorRuns::Run> runs;
  runs.reserve(problems.size());
  for (const markup::HtmlProblem& problem : problems) {
    // A problem starting at or past the end has no byte to put a mark on.
    if (problem.start >= length) continue;
    auto number = numbers_.constFind(problem.message);
    if (number == numbers_.constEnd()) {
      messages_ << problem.message;
      // The size after adding is the number, so the first message is 1 and zero remains for text
      // without a mark.
      number = numbers_.insert(problem.message, long(messages_.size()));
    }
    // Keeps a mark at least one byte long and within the text: with length 50, a problem at 10 to
    // 10 ends at 11, and one from 45 to 60 ends at 50.
    const long end = std::max(problem.start + 1, std::min(problem.end, length));
    paint(runs, {problem.start, end, *number});
  }
  runs_.show(std::move(runs));
  emit marked();
}

// Walks from one change of value to the next, unmarked stretches included. A problem overlaid in
// its middle by another comes back as two marks with the same message.
std::vector<HtmlChecker::Mark> HtmlChecker::marks() const {
  std::vector<Mark> marks;
  const long length = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
  for (long at = 0; at < length;) {
    const long end =
        long(editor_.SendScintilla(QsciScintillaBase::SCI_INDICATOREND, kIndicator, at));
    const int value =
        int(editor_.SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, kIndicator, at));
    if (value > 0 && value <= messages_.size()) marks.push_back({at, end, messages_[value - 1]});
    // An end that does not move on would keep the loop here for ever.
    if (end <= at) break;
    at = end;
  }
  return marks;
}

QString HtmlChecker::messageAt(long position) const {
  const int value =
      int(editor_.SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, kIndicator, position));
  return value > 0 && value <= messages_.size() ? messages_[value - 1] : QString();
}

void HtmlChecker::caretMoved() {
  const long caret = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
  // The signal also comes when the selection changes around a caret that stays, which is no reason
  // to show the message again.
  if (caret == caret_) return;
  caret_ = caret;
  caretRest_.start();
}

void HtmlChecker::showAtCaret() {
  // The focus may have gone elsewhere while the timer ran.
  if (!editor_.hasFocus()) return;
  const long caret = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
  // Right after a marked word counts as in it.
  QString message = messageAt(caret);
  if (message.isEmpty() && caret > 0) message = messageAt(caret - 1);
  if (message.isEmpty()) return;
  // The point of a position is at the top of its line, so adding one line height puts the tip
  // under the text.
  const long lineHeight = long(editor_.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL));
  const QPoint below(
      int(editor_.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, caret)),
      int(editor_.SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, caret) +
          lineHeight));
  showTip(editor_.viewport()->mapToGlobal(below), message);
}

void HtmlChecker::showTip(const QPoint& global, const QString& message) {
  QToolTip::showText(global, tipText(message, editor_.viewport()), editor_.viewport());
}

bool HtmlChecker::goToProblem(bool forward) {
  // The marks come in text order. With marks at 10 to 20 and 40 to 50, going back from 45 reaches
  // 10, because 45 lies in the second; going back from 10 wraps round to 40. The pointer to the
  // chosen mark refers into this vector.
  const std::vector<Mark> all = marks();
  if (all.empty()) return false;
  const long caret = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
  const Mark* to = nullptr;
  if (forward) {
    for (const Mark& mark : all)
      if (mark.start > caret) {
        to = &mark;
        break;
      }
    if (to == nullptr) to = &all.front();
  } else {
    // From inside a problem, the one before it.
    long from = caret;
    for (const Mark& mark : all)
      if (mark.start <= caret && caret < mark.end) from = mark.start;
    for (const Mark& mark : all)
      if (mark.start < from) to = &mark;
    if (to == nullptr) to = &all.back();
  }
  // A problem out of sight is brought to the middle of the view, with room for its message
  // below it.
  const long line = long(editor_.SendScintilla(
      QsciScintillaBase::SCI_VISIBLEFROMDOCLINE,
      editor_.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, to->start)));
  // Read before the jump, which may scroll by itself. These are display lines, which folding and
  // wrapping make different from the text's lines.
  const long first = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE));
  const long shown = long(editor_.SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
  editor_.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(to->start));
  if (line < first || line >= first + shown - 1)
    editor_.SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE,
                          static_cast<unsigned long>(std::max(0L, line - shown / 2)));
  // The jump raises a selection update of its own. Noting the new caret keeps caretMoved() from
  // showing the message a second time, and stopping the timer covers an update that has already
  // come.
  caret_ = to->start;
  caretRest_.stop();
  showAtCaret();
  return true;
}

bool HtmlChecker::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &editor_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Other modifier bits, such as the keypad's, are masked out so that they do not matter.
    const Qt::KeyboardModifiers mods =
        key->modifiers() &
        (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    if (key->key() != Qt::Key_F8 || (mods != Qt::NoModifier && mods != Qt::ShiftModifier))
      return false;
    // An open completion list belongs to the old caret position, so it is closed before the jump.
    if (editor_.SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE))
      editor_.SendScintilla(QsciScintillaBase::SCI_AUTOCCANCEL);
    if (!goToProblem(mods == Qt::NoModifier)) QApplication::beep();
    // The key is consumed even when there was no problem to go to.
    return true;
  }
  if (event->type() != QEvent::ToolTip || watched != editor_.viewport())
    return QObject::eventFilter(watched, event);
  const auto* help = static_cast<QHelpEvent*>(event);
  const long position = long(editor_.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINTCLOSE,
                                                   static_cast<unsigned long>(help->pos().x()),
                                                   long(help->pos().y())));
  // The position is negative when the mouse is not close to any text, and no message is looked up
  // then.
  const QString message = position >= 0 ? messageAt(position) : QString();
  if (message.isEmpty())
    QToolTip::hideText();
  else
    showTip(help->globalPos(), message);
  // The viewport's tooltip events end here, whether or not a tip was shown.
  return true;
}

}  // namespace tagwright::documents
