/*
 * Carries a signal's number from OnSignal to the Qt event loop as one byte through a socket pair.
 * The constructor opens the pair before it installs the handlers, and the destructor restores the
 * old ones before it closes the pair, so the handler doesn't write to a closed descriptor.
 */
#include "platform/end_signals.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace tagwright::platform {
namespace {

int pipeEnds[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
// What each signal did before, given back when the instance goes.
struct sigaction previous[3];

void OnSignal(int number) {
  // The interrupted code may be about to read errno, which write() can change.
  const int saved = errno;
  const char byte = char(number);
  // Nothing else is safe here; a full pipe means one is already on its way.
  (void)!::write(pipeEnds[1], &byte, 1);
  errno = saved;
}

}  // namespace

EndSignals::EndSignals(QObject* parent) : QObject(parent) {
  // On failure no handler is installed and the signals keep their previous effect.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0) return;
  notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &EndSignals::onReadable);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &action, &previous[i]);
}

EndSignals::~EndSignals() {
  if (notifier_)
    for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &previous[i], nullptr);
  for (int& fd : pipeEnds) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void EndSignals::onReadable() {
  char byte = 0;
  if (::read(pipeEnds[0], &byte, 1) != 1) return;
  emit received(int(byte));
}

void EndSignals::endNow(int signalNumber) {
  ::signal(signalNumber, SIG_DFL);
  // A blocked signal would stay pending after raise(), so it is unblocked first.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signalNumber);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signalNumber);
  ::_exit(128 + signalNumber);
}

}  // namespace tagwright::platform
