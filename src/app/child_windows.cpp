/*
 * Keeps track of the child windows in a QMdiArea and finds, activates, closes and arranges them.
 * add() puts a window in a sub window and records that in subWindows_ as a guarded pointer, which
 * turns null when the sub window is deleted. Lookups, closing and tiling go through subWindows(),
 * which prunes the list and returns the open ones, while activeChild() asks the area directly. The
 * changed signal follows an addition, a change of activation and the destruction of a sub window.
 */
#include "app/child_windows.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace tagwright::app {
namespace {

// Gives null for a null sub window, for one without a widget and for a widget that is not a
// ChildWindow, so callers need a single test.
platform::ChildWindow* childOf(QMdiSubWindow* sub) {
  return sub ? dynamic_cast<platform::ChildWindow*>(sub->widget()) : nullptr;
}

}  // namespace

MdiChildWindows::MdiChildWindows(QMdiArea* area, QObject* parent) : QObject(parent), area_(area) {
  connect(area_, &QMdiArea::subWindowActivated, this, &MdiChildWindows::changed);
}

void MdiChildWindows::add(platform::ChildWindow* window) {
  QMdiSubWindow* sub = area_->addSubWindow(window->widget());
  // Closing deletes the sub window, and with it the widget inside; a ChildWindow pointer must not
  // be used after that.
  sub->setAttribute(Qt::WA_DeleteOnClose);
  // The frame shows the window's own icon, which it does not take by itself.
  sub->setWindowIcon(window->widget()->windowIcon());
  subWindows_.append(sub);
  // This comes when the sub window is really deleted, which is later than the close; subWindows()
  // leaves the window out from the close on.
  connect(sub, &QObject::destroyed, this, &MdiChildWindows::changed);
  sub->show();
  area_->setActiveSubWindow(sub);
  window->widget()->setFocus();
  // Activating the window may already have emitted this, so a receiver can hear it more than once
  // for one addition.
  emit changed();
}

QList<QMdiSubWindow*> MdiChildWindows::subWindows() const {
  QList<QMdiSubWindow*> open;
  // Drops deleted windows, and also one whose destructor is under way: once its QMdiSubWindow part
  // is gone the cast gives null. What remains makes the static_cast below valid.
  subWindows_.removeIf(
      [](const QPointer<QObject>& p) { return qobject_cast<QMdiSubWindow*>(p.data()) == nullptr; });
  for (const QPointer<QObject>& window : subWindows_) {
    auto* sub = static_cast<QMdiSubWindow*>(window.data());
    // A window that closed is waiting for deletion: it is no longer open.
    if (area_->subWindowList().contains(sub) && childOf(sub)) open.append(sub);
  }
  return open;
}

QList<platform::ChildWindow*> MdiChildWindows::childWindows() const {
  QList<platform::ChildWindow*> windows;
  for (QMdiSubWindow* sub : subWindows()) windows.append(childOf(sub));
  return windows;
}

platform::ChildWindow* MdiChildWindows::activeChild() const {
  // The current window stays current while a dialog or another top-level window has the focus.
  // Asked on every toolbar poll tick, so it builds no list: a window that closed is hidden
  // while it waits for deletion.
  QMdiSubWindow* current = area_->currentSubWindow();
  return current && !current->isHidden() ? childOf(current) : nullptr;
}

// Only pointers are compared and `window` is never dereferenced. A null `window` matches nothing,
// since subWindows() returns only sub windows that hold a ChildWindow.
QMdiSubWindow* MdiChildWindows::subWindowOf(const platform::ChildWindow* window) const {
  for (QMdiSubWindow* sub : subWindows())
    if (childOf(sub) == window) return sub;
  return nullptr;
}

void MdiChildWindows::activate(platform::ChildWindow* window) {
  QMdiSubWindow* sub = subWindowOf(window);
  if (sub == nullptr) return;
  // The main window is restored first, as a child inside a minimised one could not be seen.
  if (QWidget* main = area_->window(); main->isMinimized()) main->showNormal();
  if (sub->isMinimized()) sub->showNormal();
  area_->setActiveSubWindow(sub);
  sub->raise();
}

