/*
 * Plays the user in tests: the answer and cancel methods fill one queue, in the order the dialogs
 * are expected. message, chooseFile and choosePrinter each describe their question, hand it to
 * record and only afterwards ask take for the front of the queue. A test therefore queues its
 * answers before it starts the code that asks, or from a callback that record runs.
 */
#include "support/scripted_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QPrinter>

#include <utility>

namespace tagwright::testing {

using platform::MessageAnswer;

void ScriptedDialogs::answerMessage(MessageAnswer answer) {
  answers_.append({AskedQuestion::Kind::Message, answer, std::nullopt});
}
void ScriptedDialogs::answerOpenFile(const QString& path) {
  answers_.append({AskedQuestion::Kind::OpenFile, MessageAnswer::OK, path});
}
void ScriptedDialogs::cancelOpenFile() {
  answers_.append({AskedQuestion::Kind::OpenFile, MessageAnswer::Cancel, std::nullopt});
}
void ScriptedDialogs::answerSaveFile(const QString& path) {
  answers_.append({AskedQuestion::Kind::SaveFile, MessageAnswer::OK, path});
}
void ScriptedDialogs::cancelSaveFile() {
  answers_.append({AskedQuestion::Kind::SaveFile, MessageAnswer::Cancel, std::nullopt});
}
void ScriptedDialogs::answerPrinter(const QString& pdfPath) {
  answers_.append({AskedQuestion::Kind::Printer, MessageAnswer::OK, pdfPath});
}
void ScriptedDialogs::cancelPrinter() {
  answers_.append({AskedQuestion::Kind::Printer, MessageAnswer::Cancel, std::nullopt});
}

void ScriptedDialogs::reset() {
  answers_.clear();
  asked_.clear();
  unexpected_.clear();
  // Both callbacks go too, since they may refer to the locals of a test function that has
  // returned.
  watcher_ = nullptr;
  hold_ = nullptr;
}

// The question is in asked_ before the watcher runs, and the answer is taken only after this
// returns, so either callback can still queue it.
void ScriptedDialogs::record(const AskedQuestion& question) {
  asked_.append(question);
  if (watcher_) watcher_(question);
  // hold_ is emptied before the callback runs, so a question asked from inside whileOpen is not
  // held in its turn.
  if (const std::function<void()> whileOpen = std::exchange(hold_, nullptr)) {
    QDialog window(QApplication::activeWindow());
    window.setWindowTitle(question.caption);
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
    whileOpen();
  }
}

// Only the front counts. With an OpenFile answer in front, a Message question fails and leaves
// that answer queued, so further messages fail too until an open-file question takes it.
bool ScriptedDialogs::take(AskedQuestion::Kind kind, Answer& answer, const QString& what) {
  if (answers_.isEmpty() || answers_.constFirst().kind != kind) {
    unexpected_.append(what);
    return false;
  }
  answer = answers_.takeFirst();
  return true;
}

MessageAnswer ScriptedDialogs::message(const platform::MessageRequest& request) {
  AskedQuestion q;
  q.kind = AskedQuestion::Kind::Message;
  q.text = request.text;
  q.buttons = request.buttons;
  q.icon = request.icon;
  q.caption = request.caption;
  record(q);
  Answer answer;
  if (!take(q.kind, answer, QStringLiteral("message: ") + request.text)) {
    // The safest answer the box offers.
    return request.buttons == platform::MessageButtons::OK ? MessageAnswer::OK
           : request.buttons == platform::MessageButtons::YesNo ? MessageAnswer::No
                                                               : MessageAnswer::Cancel;
  }
  return answer.message;
}

std::optional<QString> ScriptedDialogs::chooseFile(const platform::FileDialogRequest& request) {
  AskedQuestion q;
  q.kind = request.kind == platform::FileDialogKind::Open ? AskedQuestion::Kind::OpenFile
                                                          : AskedQuestion::Kind::SaveFile;
  q.caption = request.caption;
  q.filter = request.options.filter;
  q.flags = request.options.flags();
  q.fileName = request.fileName;
  record(q);
  Answer answer;
  if (!take(q.kind, answer, QStringLiteral("file dialog"))) return std::nullopt;
  return answer.path;
}

bool ScriptedDialogs::choosePrinter(QPrinter& printer) {
  AskedQuestion q;
  q.kind = AskedQuestion::Kind::Printer;
  record(q);
  Answer answer;
  // A queued cancel is taken but has no path, so it returns false without a complaint and leaves
  // the printer as it was.
  if (!take(q.kind, answer, QStringLiteral("printer dialog")) || !answer.path) return false;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(*answer.path);
  return true;
}

}  // namespace tagwright::testing
