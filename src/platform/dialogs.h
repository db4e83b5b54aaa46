#pragma once

#include <optional>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/files/error.h"

class QPrinter;

namespace tagwright::platform {

enum class MessageButtons { OK, YesNo, YesNoCancel };
enum class MessageIcon { None, Information, Question };
enum class MessageAnswer { OK, Yes, No, Cancel };

struct MessageRequest {
  QString text;
  MessageButtons buttons = MessageButtons::OK;
  MessageIcon icon = MessageIcon::None;
  QString caption;  // always the application title; carried so that what is shown can be checked
};

enum class FileDialogKind { Open, Save };

// What a file dialog offers and requires of the file chosen.
struct FileDialogOptions {
  QString filter;  // "Description|pattern" pairs separated by '|', as the common dialog takes them
  bool fileMustExist = false;
  bool pathMustExist = false;
  bool confirmOverwrite = false;

  // The same as the host's flag word: overwrite prompt 2, path must exist 2048, file must
  // exist 4096.
  int flags() const {
    return (confirmOverwrite ? 2 : 0) | (pathMustExist ? 2048 : 0) | (fileMustExist ? 4096 : 0);
  }
};

struct FileDialogRequest {
  FileDialogKind kind = FileDialogKind::Open;
  FileDialogOptions options;
  QString fileName;  // the name the dialog opens with (the last one chosen)
  QString caption;
};

// Every modal question the program asks goes through this one interface, so that tests can
// answer them from a script and see exactly what was asked.
class Dialogs {
 public:
  virtual ~Dialogs() = default;

  virtual MessageAnswer message(const MessageRequest& request) = 0;
  // The chosen full path, or nothing when the user cancelled.
  virtual std::optional<QString> chooseFile(const FileDialogRequest& request) = 0;
  // Sets up the printer; false when the user cancelled.
  virtual bool choosePrinter(QPrinter& printer) = 0;
};

// A message box with the application title as caption.
MessageAnswer showMessage(Dialogs& dialogs, const QString& text, MessageButtons buttons,
                          MessageIcon icon);

// Turns a common-dialog filter ("Web page (*.htm)|*.htm") into a file-dialog name filter list.
QStringList filterToNameFilters(const QString& filter);

// The real dialogs: QMessageBox, QFileDialog, QPrintDialog.
class QtDialogs final : public Dialogs {
 public:
  // The window the dialogs belong to when none of the program's windows is active, as right
  // after a file dialog closed: without it they would be centred on the screen.
  void setOwner(QWidget* window) { owner_ = window; }

  MessageAnswer message(const MessageRequest& request) override;
  std::optional<QString> chooseFile(const FileDialogRequest& request) override;
  bool choosePrinter(QPrinter& printer) override;

 private:
  // The dialog that asks, else the active window, else the owner.
  QWidget* dialogParent() const;

  QPointer<QWidget> owner_;
};

// The one shared common dialog of the main window. The name chosen last is offered by the
// next Open or Save As. When cancelling is an error, a cancelled dialog is reported as the
// error 32755 and the name is kept; otherwise a cancel succeeds with no name.
class CommonDialog {
 public:
  explicit CommonDialog(Dialogs& dialogs) : dialogs_(dialogs) {}

  void setCancelIsError(bool on) { cancelIsError_ = on; }
  bool cancelIsError() const { return cancelIsError_; }
  // The path chosen last; empty after a cancel that was no error.
  const QString& fileName() const { return fileName_; }

  // Each returns the failure, or nothing on success (FileName() then holds the chosen path).
  std::optional<Error> showOpen(const FileDialogOptions& options);
  std::optional<Error> showSave(const FileDialogOptions& options);
  std::optional<Error> showPrinter(QPrinter& printer);

  Dialogs& dialogs() { return dialogs_; }

 private:
  std::optional<Error> showFile(FileDialogKind kind, const FileDialogOptions& options);

  Dialogs& dialogs_;
  QString fileName_;
  bool cancelIsError_ = false;
};

}  // namespace tagwright::platform
