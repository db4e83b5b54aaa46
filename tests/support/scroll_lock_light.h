#pragma once

namespace tagwright::testing {

// While it lives, the Scroll Lock key locks a modifier and so lights the keyboard's Scroll Lock
// light, as it does on a PC console. Many X keymaps (the virtual server's among them) give the
// key no modifier, and then it lights nothing; this gives it the third modifier, as
// `xmodmap -e "add mod3 = Scroll_Lock"` does, and takes it back at the end. A keymap that
// already gives the key a modifier is left as it is.
class ScrollLockLight {
 public:
  ScrollLockLight();
  ~ScrollLockLight();
  ScrollLockLight(const ScrollLockLight&) = delete;
  ScrollLockLight& operator=(const ScrollLockLight&) = delete;

  // The key lights the light: it has a modifier, and the display is an X display.
  bool ready() const { return ready_; }

 private:
  bool ready_ = false;
  bool added_ = false;
};

}  // namespace tagwright::testing
