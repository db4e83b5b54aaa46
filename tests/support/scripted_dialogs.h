#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/dialogs.h"

namespace tagwright::testing {

// One modal question as the program asked it.
struct AskedQuestion {
  enum class Kind { Message, OpenFile, SaveFile, Printer };
  Kind kind = Kind::Message;
  QString text;
  platform::MessageButtons buttons = platform::MessageButtons::OK;
  platform::MessageIcon icon = platform::MessageIcon::None;
  QString caption;
  QString filter;
  int flags = 0;
  QString fileName;  // the name a file dialog opened with
};

// Answers the program's dialogs from a queue and records every question exactly as asked.
// A question with no answer queued for it (or of another kind than the next answer) is an
// unexpected question: it is recorded, cancelled, and the test's cleanup reports it.
class ScriptedDialogs final : public platform::Dialogs {
 public:
  void answerMessage(platform::MessageAnswer answer);
  void answerOpenFile(const QString& path);
  void cancelOpenFile();
  void answerSaveFile(const QString& path);
  void cancelSaveFile();
  // The printer prints to this PDF file.
  void answerPrinter(const QString& pdfPath);
  void cancelPrinter();

  platform::MessageAnswer message(const platform::MessageRequest& request) override;
  std::optional<QString> chooseFile(const platform::FileDialogRequest& request) override;
  bool choosePrinter(QPrinter& printer) override;

  // Called as each question is asked, before it is answered: to see what the user sees then.
  void whenAsked(std::function<void(const AskedQuestion&)> watcher) { watcher_ = std::move(watcher); }
  // The next question stays on screen as a modal window, as a real dialog does, while
  // whileOpen runs (it may run the event loop, as a dialog's own loop does); it is answered
  // from the queue once whileOpen returns and the window has closed.
  void holdNextOpen(std::function<void()> whileOpen) { hold_ = std::move(whileOpen); }

  const QList<AskedQuestion>& asked() const { return asked_; }
  const QStringList& unexpected() const { return unexpected_; }
  int pendingAnswers() const { return static_cast<int>(answers_.size()); }
  // Forgets questions, answers and complaints: for a test's init().
  void reset();

 private:
  struct Answer {
    AskedQuestion::Kind kind;
    platform::MessageAnswer message = platform::MessageAnswer::Cancel;
    std::optional<QString> path;  // file or PDF path; none = cancel
  };
  bool take(AskedQuestion::Kind kind, Answer& answer, const QString& what);
  void record(const AskedQuestion& question);

  QList<Answer> answers_;
  QList<AskedQuestion> asked_;
  QStringList unexpected_;
  std::function<void(const AskedQuestion&)> watcher_;
  std::function<void()> hold_;
};

}  // namespace tagwright::testing
