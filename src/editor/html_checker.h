#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include <QFutureWatcher>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include "editor/indicator_runs.h"
#include "editor/pending_edit.h"
#include "markup/html_check.h"

class QsciScintilla;

namespace tagwright::documents {

// Marks the mistakes in an editor's page where they are, with a squiggle under each and its
// message as a tooltip when the mouse rests there, or the caret. F8 and Shift+F8 take the
// caret to the next and previous problem, round from the end to the start, and show its
// message (a tooltip, which screen readers read). The page is checked a moment after typing
// stops, on a copy of the text, on a thread of its own; a result for a text that has changed
// since is dropped. The check keeps its parse from one text to the next: the edits made since
// the last copy are told to it as one, and it parses again only around them. The marks are the
// editor's indicators: they never change the text and are never saved.
class HtmlChecker final : public QObject {
  Q_OBJECT

 public:
  static constexpr int kIndicator = 11;
  // How long after the last change the check starts.
  static constexpr int kDelayMs = 500;
  // How long the caret rests in a problem before its message shows.
  static constexpr int kCaretRestMs = 700;

  // More of a page's checking, done on the check's thread with the same text and parse.
  class Extension {
   public:
    virtual ~Extension() = default;
    using Work = std::function<std::vector<markup::HtmlProblem>(std::string_view utf8,
                                                                const markup::Document&)>;
    // On the editor's thread, as a check starts: the work to do beside it. The edit is the
    // change of the text since the last check started (none when it is not known).
    virtual Work prepare(const std::optional<PendingEdit::Edit>& edit) = 0;
    // On the editor's thread, once that check's marks are shown.
    virtual void shown() = 0;
  };

  explicit HtmlChecker(QsciScintilla& editor);
  ~HtmlChecker() override;

  // The problems marked now, where the text has them now.
  struct Mark {
    long start;
    long end;
    QString message;
  };
  std::vector<Mark> marks() const;
  // The message of the problem marked at the position; empty when there is none.
  QString messageAt(long position) const;
  // Moves the caret to the start of the next or previous problem, round past the ends, and
  // shows its message; false when there is none.
  bool goToProblem(bool forward);

  void setExtension(Extension* extension) { extension_ = extension; }
  // Checks the text again now, though it has not changed: what it refers to has.
  void recheck();
  // Shows a message below a point of the screen, as the problems' messages show.
  void showTip(const QPoint& global, const QString& message);

 signals:
  // A check of the text as it is now has started, and its result is shown.
  void checkStarted();
  void marked();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void changed();
  void start();
  void finished();
  void show(const std::vector<markup::HtmlProblem>& problems);
  void caretMoved();
  // Shows the message of the problem at the caret, if any, below the caret.
  void showAtCaret();

  QsciScintilla& editor_;
  QTimer timer_;
  // Counts the changes of the text; a check carries the count it was started at.
  quint64 generation_ = 0;
  quint64 checking_ = 0;
  bool running_ = false;
  QFutureWatcher<std::vector<markup::HtmlProblem>> watcher_;
  // The edits since the last copy was taken, and the parse of that copy (the check thread's
  // while a check runs).
  PendingEdit pending_;
  struct Parsed;
  std::shared_ptr<Parsed> parsed_;
  // Every message marked, numbered from one; a mark's value is its message's number, kept from
  // one check to the next so that a mark that stays is left alone.
  QStringList messages_;
  QHash<QString, long> numbers_;
  IndicatorRuns runs_;
  Extension* extension_ = nullptr;
  // Started by moves of the caret; nothing runs while the caret stays.
  QTimer caretRest_;
  long caret_ = -1;
};

}  // namespace tagwright::documents
