#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;

namespace tagwright::app {

// The start-up window: the application icon and name for four seconds, then it closes and
// the main window comes up.
class SplashWindow final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kUnloadIntervalMs = 4000;

  explicit SplashWindow(QWidget* parent = nullptr);

  QLabel* image() const { return image_; }
  QLabel* appName() const { return appName_; }
  QLabel* description() const { return description_; }
  QTimer& closeTimer() { return closeTimer_; }

  // Runs when closeTimer fires: it stops itself and closes the window.
  void onCloseTimer();

 signals:
  // The splash window closed, for whatever reason: time to show the main window.
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* image_;
  QLabel* appName_;
  QLabel* description_;
  QTimer closeTimer_;
  bool closedOnce_ = false;
};

}  // namespace tagwright::app
