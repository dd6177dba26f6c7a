// Carried work goes through a queue of the layer's own rather than one backend event each: a
// burst of writes costs one wake-up of the message loop, and the hand-over is a std::mutex
// that the thread sanitizer can see.
#include "platform/UiThread.h"

#include <atomic>
#include <deque>
#include <mutex>

#include "platform/Backend.h"
#include "platform/SafeCall.h"

namespace platform {
namespace {
std::mutex g_mutex;
std::deque<std::function<void()>> g_queue;  // guarded by g_mutex
bool g_wake_posted = false;                 // guarded by g_mutex
// Written under g_mutex; read without it where a stale answer only drops work a little later.
std::atomic<bool> g_open{true};
}  // namespace

bool UiIsOpen() { return g_open.load(std::memory_order_acquire); }

void QueueOnUiThread(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_open.load(std::memory_order_relaxed)) return;
  g_queue.push_back(std::move(fn));
  if (!g_wake_posted) g_wake_posted = WakeUiThread();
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
      if (g_queue.empty() || !g_open.load(std::memory_order_relaxed)) return;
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
    g_open.store(false, std::memory_order_release);
    dropped.swap(g_queue);
  }
}

}  // namespace platform
