#pragma once

#include <QList>
#include <QStatusBar>
#include <QTimer>

class QLabel;

namespace tagwright::app {

// The main window's status bar: six sunken panels side by side from the left, each of its
// own width (a text panel, then Scroll Lock, Caps Lock, Insert, time and date). Panels 2 to 6
// keep themselves current; the clock wakes only when its text would change.
class MainStatusBar final : public QStatusBar {
  Q_OBJECT

 public:
  static constexpr int kPanelCount = 6;

  explicit MainStatusBar(QWidget* parent = nullptr);

  // One-based panel index, as the design numbers them.
  QLabel* panel(int index) const;
  int panelWidthPixels(int index) const;
  // A negative width is taken as 0.
  void setPanelWidthTwips(int index, double twips);

  // Time and date as the clock panels show them now.
  static QString timeText();
  static QString dateText();

 private:
  void layOutPanels();
  void updateIndicators();
  void updateClock();

  QWidget* strip_;
  QList<QLabel*> panels_;
  QList<int> widths_;
  QTimer clock_;
};

}  // namespace tagwright::app
