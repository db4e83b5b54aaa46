#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

namespace tagwright::platform {

// The keyboard's Caps Lock and Scroll Lock lights and the insert/overtype mode, for the status
// bar. On X11 the lights are read through the X keyboard extension and followed through its
// indicator events, so nothing polls. The insert mode is the program's own toggle, flipped by
// every plain press of the Insert key anywhere in the program; it starts in insert mode.
class KeyboardIndicators final : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT

 public:
  static KeyboardIndicators& instance();

  bool capsLock() const { return capsLock_; }
  bool scrollLock() const { return scrollLock_; }
  bool insertMode() const { return insertMode_; }
  void setInsertMode(bool on);

  // Reads the lights afresh (on X11; elsewhere they stay off).
  void refresh();

 signals:
  void changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  KeyboardIndicators();
  void initX11();

  bool capsLock_ = false;
  bool scrollLock_ = false;
  bool insertMode_ = true;

  void* display_ = nullptr;  // Display*, kept opaque so that X11 headers stay in the .cpp
  int xkbEventBase_ = -1;
  int capsIndex_ = -1;
  int scrollIndex_ = -1;
};

}  // namespace tagwright::platform
