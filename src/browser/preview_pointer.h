#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <memory>

class QWebEnginePage;
class QWebEngineView;
class QWidget;

namespace tagwright::browser {

// The script world of the pointer: the page's own scripts run in another and can neither see
// nor change what runs here.
inline constexpr quint32 kPointerWorld = 7;

// Points at an element of a local page for the editor that shows its source, as developer
// tools do: an outline drawn over the view (not in the page, whose layout stays as it is), and
// Ctrl+click to go from an element to its source. Elements are named by their place among the
// elements the HTML parser made, in the order it made them (ordinals); those that scripts added
// have none. That list is kept by a script in a world of ours, which the page cannot reach, and
// the click is read there too: nothing the page does can send the editor anywhere but to the
// element under a real click. Pages from the web are never pointed at.
class PreviewPointer final : public QObject {
  Q_OBJECT

 public:
  // The outline's width, in pixels.
  static constexpr int kOutlineWidth = 2;

  // The view and its page are the component's, which owns this.
  PreviewPointer(QWidget& component, QWebEngineView& view, QWebEnginePage& page);
  ~PreviewPointer() override;

  // Whether an editor shows the page's source: only then does Ctrl+click belong to the pointer
  // (otherwise it is the page's, a link opening in a window of its own).
  void setLinked(bool linked);
  bool linked() const { return linked_; }

  // Outlines the element with that ordinal, when the page's element there has that name
  // (lower case, as the parser names it), and with scroll, scrolls it into view if it is not
  // wholly on screen; any other element, or none, clears the outline.
  void outline(int ordinal, const QByteArray& name, bool scroll);
  void clear();

  // Where the outline is drawn, in the view's pixels; empty while none is shown.
  QRect outlineRect() const;
  // The widget that draws it, over the view.
  QWidget& overlay() const;

 signals:
  // Ctrl+click on a local page with an editor: the element under the pointer.
  void elementClicked(int ordinal, const QByteArray& name);
  // The outline was drawn anew, moved or taken away.
  void outlineChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Overlay;

  bool showsLocalPage() const;
  void place(const QVariant& box);
  void follow();
  void clicked(QPointF at);

  QWidget& component_;
  QWebEngineView& view_;
  QWebEnginePage& page_;
  Overlay* overlay_;
  bool linked_ = false;
  // The element outlined: its box is asked for again as the page scrolls or changes size.
  int ordinal_ = -1;
  int request_ = 0;
  bool eatingClick_ = false;
  // Gone with the pointer: the engine may call back later.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tagwright::browser
