#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <memory>

class QWebEnginePage;

#include "browser/file_watch.h"
#include "platform/files/file_stamp.h"

namespace tagwright::browser {

class BrowserComponent;

// Shows every save in the browser, as the live previews of web authors' tools do: the page of
// a component reloads by itself a moment after a file it was read from changes on disk (its
// document, its frames' documents, and the style sheets, scripts, images and fonts they
// loaded). Only a page read from a file, and its files only while it is shown. A burst of
// changes gives one reload, which waits while the page is loading, while the page asks the
// user something, and while one of its form fields has the focus (the user may be typing into
// it). The engine's reload keeps the scroll positions.
class LiveReload final : public QObject {
  Q_OBJECT

 public:
  // How long the files must be quiet before the page reloads.
  static constexpr int kSettleMs = 200;
  // How often a page whose form field has the focus is looked at again.
  static constexpr int kTypingRetryMs = 500;

  // The page is the component's: both outlive this.
  LiveReload(BrowserComponent& view, QWebEnginePage& page);

  // A file the page asked for, and the document in its top frame that it belongs to.
  void fileLoaded(const QString& document, const QString& file);

  // The files watched now.
  const QSet<QString>& watchedFiles() const { return watch_.files(); }

 signals:
  // Changed files have been quiet for long enough: the page reloads now, or as soon as what
  // holds it back (a load, a question, a field with the focus) is over.
  void reloadDue();

 private:
  // The page shown now: its files watched; those of the page before too until it has loaded.
  void follow(bool loaded);
  void onChanged(const QString& path);
  void tryReload();
  void reloadUnlessTyping();

  BrowserComponent& view_;
  QWebEnginePage& page_;
  FileWatch watch_;
  // The files of each document shown in the top frame so far: a page shown again from the
  // engine's cache asks for none of them.
  QHash<QString, QSet<QString>> filesOf_;
  // The document shown now, when it was read from a file, and the one asked for last.
  QString shown_;
  QString loading_;
  // The files that changed since the page read them, and each file as the page read it.
  QSet<QString> changed_;
  QHash<QString, platform::FileStamp> readAs_;
  bool asking_ = false;  // whether the page's focus is being looked at
  int probe_ = 0;
  QTimer settle_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tagwright::browser
