#include "platform/Thread.h"

#include <system_error>
#include <thread>

#include "platform/SysUtils.h"
#include "platform/UiThread.h"

namespace {
std::atomic<int> g_live{0};
}

TThread::AfterConstruction::~AfterConstruction() noexcept(false) {
  TThread* thread = thread_;
  if (!thread) return;
  thread_ = nullptr;
  try {
    thread->Start();
  } catch (...) {
    if (thread->FreeOnTerminate()) delete thread;  // nobody else holds it
    if (std::uncaught_exceptions() == 0) throw;
  }
}

TThread::TThread(bool CreateSuspended, const AfterConstruction& after)
    : after_(CreateSuspended ? nullptr : &after) {
  g_live.fetch_add(1, std::memory_order_acq_rel);
  if (!CreateSuspended) after.thread_ = this;
}

TThread::~TThread() {
  // A worker that has just said it finished may still be leaving the lock.
  { std::lock_guard<std::mutex> lock(mutex_); }
  // Construction failed before the thread could start: it must not start now.
  if (after_ && after_->thread_ == this) after_->thread_ = nullptr;
  if (!started_ && counted_) g_live.fetch_sub(1, std::memory_order_acq_rel);
}

int TThread::LiveCount() { return g_live.load(std::memory_order_acquire); }

void TThread::Start() {
  if (started_.exchange(true)) throw EThread(Utf8ToAnsi("线程已在运行或已结束，不能再次启动。"));
  after_ = nullptr;
  try {
    std::thread(&TThread::ThreadProc, this).detach();
  } catch (const std::system_error& e) {
    started_ = false;
    throw EThread(Utf8ToAnsi("无法启动线程：") + e.what());
  }
}

void TThread::WaitFor() {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return finished_.load(); });
}

void TThread::Queue(std::function<void()> fn) { platform::QueueOnUiThread(std::move(fn)); }

void TThread::ThreadProc(TThread* self) {
  try {
    self->Execute();
  } catch (...) {
    self->fatal_ = std::current_exception();
  }
  if (self->free_on_terminate_) {
    self->counted_ = false;
    delete self;
  } else {
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->finished_ = true;
    self->done_.notify_all();
  }
  // Last: once this reaches zero nothing of this thread touches shared objects again.
  g_live.fetch_sub(1, std::memory_order_acq_rel);
}
