#pragma once

#include <memory>

#include <QtTest>

#include "app/main_window.h"
#include "support/scripted_dialogs.h"

namespace tagwright::testing {

// Makes a real main window, asking its questions of the given dialogs, and shows it; false,
// with a warning, when it is not on screen in time. The caller QVERIFYs it. The window is kept
// either way, for the test's cleanup to take down.
[[nodiscard]] inline bool showMainWindow(std::unique_ptr<app::MainWindow>& window,
                                         platform::SettingsStore& settings,
                                         platform::Dialogs& dialogs) {
  window = std::make_unique<app::MainWindow>(settings, dialogs);
  window->show();
  if (QTest::qWaitForWindowExposed(window.get())) return true;
  qWarning("main window not exposed");
  return false;
}

}  // namespace tagwright::testing

// In a test's cleanup: no question came unexpected and every scripted answer was used.
#define TAGWRIGHT_VERIFY_ALL_ANSWERED(dialogs)                                        \
  do {                                                                               \
    QVERIFY2((dialogs).unexpected().isEmpty(), qPrintable((dialogs).unexpected().join("; "))); \
    QCOMPARE((dialogs).pendingAnswers(), 0);                                         \
  } while (false)
