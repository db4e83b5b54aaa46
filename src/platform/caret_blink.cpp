#include "platform/caret_blink.h"

#include <QApplication>
#include <QEvent>
#include <QStyleHints>

namespace tagwright::platform {
namespace {

CaretBlink* instance = nullptr;

}  // namespace

void CaretBlink::install(QApplication& app) {
  if (instance == nullptr) instance = new CaretBlink(app);
}

bool CaretBlink::resting() { return instance != nullptr && instance->resting_; }

void CaretBlink::setTimeoutMs(int ms) {
  if (instance == nullptr) return;
  instance->timeout_.setInterval(ms);
  instance->timeout_.start();
}

CaretBlink::CaretBlink(QApplication& app) : QObject(&app) {
  flashTime_ = QGuiApplication::styleHints()->cursorFlashTime();
  timeout_.setSingleShot(true);
  timeout_.setInterval(kTimeoutMs);
  timeout_.setTimerType(Qt::CoarseTimer);
  connect(&timeout_, &QTimer::timeout, this, &CaretBlink::rest);
  app.installEventFilter(this);
  timeout_.start();
}

bool CaretBlink::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::InputMethod:
    case QEvent::FocusIn:
    case QEvent::TouchBegin:
      wake();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void CaretBlink::rest() {
  // A flash time changed meanwhile by the desktop is the one to come back to.
  flashTime_ = QGuiApplication::styleHints()->cursorFlashTime();
  if (flashTime_ <= 0) return;  // not blinking anyway
  resting_ = true;
  QGuiApplication::styleHints()->setCursorFlashTime(0);
}

void CaretBlink::wake() {
  // One event of a burst restarts the wait; the rest find it nearly full.
  if (!resting_ && timeout_.remainingTime() > timeout_.interval() - 100) return;
  timeout_.start();
  if (!resting_) return;
  resting_ = false;
  QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
}

}  // namespace tagwright::platform
