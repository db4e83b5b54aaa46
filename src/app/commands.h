#pragma once

#include <QObject>
#include <QPointer>

#include "app/actions.h"
#include "app/command_rules.h"
#include "documents/file_commands.h"

class QAction;

namespace tagwright::documents {
class EditorComponent;
class EditorWindow;
}

namespace tagwright::app {

class MainWindow;

// What the command table's rows run: the file commands, the Edit commands on the active
// editor, the File and Edit menu states computed as the menus open, and the toolbar poll.
//
// The poll (toolbarPoll, 1 ms) runs only while something that feeds the toolbar may have changed:
// every such event arms it, and a tick that changes no button stops it. An idle program does
// not wake a thousand times a second.
class Commands final : public QObject {
  Q_OBJECT

 public:
  explicit Commands(MainWindow& main);

  documents::FileCommands& fileCommands() { return files_; }

  void newPage();
  void open() { files_.open(); }
  void closePage() { files_.closeWindow(); }
  void print() { files_.print(); }
  void previewInBrowser();

  // An Edit command on the active editor window's component; nothing without one.
  void onActiveEditor(void (*apply)(documents::EditorComponent& editor));

  // A menu's items as it opens: enabled or not by the rules.
  void updateMenu(MenuId menu);

  void pollToolbar();
  // Something the toolbar follows may have changed: run the poll until it settles.
  void armToolbarPoll();

  // A browser window on an address, the active child afterwards.
  void openBrowser(const QString& address);
  // Gives a new editor window its close prompt and a watch on its file, and lets its changes
  // arm the poll.
  void adoptEditor(documents::EditorWindow& window);

  ActiveWindowState readActiveWindowState() const;

 private:
  documents::EditorWindow* activeEditor() const;
  void applyToolbarState(const CommandState& state, bool& changed);
  void onActiveChildChanged();

  MainWindow& main_;
  documents::FileCommands files_;
  // The editor window active last, whose search goes on in the next editor window the user
  // turns to.
  QPointer<documents::EditorWindow> lastEditor_;
};

}  // namespace tagwright::app
