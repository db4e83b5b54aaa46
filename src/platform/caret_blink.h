#pragma once

#include <QObject>
#include <QTimer>

class QApplication;

namespace tagwright::platform {

// Carets stop blinking after a while without input, as on the desktops (GTK stops after 10 s):
// a blinking caret repaints its window twice a second for as long as the program runs. The
// caret stays shown while it rests; a key, a click or a change of focus sets it blinking again.
//
// The blink is the application's cursor flash time: Qt's own text fields follow its changes
// as they happen; a control that blinks by itself follows cursorFlashTimeChanged.
class CaretBlink final : public QObject {
  Q_OBJECT

 public:
  static constexpr int kTimeoutMs = 10000;

  // Once for the application, after it exists.
  static void install(QApplication& app);

  // Whether carets are resting now, and a shorter wait than the desktops' (for tests).
  static bool resting();
  static void setTimeoutMs(int ms);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit CaretBlink(QApplication& app);
  void rest();
  void wake();

  QTimer timeout_;
  int flashTime_ = 0;
  bool resting_ = false;
};

}  // namespace tagwright::platform
