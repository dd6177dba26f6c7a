/*
 * Runs Qt's event loop in short slices (5 ms of events, then 1 ms of sleep) while polling a
 * condition or a clock, so queued signals and UI work go on while a test waits. WaitForAllJobs
 * builds on WaitUntil.
 */
#include "tests/support/Waits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "platform/Thread.h"
#include "platform/UiThread.h"

namespace testing_support {

bool WaitUntil(const std::function<bool()>& cond, int timeout_ms) {
  QElapsedTimer timer;
  timer.start();
  while (!cond()) {
    // The condition is checked once more after the timeout, so one that turned true during the
    // last slice still counts.
    if (timer.elapsed() > timeout_ms) return cond();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  return true;
}

void Pump(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
}

bool WaitForAllJobs(int timeout_ms) {
  bool ended = WaitUntil([] { return TThread::LiveCount() == 0; }, timeout_ms);
  platform::DrainUiQueue();
  return ended;
}

}  // namespace testing_support
