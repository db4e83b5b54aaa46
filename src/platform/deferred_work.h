#pragma once

namespace tagwright::platform {

// Work put off for a moment, told here by what owns it: a page's check, the recovery
// journal's write, colouring in idle time. A benchmark of a key reads it to end its measure
// only once everything the key set off has run, however long each piece waits.
//
// Off, and one inline test of a number per call, unless the program starts with
// TAGWRIGHT_DEFERRED_WORK_FD naming an open file descriptor: then a line goes to it at the
// start ("idle") and each time the program goes from nothing put off to something ("busy")
// and back ("idle"), each with the CLOCK_MONOTONIC time in nanoseconds. Called on the UI
// thread only.
class DeferredWork {
 public:
  // The owner's work is put off for later (true) or done (false); either may be said again.
  static void set(const void* owner, bool pending) {
    if (fd_ >= 0) track(owner, pending);
  }
  // Where the lines go from now on (a test's pipe): -1 stops them.
  static void reportTo(int fd);
  static bool reported() { return fd_ >= 0; }

 private:
  static void track(const void* owner, bool pending);

  static inline int fd_ = -1;
};

}  // namespace tagwright::platform
