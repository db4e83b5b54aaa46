#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include "editor/html_checker.h"

class QsciScintilla;

namespace tagwright::documents {

class ReferenceSite;

// Checks the page's references to files and to places in pages, as a part of the page's
// check: a file that is not on disk, or a #fragment that names no id or <a name> of its page,
// is marked as a problem. Web addresses are never fetched and never marked. The folders the
// page refers to are watched, so that the marks follow files that other programs create,
// rename and delete. Ctrl+click on a reference, or F12 with the caret in it, opens what it
// names, through the program (ReferenceSite); the message shown on hover says so.
class ReferenceCheck final : public QObject, public HtmlChecker::Extension {
  Q_OBJECT

 public:
  // Hidden: where each reference is, with the number of its entry; the text's edits move it.
  static constexpr int kIndicator = 19;

  // pageFile gives the path of the page's file, or nothing while it has none.
  ReferenceCheck(QsciScintilla& editor, HtmlChecker& checker, std::function<QString()> pageFile);
  ~ReferenceCheck() override;

  void setSite(ReferenceSite* site) { site_ = site; }

  // What a reference at a position names: a local file's URL, or a web address; empty when
  // there is none there.
  QUrl targetAt(long position) const;
  // Opens what the reference at the position names; false when there is none.
  bool openAt(long position);
  // The folders and files watched now.
  QStringList watched() const;

  Work prepare(const std::optional<PendingEdit::Edit>& edit) override;
  void shown() override;

 signals:
  // The marks of a check with its references are shown.
  void checked();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Target {
    QUrl target;
    bool missing = false;
    QString key;  // the two in one, made on the check's thread
  };
  struct Result;
  struct Cache;
  class Checking;
  void diskChanged();
  // The message on hover over a reference.
  QString hoverText(long position) const;

  QsciScintilla& editor_;
  HtmlChecker& checker_;
  // The checker goes first when the editor's children are taken down.
  QPointer<HtmlChecker> checkerAlive_;
  std::function<QString()> pageFile_;
  ReferenceSite* site_ = nullptr;
  QFileSystemWatcher watcher_;
  // The result the running check fills in, and the one shown.
  std::shared_ptr<Result> pending_;
  std::shared_ptr<Result> shown_;
  IndicatorRuns runs_;
  // What the references' numbers in the indicator stand for, one-based.
  std::vector<Target> targets_;
  QHash<QString, long> targetNumbers_;
  std::shared_ptr<Cache> cache_;
};

}  // namespace tagwright::documents
