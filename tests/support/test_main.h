#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/process_setup.h"
#include "support/fixtures.h"

// A QTRY without a limit of its own waits as long as a page may take to load, not Qt's 5 s:
// with every core busy, what takes a tenth of a second on a quiet machine can take seconds.
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, ::tagwright::testing::kLoadTimeoutMs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression) \
  QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, ::tagwright::testing::kLoadTimeoutMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) \
  QTRY_COMPARE_WITH_TIMEOUT(expr, expected, ::tagwright::testing::kLoadTimeoutMs)

// Every test executable runs with a configuration folder and a state folder of its own, so
// that no test reads or writes the user's real settings or recovery journals.
#define TAGWRIGHT_TEST_MAIN(TestClass)                                   \
  int main(int argc, char* argv[]) {                                     \
    QTemporaryDir configHome;                                            \
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());         \
    QTemporaryDir stateHome;                                             \
    qputenv("XDG_STATE_HOME", stateHome.path().toLocal8Bit());           \
    tagwright::platform::prepareProcess();                               \
    QApplication app(argc, argv);                                        \
    tagwright::platform::prepareApplication(app);                        \
    TestClass tc;                                                        \
    QTEST_SET_MAIN_SOURCE_PATH                                           \
    return QTest::qExec(&tc, argc, argv);                                \
  }
