#pragma once

#include <unistd.h>

namespace tagwright::testing {

// Runs the effective user as nobody for a while, so that file permissions count also when the
// tests run as root (as in CI). Folders the code must reach then need to be open to others.
class AsNobody {
 public:
  AsNobody() : active_(geteuid() == 0) {
    if (active_ && seteuid(65534) != 0) active_ = false;
  }
  ~AsNobody() {
    if (active_) (void)seteuid(0);
  }
  AsNobody(const AsNobody&) = delete;
  AsNobody& operator=(const AsNobody&) = delete;

 private:
  bool active_;
};

}  // namespace tagwright::testing
