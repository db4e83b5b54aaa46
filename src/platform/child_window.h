#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace tagwright::platform {

// The two kinds of window the main window holds; fixed when a window is created.
enum class WindowKind { Editor, Browser };

// What every child window of the main window offers the shell. The window's widget decides
// in its closeEvent whether it may close (an editor's save prompt can refuse).
class ChildWindow {
 public:
  virtual ~ChildWindow() = default;

  virtual WindowKind kind() const = 0;
  // An editor's caption, a browser's address text: what the find operations compare.
  virtual QString identity() const = 0;
  virtual QWidget* widget() = 0;
};

enum class ArrangeMode { Cascade = 0, TileHorizontal = 1, TileVertical = 2, ArrangeIcons = 3 };

// The main window's registry of its child windows, handed to the windows that need it.
class ChildWindowRegistry {
 public:
  virtual ~ChildWindowRegistry() = default;

  // Places the window in the main window, shows it and makes it the active child.
  virtual void add(ChildWindow* window) = 0;

  // Open windows, in the order in which they were opened.
  virtual QList<ChildWindow*> childWindows() const = 0;
  virtual ChildWindow* activeChild() const = 0;
  virtual void activate(ChildWindow* window) = 0;

  // First window of that kind, in opening order, whose identity equals the text exactly.
  virtual ChildWindow* findEditor(const QString& caption) const = 0;
  virtual ChildWindow* findBrowser(const QString& address) const = 0;

  // True when the window is gone; an editor's close prompt may refuse.
  virtual bool closeWindow(ChildWindow* window) = 0;
  // Closes the windows one at a time and stops at the first refusal; true when all are gone.
  virtual bool closeAll() = 0;
  virtual void arrange(ArrangeMode mode) = 0;
};

}  // namespace tagwright::platform
