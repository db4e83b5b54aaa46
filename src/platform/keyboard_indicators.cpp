#include "platform/keyboard_indicators.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
// Xlib's event-name macros collide with QEvent's enumerators.
#undef KeyPress
#undef KeyRelease

namespace tagwright::platform {
namespace {

int namedIndicatorIndex(Display* display, const char* name) {
  const Atom atom = XInternAtom(display, name, False);
  int index = -1;
  Bool on = False;
  if (!XkbGetNamedIndicator(display, atom, &index, &on, nullptr, nullptr)) return -1;
  return index;
}

}  // namespace

KeyboardIndicators& KeyboardIndicators::instance() {
  static KeyboardIndicators* instance = new KeyboardIndicators();
  return *instance;
}

KeyboardIndicators::KeyboardIndicators() {
  QCoreApplication::instance()->installEventFilter(this);
  initX11();
  refresh();
}

void KeyboardIndicators::initX11() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->display() == nullptr) return;
  Display* display = x11->display();
  int opcode = 0, errorBase = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  if (!XkbQueryExtension(display, &opcode, &xkbEventBase_, &errorBase, &major, &minor)) {
    xkbEventBase_ = -1;
    return;
  }
  display_ = display;
  capsIndex_ = namedIndicatorIndex(display, "Caps Lock");
  scrollIndex_ = namedIndicatorIndex(display, "Scroll Lock");
  // Only the indicator events are added to what the toolkit already asks for.
  XkbSelectEvents(display, XkbUseCoreKbd, XkbIndicatorStateNotifyMask,
                  XkbIndicatorStateNotifyMask);
  XFlush(display);
  QCoreApplication::instance()->installNativeEventFilter(this);
}

void KeyboardIndicators::refresh() {
  if (display_ == nullptr) return;
  unsigned int state = 0;
  if (XkbGetIndicatorState(static_cast<Display*>(display_), XkbUseCoreKbd, &state) != Success)
    return;
  const bool caps = capsIndex_ >= 0 && (state & (1u << capsIndex_));
  const bool scroll = scrollIndex_ >= 0 && (state & (1u << scrollIndex_));
  if (caps == capsLock_ && scroll == scrollLock_) return;
  capsLock_ = caps;
  scrollLock_ = scroll;
  emit changed();
}

void KeyboardIndicators::setInsertMode(bool on) {
  if (insertMode_ == on) return;
  insertMode_ = on;
  emit changed();
}

namespace {

bool isTopLevelWindow(const QObject* object) {
  for (const QWindow* window : QGuiApplication::topLevelWindows())
    if (static_cast<const QObject*>(window) == object) return true;
  return false;
}

}  // namespace

bool KeyboardIndicators::eventFilter(QObject* watched, QEvent* event) {
  // A key press from the keyboard reaches its top-level QWindow once, before any widget sees it
  // (and before it may propagate through several widgets): count it there, never its repeats.
  // The web engine sends key events to windows of its own while it destroys them: the watched
  // object is only compared with the top-level windows, never asked anything itself.
  if (event->type() == QEvent::KeyPress && isTopLevelWindow(watched)) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier && !key->isAutoRepeat())
      setInsertMode(!insertMode_);
  }
  return QObject::eventFilter(watched, event);
}

bool KeyboardIndicators::nativeEventFilter(const QByteArray& eventType, void* message,
                                           qintptr*) {
  if (xkbEventBase_ < 0 || eventType != "xcb_generic_event_t") return false;
  // xcb events: byte 0 is the response type, byte 1 the XKB event subtype.
  const auto* bytes = static_cast<const unsigned char*>(message);
  if ((bytes[0] & 0x7f) == xkbEventBase_ && bytes[1] == XkbIndicatorStateNotify) refresh();
  return false;
}

}  // namespace tagwright::platform
