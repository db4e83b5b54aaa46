#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/process_setup.h"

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