platform::ChildWindow* MdiChildWindows::findWindow(platform::WindowKind kind,
                                                   const QString& identity) const {
  for (QMdiSubWindow* sub : subWindows()) {
    platform::ChildWindow* window = childOf(sub);
    // Exact comparison: case, separators and spaces all count.
    if (window->kind() == kind && window->identity() == identity) return window;
  }
  // Not found. Where several windows match, the loop has returned the one added first.
  return nullptr;
}

platform::ChildWindow* MdiChildWindows::findEditor(const QString& caption) const {
  return findWindow(platform::WindowKind::Editor, caption);
}

platform::ChildWindow* MdiChildWindows::findBrowser(const QString& address) const {
  return findWindow(platform::WindowKind::Browser, address);
}

// False means either that the window is not open here or that it refused to close.
bool MdiChildWindows::closeWindow(platform::ChildWindow* window) {
  QMdiSubWindow* sub = subWindowOf(window);
  if (sub == nullptr) return false;
  return sub->close();
}

bool MdiChildWindows::closeAll() {
  // The list is complete before the first close, because closing changes what subWindows()
  // returns. The first refusal ends the loop, and windows closed before it stay closed; with none
  // open the result is true.
  for (platform::ChildWindow* window : childWindows()) {
    if (!closeWindow(window)) return false;
  }
  return true;
}

void MdiChildWindows::arrange(platform::ArrangeMode mode) {
  switch (mode) {
    case platform::ArrangeMode::Cascade: area_->cascadeSubWindows(); break;
    // Tiling horizontally means full-width windows one above the other; vertically means side by
    // side.
    case platform::ArrangeMode::TileHorizontal: tile(true); break;
    case platform::ArrangeMode::TileVertical: tile(false); break;
    case platform::ArrangeMode::ArrangeIcons: arrangeMinimised(); break;
  }
}

void MdiChildWindows::tile(bool stacked) {
  QList<QMdiSubWindow*> windows;
  bool anyMinimised = false;
  for (QMdiSubWindow* sub : subWindows()) {
    if (sub->isMinimized()) {
      anyMinimised = true;
      continue;
    }
    // A maximised window has to return to its normal state before it can take a tile's geometry.
    if (sub->isMaximized()) sub->showNormal();
    windows.append(sub);
  }
  // With no window to tile, the minimised ones are not moved either.
  if (windows.isEmpty()) return;
  QRect space = area_->viewport()->rect();
  // Leave the bottom row to the minimised windows, as multiple-document hosts do.
  if (anyMinimised) {
    int iconHeight = 0;
    for (QMdiSubWindow* sub : subWindows())
      if (sub->isMinimized()) iconHeight = qMax(iconHeight, sub->height());
    space.setBottom(space.bottom() - iconHeight);
  }
  const int n = static_cast<int>(windows.size());
  for (int i = 0; i < n; ++i) {
    QRect r;
    if (stacked) {
      // Both edges are computed from the whole height, so rounding leaves no gap: 100 pixels for 3
      // windows give edges 0, 33, 66 and 100, and heights 33, 33 and 34.
      const int top = space.top() + space.height() * i / n;
      const int bottom = space.top() + space.height() * (i + 1) / n;
      r = QRect(space.left(), top, space.width(), bottom - top);
    } else {
      const int left = space.left() + space.width() * i / n;
      const int right = space.left() + space.width() * (i + 1) / n;
      r = QRect(left, space.top(), right - left, space.height());
    }
    windows[i]->setGeometry(r);
  }
  arrangeMinimised();
}

void MdiChildWindows::arrangeMinimised() {
  const QRect space = area_->viewport()->rect();
  int x = space.left();
  // QRect::bottom() is the last row inside the area, so y starts one below it and marks the lower
  // edge of the current row of icons.
  int y = space.bottom() + 1;
  int rowHeight = 0;
  for (QMdiSubWindow* sub : subWindows()) {
    if (!sub->isMinimized()) continue;
    const QSize size = sub->size();
    // Starts a new row above when the window would pass the right edge: in a width of 500, the
    // third window 200 wide would end at 600. The first test keeps a window wider than the area in
    // the row it starts.
    if (x > space.left() && x + size.width() > space.right() + 1) {
      x = space.left();
      y -= rowHeight;
      rowHeight = 0;
    }
    // The first window of a row sets its height. With windows 30 high in an area 600 high, the
    // rows begin at 570, then 540.
    if (rowHeight == 0) rowHeight = size.height();
    sub->move(x, y - rowHeight);
    x += size.width();
  }
}

}  // namespace tagwright::app
