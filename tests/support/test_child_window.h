/*
 * A plain widget that reports the kind and title it was made with and counts the attempts to close
 * it, so a test can play a window that will not go.
 */
#pragma once

#include <QCloseEvent>
#include <QWidget>

#include "platform/child_window.h"

namespace tagwright::testing {

// A stand-in child window of either kind, whose close can be refused.
class TestChildWindow final : public QWidget, public platform::ChildWindow {
 public:
  TestChildWindow(platform::WindowKind kind, const QString& identity) : kind_(kind) {
    setWindowTitle(identity);
    resize(200, 150);
  }

  platform::WindowKind kind() const override { return kind_; }
  QString identity() const override { return windowTitle(); }
  QWidget* widget() override { return this; }

  bool refuseClose = false;
  int closeRequests = 0;

 protected:
  void closeEvent(QCloseEvent* event) override {
    // Counted before the decision, so refused closes are included.
    ++closeRequests;
    if (refuseClose) event->ignore(); else event->accept();
  }

 private:
  platform::WindowKind kind_;
};

}  // namespace tagwright::testing
