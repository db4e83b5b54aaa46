#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include "documents/pages/document_file.h"
#include "documents/pages/text_codec.h"
#include "platform/files/error.h"

namespace tagwright::documents {

// The name of the untitled page with this number: "Web Page <number>".
QString untitledPageName(qint64 number);
// An untitled page's name: cut to 8 characters and in upper case it reads "WEB PAGE". Every
// other page is named by the full path of its file.
bool isUntitledName(const QString& name);

// What a page is, apart from the view that shows its text: its name, how its file stores the
// text, the file as the page last read or wrote it, and whether it is modified. Its text lives
// in the editor that shows it; the page loads a file's text into it and saves the text it is
// given, through page_file.
//
// Modified: raised by every change of the text, loads included; cleared one settle tick after
// a load or a save, unless the text was changed again since that load or save.
class Page final : public QObject {
  Q_OBJECT

 public:
  static constexpr int kSettleIntervalMs = 1;

  explicit Page(QObject* parent = nullptr);
  ~Page() override;

  // "Web Page <n>" while untitled, else the full path of the page's file; what its window is
  // captioned and found by.
  const QString& name() const { return name_; }
  void setName(const QString& name);
  bool isUntitled() const { return isUntitledName(name_); }
  // The file the page is saved to: its name, or nothing while it is untitled.
  QString filePath() const { return isUntitled() ? QString() : name_; }

  // How the page's file stores its text; a new page's is newPageFormat().
  const TextFormat& format() const { return format_; }
  void setFormat(const TextFormat& format);

  // The file as the page last read or wrote it (empty before the first load or save). The
  // disk checks note in it what they found.
  DiskRecord& disk() { return disk_; }
  const DiskRecord& disk() const { return disk_; }

  // Reads the file; its text goes to showText (the change notifications that follow are part of
  // the load), its format and record become the page's. On failure nothing changes.
  std::optional<platform::Error> load(const QString& path,
                                      const std::function<void(const QByteArray& utf8)>& showText);
  // Writes the text to the file in the page's format. On success the record is the file as
  // written; on failure the page and the file on disk stay as they were.
  std::optional<platform::Error> save(const QString& path, QByteArray utf8);

  // Whether the page counts as modified: what the close prompt asks.
  bool isModified() const { return modified_; }
  // Whether the text was changed since it was last read or written.
  bool hasUnsavedEdits() const { return unsavedEdits_; }
  // The settle timer: started after a load or a save, it stops after its first tick.
  QTimer& settleTimer() { return settleTimer_; }
  void startSettleTimer();
  // Counts the page as modified whatever its text says (its file is gone from disk).
  void markModified();

 public slots:
  // What the view calls whenever the text changes: an edit, an undo, a file's text coming in.
  void noteTextChanged();

 signals:
  void nameChanged(const QString& name);
  void formatChanged();
  // The text changed (forwarded from the view, as it is told).
  void textChanged();
  void modifiedChanged(bool modified);

 private:
  void setModified(bool modified);
  void settle();

  QString name_;
  TextFormat format_;
  DiskRecord disk_;
  QTimer settleTimer_;
  bool modified_ = false;
  bool unsavedEdits_ = false;
};

}  // namespace tagwright::documents
