// Carried work goes through a queue of our own rather than one Qt event each: a burst of
// writes costs one wake-up of the message loop, and the hand-over is a std::mutex that the
// thread sanitizer can see.
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <deque>
#include <mutex>

#include "platform/UiThread.h"
#include "platform/qt/QtSafeCall.h"

namespace platform {
namespace {
std::mutex g_mutex;
std::deque<std::function<void()>> g_queue;
bool g_wake_posted = false;
bool g_open = true;
std::atomic<bool> g_open_flag{true};
}  // namespace

bool IsUiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

bool UiIsOpen() { return g_open_flag.load(std::memory_order_acquire); }

void QueueOnUiThread(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_open) return;
  g_queue.push_back(std::move(fn));
  if (!g_wake_posted) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    g_wake_posted = true;
    QMetaObject::invokeMethod(app, [] { DrainUiQueue(); }, Qt::QueuedConnection);
  }
}

void RunOnUiThread(std::function<void()> fn) {
  if (IsUiThread()) {
    if (UiIsOpen()) SafeCall(fn);
    return;
  }
  QueueOnUiThread(std::move(fn));
}

void DrainUiQueue() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_wake_posted = false;
  }
  // One at a time: a carried call that opens a modal box runs a nested loop, which must go on
  // from the next call in line, not after a batch taken out before it.
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      if (g_queue.empty() || !g_open) return;
      fn = std::move(g_queue.front());
      g_queue.pop_front();
    }
    SafeCall(fn);
  }
}

void CloseUi() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_open = false;
    g_open_flag.store(false, std::memory_order_release);
    dropped.swap(g_queue);
  }
}

}  // namespace platform
