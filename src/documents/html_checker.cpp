#include "documents/html_checker.h"

#include <pthread.h>

#include <QHelpEvent>
#include <QTextDocument>
#include <QThreadPool>
#include <QToolTip>
#include <QtConcurrent/QtConcurrentRun>

#include <Qsci/qsciscintilla.h>

namespace tagwright::documents {
namespace {

// Red, as 0xBBGGRR.
constexpr long kSquiggleColour = 0x0000E0;

// The checks' own thread, apart from any other pool's, named so that its cost can be told.
QThreadPool& checkThreads() {
  static QThreadPool pool;
  pool.setMaxThreadCount(1);
  return pool;
}

// The text as it is now, read around the editor's gap so that nothing in it moves.
QByteArray snapshot(QsciScintilla& editor) {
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

}  // namespace

HtmlChecker::HtmlChecker(QsciScintilla& editor) : QObject(&editor), editor_(editor) {
  editor_.SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, kIndicator,
                        long(QsciScintillaBase::INDIC_SQUIGGLEPIXMAP));
  editor_.SendScintilla(QsciScintillaBase::SCI_INDICSETFORE, kIndicator, kSquiggleColour);
  timer_.setSingleShot(true);
  timer_.setInterval(kDelayMs);
  connect(&timer_, &QTimer::timeout, this, &HtmlChecker::start);
  connect(&watcher_, &QFutureWatcherBase::finished, this, &HtmlChecker::finished);
  connect(&editor_, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int, int type, const char*, int, int, int, int, int, int, int) {
            if (type &
                (QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE))
              changed();
          });
  editor_.viewport()->installEventFilter(this);
}

// A check still running finishes on its copy; its result goes nowhere.
HtmlChecker::~HtmlChecker() = default;

void HtmlChecker::changed() {
  ++generation_;
  timer_.start();
}

void HtmlChecker::start() {
  if (running_) return;  // started again when the one running ends
  if (long(editor_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH)) > kLargestPage) {
    // Clearing the marks redraws the view: only when there are some.
    if (!messages_.isEmpty()) clear();
    return;
  }
  running_ = true;
  checking_ = generation_;
  const QByteArray text = snapshot(editor_);
  watcher_.setFuture(QtConcurrent::run(&checkThreads(), [text] {
    pthread_setname_np(pthread_self(), "html check");
    return html::check(text);
  }));
  emit checkStarted();
}

void HtmlChecker::finished() {
  running_ = false;
  if (checking_ != generation_) {
    // The text changed meanwhile: this result is for a text that is gone.
    if (!timer_.isActive()) start();
    return;
  }
  show(watcher_.result());
}

void HtmlChecker::clear() {
  editor_.SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, kIndicator);
  editor_.SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0L,
                        long(editor_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH)));
  messages_.clear();
}

void HtmlChecker::show(const std::vector<HtmlProblem>& problems) {
  clear();
  const long length = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
  for (const HtmlProblem& problem : problems) {
    if (problem.start >= length) continue;
    messages_ << problem.message;
    // Each mark's value is its message's number, one-based.
    editor_.SendScintilla(QsciScintillaBase::SCI_SETINDICATORVALUE, long(messages_.size()));
    editor_.SendScintilla(QsciScintillaBase::SCI_INDICATORFILLRANGE, problem.start,
                          std::max(1L, std::min(problem.end, length) - problem.start));
  }
  emit marked();
}

std::vector<HtmlChecker::Mark> HtmlChecker::marks() const {
  std::vector<Mark> marks;
  const long length = long(editor_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
  for (long at = 0; at < length;) {
    const long end =
        long(editor_.SendScintilla(QsciScintillaBase::SCI_INDICATOREND, kIndicator, at));
    const int value =
        int(editor_.SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, kIndicator, at));
    if (value > 0 && value <= messages_.size()) marks.push_back({at, end, messages_[value - 1]});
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

bool HtmlChecker::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ToolTip || watched != editor_.viewport())
    return QObject::eventFilter(watched, event);
  const auto* help = static_cast<QHelpEvent*>(event);
  const long position = long(editor_.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINTCLOSE,
                                                   static_cast<unsigned long>(help->pos().x()),
                                                   long(help->pos().y())));
  const QString message = position >= 0 ? messageAt(position) : QString();
  if (message.isEmpty())
    QToolTip::hideText();
  else  // The messages name tags ("<i>"): a tooltip would render them as markup.
    QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(message, Qt::WhiteSpaceNormal),
                       editor_.viewport());
  return true;
}

}  // namespace tagwright::documents
