#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>

namespace tagwright::browser {
class PreviewView;
}

namespace tagwright::documents {
class EditorWindow;
}

namespace tagwright::platform {
class ChildWindow;
}

namespace tagwright::app {

class MdiChildWindows;

// Joins each editor window to the browser windows that show its page's file: the element at
// the editor's caret is outlined in them once the caret rests, and Ctrl+click on an element
// there brings the editor to the front with the caret at its start tag.
class PreviewLinks final : public QObject {
  Q_OBJECT

 public:
  explicit PreviewLinks(MdiChildWindows& windows, QObject* parent = nullptr);

 private:
  void follow();
  void relink();
  void pointFrom(documents::EditorWindow& editor, bool scroll);
  void pointIn(browser::PreviewView& browser);
  void goTo(browser::PreviewView& browser, int ordinal, const QByteArray& name);
  documents::EditorWindow* editorOf(const browser::PreviewView& browser) const;
  // The view of a browser window; null for other windows.
  static browser::PreviewView* previewViewOf(platform::ChildWindow& child);

  MdiChildWindows& windows_;
  QSet<QObject*> seen_;
};

}  // namespace tagwright::app
