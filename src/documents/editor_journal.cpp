#include "documents/editor_journal.h"

#include <cstdio>

#include "editor/editor_component.h"
#include "documents/editor_window.h"
#include "platform/deferred_work.h"

namespace tagwright::documents {

EditorJournal::EditorJournal(EditorWindow& window, std::shared_ptr<JournalFolder> folder)
    : QObject(&window),
      window_(window),
      editor_(&window.editor()),
      folder_(std::move(folder)),
      journal_(*folder_,
               PageJournal::TextSource{[&window] { return window.editor().TextBytes(); },
                                       [&window] { return window.editor().TextLength(); }}) {
  setObjectName(QStringLiteral("journal"));
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &EditorJournal::flush);

  EditorComponent& editor = window.editor();
  // Where the text stands now: unchanged since the last load or save, it is what the record's
  // file holds.
  const DiskRecord& disk = window.page().disk();
  if (!window.page().hasUnsavedEdits())
    onSavePoint();
  else
    journal_.restartFromText(disk.path, disk.stamp, disk.digest);
  editor.SetEditHook([this](qint64 position, qint64 removed, QByteArrayView inserted) {
    if (removed > 0)
      journal_.removed(position, removed);
    else
      journal_.inserted(position, inserted);
  });
  connect(&editor, &EditorComponent::Change, this, [this] {
    if (!timer_.isActive()) schedule(kWriteDelayMs);
  });
  connect(&editor, &EditorComponent::SavePointReached, this, &EditorJournal::onSavePoint);
  connect(&window.page(), &Page::modifiedChanged, this, &EditorJournal::onModifiedChanged);
  connect(folder_.get(), &JournalFolder::flushRequested, this, &EditorJournal::flush);
  if (window.needSaved()) schedule(kWriteDelayMs);
}

EditorJournal::~EditorJournal() {
  platform::DeferredWork::set(this, false);
  // Gone with the window already, or told to call this journal no more.
  if (editor_) editor_->SetEditHook({});
}

EditorJournal* EditorJournal::of(EditorWindow& window) {
  return window.findChild<EditorJournal*>(QStringLiteral("journal"), Qt::FindDirectChildrenOnly);
}

void EditorJournal::schedule(int delayMs) {
  timer_.start(delayMs);
  platform::DeferredWork::set(this, true);
}

void EditorJournal::onSavePoint() {
  const DiskRecord& disk = window_.page().disk();
  journal_.savePointReached(disk.path, disk.stamp, disk.digest);
}

void EditorJournal::onModifiedChanged(bool modified) {
  if (modified) {
    if (!timer_.isActive()) schedule(kWriteDelayMs);
  } else {
    // Saved (or loaded): the journal goes at once.
    flush();
  }
}

void EditorJournal::restartFromText() {
  const DiskRecord& disk = window_.page().disk();
  journal_.restartFromText(disk.path, disk.stamp, disk.digest);
  schedule(kWriteDelayMs);
}

void EditorJournal::discard() {
  timer_.stop();
  platform::DeferredWork::set(this, false);
  discarded_ = true;
  journal_.discard();
}

void EditorJournal::flush() {
  timer_.stop();
  platform::DeferredWork::set(this, false);
  if (discarded_) return;
  window_.editor().FlushEditHook();
  JournalPage page;
  page.caption = window_.page().name();
  page.untitled = window_.page().isUntitled();
  page.format = window_.page().format();
  const std::optional<platform::Error> error = journal_.flush(window_.needSaved(), page);
  if (!error) {
    failing_ = false;
    return;
  }
  // No message in the middle of typing: the page still holds every edit, and the journal is
  // tried again until it can be written. Standard error says so once.
  if (!failing_)
    std::fprintf(stderr, "Tagwright: the recovery journal of %s cannot be written: %d: %s\n",
                 qPrintable(page.caption), error->number, qPrintable(error->description));
  failing_ = true;
  schedule(kRetryDelayMs);
}

}  // namespace tagwright::documents
