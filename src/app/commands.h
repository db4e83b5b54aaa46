#pragma once

#include <QObject>

#include "app/command_rules.h"
#include "documents/file_commands.h"

class QAction;

namespace tagwright::documents {
class frmHTML;
}

namespace tagwright::app {

class frmMain;

// The main window's commands: the file commands, the Edit commands forwarded to the active
// editor, the toolbar's routing, the File and Edit menu states computed as the menus open,
// and the toolbar poll.
//
// The poll (timForm, 1 ms) runs only while something that feeds the toolbar may have changed:
// every such event arms it, and a tick that changes no button stops it. An idle program does
// not wake a thousand times a second.
class Commands final : public QObject {
  Q_OBJECT

 public:
  explicit Commands(frmMain& main);

  documents::FileCommands& Files() { return files_; }

  void mnuFile_cmdNew_Click();
  void mnuFile_cmdOpen_Click() { files_.Open(); }
  void mnuFile_cmdClose_Click() { files_.Close(); }
  void mnuFile_cmdPrint_Click() { files_.Print(); }
  void mnuView_cmdIB_Click();

  void mnuEdit_cmdUndo_Click();
  void mnuEdit_cmdRedo_Click();
  void mnuEdit_cmdCut_Click();
  void mnuEdit_cmdCopy_Click();
  void mnuEdit_cmdPaste_Click();
  void mnuEdit_cmdSelectAll_Click();
  void mnuEdit_cmdFind_Click();
  void mnuEdit_cmdFindNext_Click();
  void mnuEdit_cmdReplace_Click();
  void mnuEdit_cmdGoto_Click();

  // The File and Edit menus as they open.
  void mnuFile_Click();
  void mnuEdit_Click();

  void Toolbar1_ButtonClick(const QString& key);
  void timForm_Timer();
  // Something the toolbar follows may have changed: run the poll until it settles.
  void ArmToolbarPoll();

  // A browser window on an address, the active child afterwards.
  void OpenBrowser(const QString& address);
  // Gives a new editor window its close prompt and a watch on its file, and lets its changes
  // arm the poll.
  void AdoptEditor(documents::frmHTML& window);

  ActiveWindowState ReadActiveWindowState() const;

 private:
  documents::frmHTML* ActiveEditor() const;
  void ApplyToolbarState(const CommandState& state, bool& changed);

  frmMain& main_;
  documents::FileCommands files_;
};

}  // namespace tagwright::app
