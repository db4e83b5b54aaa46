#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>

namespace tagwright::testing {

// Runs the event loop until done() holds or timeoutMs have passed; true when done() held.
// For waits on the web engine: it does its browser-side work on this thread, one posted task
// after another, and QTest::qWaitFor sleeps between its passes over the events, so every task
// waited out a sleep and a local page took seconds to load instead of a tenth of one. This
// loop wakes as soon as anything arrives and looks at done() every few milliseconds.
template <typename Done>
bool waitUntil(Done done, int timeoutMs) {
  if (done()) return true;
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
  poll.start();
  limit.start(timeoutMs);
  loop.exec();
  return done();
}

}  // namespace tagwright::testing
