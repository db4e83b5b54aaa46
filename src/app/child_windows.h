#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include "platform/child_window.h"

class QMdiArea;
class QMdiSubWindow;

namespace tagwright::app {

// The main window's child windows, kept over its QMdiArea in the order they were opened.
class MdiChildWindows final : public QObject, public platform::ChildWindowRegistry {
  Q_OBJECT

 public:
  explicit MdiChildWindows(QMdiArea* area, QObject* parent = nullptr);

  void add(platform::ChildWindow* window) override;
  QList<platform::ChildWindow*> childWindows() const override;
  platform::ChildWindow* activeChild() const override;
  void activate(platform::ChildWindow* window) override;
  platform::ChildWindow* findEditor(const QString& caption) const override;
  platform::ChildWindow* findBrowser(const QString& address) const override;
  bool closeWindow(platform::ChildWindow* window) override;
  bool closeAll() override;
  void arrange(platform::ArrangeMode mode) override;

  QMdiSubWindow* subWindowOf(const platform::ChildWindow* window) const;

 signals:
  // A window was added, closed or activated.
  void changed();

 private:
  QList<QMdiSubWindow*> subWindows() const;
  platform::ChildWindow* findWindow(platform::WindowKind kind, const QString& identity) const;
  void tile(bool stacked);
  void arrangeMinimised();

  QMdiArea* area_;
  // QObject pointers, cast when read: a window's destroyed() comes from its widget's destructor,
  // when it is no longer a QMdiSubWindow but its pointer is not yet cleared.
  mutable QList<QPointer<QObject>> subWindows_;
};

}  // namespace tagwright::app
