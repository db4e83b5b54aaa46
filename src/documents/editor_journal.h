#pragma once

#include <memory>

#include <QObject>
#include <QPointer>
#include <QTimer>

#include "documents/pages/journal_folder.h"
#include "documents/pages/page_journal.h"

namespace tagwright::documents {

class EditorComponent;
class EditorWindow;

// Keeps the recovery journal of an editor window, from the window's edits: written a second
// after the first edit not yet in it (so within two seconds of any key, also while the typing
// goes on, and never while a key is handled), removed once the page counts as not modified,
// and with the window, unless the folder keeps its journals. A write that fails (a full disk)
// is tried again a little later, quietly: the page itself holds every edit meanwhile.
class EditorJournal final : public QObject {
  Q_OBJECT

 public:
  static constexpr int kWriteDelayMs = 1000;
  static constexpr int kRetryDelayMs = 2000;

  EditorJournal(EditorWindow& window, std::shared_ptr<JournalFolder> folder);
  ~EditorJournal() override;

  // The journal of a window, once it has one.
  static EditorJournal* of(EditorWindow& window);

  // Writes what is not written yet, now.
  void flush();
  // The window's text was put in from elsewhere (a recovered journal): the journal starts again
  // with the whole text.
  void restartFromText();
  // The window closes, its page as the close prompt left it: the journal goes at once (not
  // only once the window is deleted, which may come after the program's end), and nothing is
  // written any more.
  void discard();

  PageJournal& journal() { return journal_; }

 private:
  void onModifiedChanged(bool modified);
  void onSavePoint();
  void schedule(int delayMs);

  EditorWindow& window_;
  QPointer<EditorComponent> editor_;
  std::shared_ptr<JournalFolder> folder_;  // before the journal, which uses it
  PageJournal journal_;
  QTimer timer_;
  bool failing_ = false;
  bool discarded_ = false;
};

}  // namespace tagwright::documents
