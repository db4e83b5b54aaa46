/*
 * Shows the program's message, file and print dialogs through Qt and turns what the user did into
 * the program's own answers. CommonDialog and showMessage reach the screen through a Dialogs
 * object, and QtDialogs builds the Qt dialogs. Those run with exec, so a call returns only once
 * the user has answered. CommonDialog remembers a file name between calls: it goes in as the
 * preselected file, and the new choice replaces it.
 */
#include "platform/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/app_info.h"

namespace tagwright::platform {

MessageAnswer showMessage(Dialogs& dialogs, const QString& text, MessageButtons buttons,
                          MessageIcon icon) {
  return dialogs.message({text, buttons, icon, appTitle()});
}

// Splits the filter at each '|' into pairs of description and patterns: "Pages|*.htm;*.html"
// becomes "Pages (*.htm *.html)". A last part without a partner is dropped, so an empty filter
// gives an empty list.
QStringList filterToNameFilters(const QString& filter) {
  QStringList result;
  const QStringList parts = filter.split(QLatin1Char('|'));
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    // QFileDialog reads the patterns from the last parenthesis; add them unless already shown.
    if (!description.endsWith(QLatin1Char('(') + patterns + QLatin1Char(')')))
      description += QStringLiteral(" (") + patterns + QLatin1Char(')');
    result << description;
  }
  return result;
}

// A modal window comes first, so that a dialog opened from another dialog belongs to that one;
// owner_ serves only when the application has no active window.
QWidget* QtDialogs::dialogParent() const {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  return owner_.data();
}

MessageAnswer QtDialogs::message(const MessageRequest& request) {
  QMessageBox box(dialogParent());
  box.setWindowTitle(request.caption);
  // A message holds paths and error descriptions, never markup: "<b>x</b>.htm" reads as it is.
  box.setTextFormat(Qt::PlainText);
  box.setText(request.text);
  switch (request.icon) {
    case MessageIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
  }
  switch (request.buttons) {
    case MessageButtons::OK: box.setStandardButtons(QMessageBox::Ok); break;
    case MessageButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MessageButtons::YesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
  }
  switch (box.exec()) {
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    default:
      // Escape on a Yes/No box answers No; on a box with Cancel, Cancel.
      if (request.buttons == MessageButtons::YesNoCancel) return MessageAnswer::Cancel;
      if (request.buttons == MessageButtons::YesNo) return MessageAnswer::No;
      // The OK button ends here too, since it has no case of its own above.
      return MessageAnswer::OK;
  }
}

std::optional<QString> QtDialogs::chooseFile(const FileDialogRequest& request) {
  // Without a title of its own the dialog says what it does, as the system's dialogs do.
  QString title = request.caption;
  if (title.isEmpty())
    title = request.kind == FileDialogKind::Open ? QStringLiteral("Open") : QStringLiteral("Save As");
  QFileDialog dialog(dialogParent(), title);
  dialog.setNameFilters(filterToNameFilters(request.options.filter));
  if (request.kind == FileDialogKind::Open) {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // With AnyFile the user may type a name that does not exist, so the caller must be ready for
    // such a path.
    dialog.setFileMode(request.options.fileMustExist ? QFileDialog::ExistingFile
                                                     : QFileDialog::AnyFile);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!request.options.confirmOverwrite)
      dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // A name typed without an extension gets the first pattern's ("index" → "index.htm").
    const QStringList parts = request.options.filter.split(QLatin1Char('|'));
    // Only a single pattern gives a suffix: "*.htm" yields "htm", while "*.htm;*.html" sets none.
    // The first pair decides, whichever filter the user picks.
    if (parts.size() >= 2 && parts[1].startsWith(QLatin1String("*.")) &&
        !parts[1].contains(QLatin1Char(';')))
      dialog.setDefaultSuffix(parts[1].mid(2));
  }
  if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

bool QtDialogs::choosePrinter(QPrinter& printer) {
  QPrintDialog dialog(&printer, dialogParent());
  return dialog.exec() == QDialog::Accepted;
}

// Cancelling has two outcomes. With cancelIsError_ set, the caller gets the cancelled error and
// fileName_ keeps its earlier value; without it there is no error, and the emptied fileName_ is
// the sign that nothing was chosen.
std::optional<Error> CommonDialog::showFile(FileDialogKind kind,
                                            const FileDialogOptions& options) {
  // The empty caption lets QtDialogs title the dialog by its kind.
  std::optional<QString> chosen = dialogs_.chooseFile({kind, options, fileName_, QString()});
  if (!chosen) {
    if (cancelIsError_) return Error::cancelled();
    fileName_.clear();
    return std::nullopt;
  }
  fileName_ = *chosen;
  return std::nullopt;
}

std::optional<Error> CommonDialog::showOpen(const FileDialogOptions& options) {
  return showFile(FileDialogKind::Open, options);
}

std::optional<Error> CommonDialog::showSave(const FileDialogOptions& options) {
  return showFile(FileDialogKind::Save, options);
}

std::optional<Error> CommonDialog::showPrinter(QPrinter& printer) {
  // The dialog call stands first in the condition, so it is shown whatever cancelIsError_ holds.
  // When that is false, cancelling and accepting return the same.
  if (!dialogs_.choosePrinter(printer) && cancelIsError_) return Error::cancelled();
  return std::nullopt;
}

}  // namespace tagwright::platform
