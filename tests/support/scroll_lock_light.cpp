/*
 * Edits the X server's modifier map through the application's own connection: the constructor adds
 * the key only if no modifier has it, and the destructor removes it only if that worked. The map
 * belongs to the server, so other clients see the change meanwhile.
 */
#include "support/scroll_lock_light.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace tagwright::testing {
namespace {

// The connection the program reads its keyboard lights on.
Display* appDisplay() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 != nullptr ? x11->display() : nullptr;
}

// The map is eight rows, one per modifier, of max_keypermod key codes each; with 4 to a row, 32
// entries are searched.
bool hasModifier(XModifierKeymap* map, KeyCode key) {
  for (int i = 0; i < 8 * map->max_keypermod; ++i)
    if (map->modifiermap[i] == key) return true;
  return false;
}

// Sets the map, trying again while a key of it is held (the server refuses then).
bool setMap(Display* display, XModifierKeymap* map) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int result = XSetModifierMapping(display, map);
    if (result == MappingSuccess) {
      XSync(display, False);
      return true;
    }
    if (result != MappingBusy) return false;
    XSync(display, False);
  }
  return false;
}

}  // namespace

ScrollLockLight::ScrollLockLight() {
  Display* display = appDisplay();
  if (display == nullptr) return;
  const KeyCode key = XKeysymToKeycode(display, XK_Scroll_Lock);
  if (key == 0) return;
  XModifierKeymap* map = XGetModifierMapping(display);
  if (map == nullptr) return;
  if (hasModifier(map, key)) {
    ready_ = true;
  } else {
    // The call can return a new, larger map when the row is full, so its result must replace the
    // pointer that is freed below.
    map = XInsertModifiermapEntry(map, key, Mod3MapIndex);
    added_ = ready_ = setMap(display, map);
  }
  XFreeModifiermap(map);
}

ScrollLockLight::~ScrollLockLight() {
  Display* display = appDisplay();
  if (!added_ || display == nullptr) return;
  // Fetched afresh, so that changes made to the map since the constructor ran are kept.
  XModifierKeymap* map = XGetModifierMapping(display);
  if (map == nullptr) return;
  map = XDeleteModifiermapEntry(map, XKeysymToKeycode(display, XK_Scroll_Lock), Mod3MapIndex);
  setMap(display, map);
  XFreeModifiermap(map);
}

}  // namespace tagwright::testing
