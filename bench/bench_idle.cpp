// What the main window costs while nobody touches it: timer ticks and CPU time per second,
// idle with and without an editor page, against a 1 ms timer that never stops.
//   bench_idle [seconds per case, default 3]
// Needs a display (run under xvfb-run); prints a table.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

#include "app/commands.h"
#include "app/main_window.h"
#include "documents/editor_window.h"
#include "platform/dialogs.h"
#include "platform/process_setup.h"
#include "platform/settings_store.h"

namespace {

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Figures {
  double ticksPerSecond;
  double cpuPercent;
};

// Runs the event loop for a while, counting the ticks of the given timer.
Figures measure(QTimer& timer, int seconds) {
  int ticks = 0;
  auto connection = QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
  QElapsedTimer wall;
  const double cpuBefore = cpuSeconds();
  wall.start();
  QEventLoop loop;
  QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
  loop.exec();
  const double elapsed = wall.elapsed() / 1000.0;
  QObject::disconnect(connection);
  return {ticks / elapsed, 100.0 * (cpuSeconds() - cpuBefore) / elapsed};
}

void printRow(const char* name, const Figures& f) {
  std::printf("| %-44s | %10.1f | %8.2f |\n", name, f.ticksPerSecond, f.cpuPercent);
}

}  // namespace

int main(int argc, char* argv[]) {
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  tagwright::platform::prepareProcess();
  QApplication app(argc, argv);
  tagwright::platform::prepareApplication(app);
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

  tagwright::platform::IniSettingsStore settings;
  tagwright::platform::QtDialogs dialogs;
  tagwright::app::MainWindow main(settings, dialogs);
  main.show();
  QApplication::processEvents();

  std::printf("| %-44s | %10s | %8s |\n", "case", "ticks/s", "CPU %");
  std::printf("|%s|%s|%s|\n", "----------------------------------------------", "------------",
              "----------");
  QTimer& poll = main.commands().toolbarPoll();
  printRow("main window, no child window", measure(poll, seconds));

  main.commands().newPage();
  QApplication::processEvents();
  printRow("main window, one editor page", measure(poll, seconds));

  // What a poll that never stops would cost: a 1 ms timer with an empty slot.
  QTimer always;
  always.setInterval(1);
  always.start();
  printRow("same, plus a 1 ms timer that never stops", measure(always, seconds));
  always.stop();
  return 0;
}
