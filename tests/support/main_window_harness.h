#pragma once

#include <memory>

#include <QtTest>

#include "app/main_window.h"
#include "support/scripted_dialogs.h"

namespace tagwright::testing {

// A real main window, shown and on screen, asking its questions of the given dialogs.
inline std::unique_ptr<app::MainWindow> showMainWindow(platform::SettingsStore& settings,
                                                    platform::Dialogs& dialogs) {
  auto window = std::make_unique<app::MainWindow>(settings, dialogs);
  window->show();
  if (!QTest::qWaitForWindowExposed(window.get())) qWarning("main window not exposed");
  return window;
}

}  // namespace tagwright::testing

// In a test's cleanup: no question came unexpected and every scripted answer was used.
#define TAGWRIGHT_VERIFY_ALL_ANSWERED(dialogs)                                        \
  do {                                                                               \
    QVERIFY2((dialogs).Unexpected().isEmpty(), qPrintable((dialogs).Unexpected().join("; "))); \
    QCOMPARE((dialogs).PendingAnswers(), 0);                                         \
  } while (false)
