#pragma once

#include <vector>

#include <QFutureWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include "documents/html_check.h"

class QsciScintilla;

namespace tagwright::documents {

// Marks the mistakes in an editor's page where they are, with a squiggle under each and its
// message as a tooltip when the mouse rests there. The page is checked a moment after typing
// stops, on a copy of the text, on a thread of its own; a result for a text that has changed
// since is dropped. A page too large to check quickly is not checked. The marks are the
// editor's indicators: they never change the text and are never saved.
class HtmlChecker final : public QObject {
  Q_OBJECT

 public:
  static constexpr int kIndicator = 11;
  // How long after the last change the check starts.
  static constexpr int kDelayMs = 500;
  // Pages larger than this are not checked: Tidy takes about a second for 8 MB.
  static constexpr long kLargestPage = 8L * 1024 * 1024;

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
  void show(const std::vector<HtmlProblem>& problems);
  void clear();

  QsciScintilla& editor_;
  QTimer timer_;
  // Counts the changes of the text; a check carries the count it was started at.
  quint64 generation_ = 0;
  quint64 checking_ = 0;
  bool running_ = false;
  QFutureWatcher<std::vector<HtmlProblem>> watcher_;
  QStringList messages_;
};

}  // namespace tagwright::documents
