#pragma once

#include <QObject>

class QSocketNotifier;

namespace tagwright::platform {

// SIGTERM, SIGHUP and SIGINT, the ways a session or a terminal ends a program, delivered as a
// Qt signal on the user's thread (through a pipe, as a signal handler may do almost nothing).
// Whoever handles it calls endNow() at the end, which ends the process as the signal would
// have.
class EndSignals final : public QObject {
  Q_OBJECT

 public:
  // Catches the three signals from now on; one instance per process.
  explicit EndSignals(QObject* parent = nullptr);
  ~EndSignals() override;

  // Ends the process by the signal received, with its default action.
  [[noreturn]] static void endNow(int signalNumber);

 signals:
  void received(int signalNumber);

 private:
  void onReadable();

  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace tagwright::platform
