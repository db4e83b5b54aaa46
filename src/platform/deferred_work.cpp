#include "platform/deferred_work.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unordered_set>

namespace tagwright::platform {
namespace {

std::unordered_set<const void*>& pendingOwners() {
  static std::unordered_set<const void*> owners;
  return owners;
}

void writeLine(int fd, const char* state) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  char line[64];
  const int length = std::snprintf(line, sizeof line, "%s %lld\n", state,
                                   static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  if (length <= 0) return;
  // The reader drains the pipe as it goes; a full one would lose the line, never block a key.
  while (::write(fd, line, std::size_t(length)) < 0 && errno == EINTR) {
  }
}

// Read once, before main: the benchmark passes the descriptor; the web engine's processes
// neither inherit it nor see the variable.
const bool fromEnvironment = [] {
  const char* value = std::getenv("TAGWRIGHT_DEFERRED_WORK_FD");
  if (value == nullptr) return false;
  char* end = nullptr;
  const long fd = std::strtol(value, &end, 10);
  unsetenv("TAGWRIGHT_DEFERRED_WORK_FD");
  if (end == value || *end != '\0' || fd < 0 || fcntl(int(fd), F_SETFD, FD_CLOEXEC) != 0)
    return false;
  DeferredWork::reportTo(int(fd));
  return true;
}();

}  // namespace

void DeferredWork::reportTo(int fd) {
  fd_ = fd;
  pendingOwners().clear();
  if (fd_ >= 0) writeLine(fd_, "idle");
}

void DeferredWork::track(const void* owner, bool pending) {
  std::unordered_set<const void*>& owners = pendingOwners();
  const bool wasIdle = owners.empty();
  if (pending)
    owners.insert(owner);
  else
    owners.erase(owner);
  if (wasIdle != owners.empty()) writeLine(fd_, wasIdle ? "busy" : "idle");
}

}  // namespace tagwright::platform
