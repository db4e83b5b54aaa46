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

  void Add(platform::ChildWindow* window) override;
  QList<platform::ChildWindow*> ChildWindows() const override;
  platform::ChildWindow* ActiveChild() const override;
  void Activate(platform::ChildWindow* window) override;
  platform::ChildWindow* FindEditor(const QString& caption) const override;
  platform::ChildWindow* FindBrowser(const QString& address) const override;
  bool Close(platform::ChildWindow* window) override;
  bool CloseAll() override;
  void Arrange(platform::ArrangeMode mode) override;

  QMdiSubWindow* SubWindowOf(const platform::ChildWindow* window) const;

 signals:
  // A window was added, closed or activated.
  void changed();

 private:
  QList<QMdiSubWindow*> Open() const;
  platform::ChildWindow* Find(platform::WindowKind kind, const QString& identity) const;
  void Tile(bool stacked);
  void ArrangeMinimised();

  QMdiArea* area_;
  mutable QList<QPointer<QMdiSubWindow>> subWindows_;
};

}  // namespace tagwright::app
