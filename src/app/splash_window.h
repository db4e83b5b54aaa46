#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;

namespace tagwright::app {

// The start-up window: the application icon and name for four seconds, then it closes and
// the main window comes up.
class frmSplash final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kUnloadIntervalMs = 4000;

  explicit frmSplash(QWidget* parent = nullptr);

  QLabel* Image1() const { return image1_; }
  QLabel* lblAppName() const { return lblAppName_; }
  QLabel* Label1() const { return label1_; }
  QTimer& timUnload() { return timUnload_; }

  // Runs when timUnload fires: it stops itself and closes the window.
  void timUnload_Timer();

 signals:
  // The splash window closed, for whatever reason: time to show the main window.
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* image1_;
  QLabel* lblAppName_;
  QLabel* label1_;
  QTimer timUnload_;
  bool closedOnce_ = false;
};

}  // namespace tagwright::app
