#include "app/recovery.h"

#include <QFileInfo>

#include "app/child_windows.h"
#include "app/commands.h"
#include "app/main_window.h"
#include "editor/editor_component.h"
#include "documents/editor_journal.h"
#include "documents/editor_window.h"
#include "documents/pages/journal_folder.h"
#include "documents/pages/page.h"
#include "platform/app_info.h"
#include "platform/dialogs.h"

namespace tagwright::app {
namespace {

using documents::JournalRecovery;
using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageIcon;

const QString kCrLf = QStringLiteral("\r\n");

// An untitled page is named as it will reopen, not as the instance that left it named it.
QString pageLine(const JournalRecovery::Found& found, const QString& reopenedName) {
  const documents::JournalPage& page = found.page.page;
  if (page.untitled) return reopenedName;
  if (!found.fileChanged) return page.caption;
  if (!QFileInfo::exists(page.path)) return page.caption + QStringLiteral(" (its file is gone)");
  return page.caption + QStringLiteral(" (its file has changed since)");
}

// The page again, in a window of its own: the text as the journal gave it, modified, with the
// record of the file as the page last read or wrote it, so that saving over a file changed
// since still asks first.
void reopen(MainWindow& main, const JournalRecovery::Found& found) {
  const documents::JournalPage& page = found.page.page;
  documents::EditorWindow* window = nullptr;
  if (page.untitled) {
    window = documents::newPage(main.windows());
  } else {
    window = new documents::EditorWindow();
    window->page().setName(page.caption);
    main.windows().add(window);
  }
  documents::EditorComponent& editor = window->editor();
  editor.SetTextBytes(found.page.utf8);
  window->page().setFormat(page.format);
  if (!page.untitled)
    window->page().disk() = documents::DiskRecord{page.path, page.stamp, page.digest, {}, false};
  window->markModified();
  main.commands().adoptEditor(*window);
  documents::EditorJournal* journal = documents::EditorJournal::of(*window);
  journal->restartFromText();
  // Its own journal first: the old one goes only once this one is there.
  journal->flush();
  editor.setFocus();
}

}  // namespace

void offerRecovery(MainWindow& main) {
  JournalRecovery recovery(main.journals()->root());
  recovery.scan();
  const QList<JournalRecovery::Found>& found = recovery.found();
  const qsizetype unreadable = recovery.unreadable().size();
  if (found.isEmpty() && unreadable == 0) return;

  const QString aside = recovery.asideFolder();
  if (found.isEmpty()) {
    platform::showMessage(
        main.dialogs(),
        platform::appTitle() +
            QStringLiteral(" ended without saving some pages, but what it kept of them cannot be "
                           "read. It is kept in %1.")
                .arg(aside),
        MessageButtons::OK, MessageIcon::Information);
    recovery.finish();
    return;
  }
  QString text = platform::appTitle() +
                 QStringLiteral(" ended without saving the changes to these pages:") + kCrLf;
  // Untitled pages reopen as new pages do, taking the next numbers in turn.
  qint64 untitled = documents::newPageCount();
  for (const JournalRecovery::Found& page : found)
    text += pageLine(page, page.page.page.untitled ? documents::untitledPageName(++untitled)
                                                   : QString()) +
            kCrLf;
  if (unreadable > 0)
    text += QStringLiteral("What it kept of %1 other page%2 cannot be read; it is kept in %3.")
                .arg(unreadable)
                .arg(unreadable == 1 ? QString() : QStringLiteral("s"), aside) +
            kCrLf;
  text += QStringLiteral("Would you like to recover them?");
  const MessageAnswer answer =
      platform::showMessage(main.dialogs(), text, MessageButtons::YesNo, MessageIcon::Question);
  if (answer == MessageAnswer::Yes)
    for (const JournalRecovery::Found& page : found) reopen(main, page);
  recovery.finish();
}

}  // namespace tagwright::app
