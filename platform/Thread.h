// Worker threads in the TThread model: created on the UI thread, running Execute on their
// own thread, destroying themselves when done if FreeOnTerminate is set.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>

#include "platform/SysUtils.h"

class TThread {
  class StartToken;

 public:
  // Bound to a default argument of the derived constructor, it lives until the end of the
  // expression that creates the thread, so the thread starts only once the whole object,
  // derived part included, is constructed.
  class AfterConstruction {
   public:
    AfterConstruction() = default;
    // Starts the thread. When the system cannot start one, a FreeOnTerminate thread is
    // destroyed and EThread is thrown from the creating expression.
    ~AfterConstruction() noexcept(false);
    AfterConstruction(const AfterConstruction&) = delete;
    AfterConstruction& operator=(const AfterConstruction&) = delete;

   private:
    friend class TThread;
    mutable TThread* thread_ = nullptr;
  };

  // A thread created with CreateSuspended false starts once its construction is complete;
  // one created suspended starts with Start().
  TThread(bool CreateSuspended, const AfterConstruction& after);
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Starts a suspended thread. Throws EThread if it has already started or the system
  // cannot start a thread.
  void Start();
  // Asks Execute to stop: sets Terminated, which Execute may poll.
  void Terminate() { terminated_ = true; }
  // Waits until Execute has returned. REQUIRES: FreeOnTerminate is false.
  void WaitFor();

  bool FreeOnTerminate() const { return free_on_terminate_; }
  void SetFreeOnTerminate(bool value) { free_on_terminate_ = value; }
  bool Finished() const { return finished_; }
  // The exception that ended Execute, or null. Owned by the thread.
  std::exception_ptr FatalException() const { return fatal_; }

  // Threads created and not yet ended (or destroyed): the application exits without
  // destroying its windows while any remains.
  static int LiveCount();

  // Runs fn on the UI thread from the message loop, after everything this thread carried
  // there before; never inside the call, even on the UI thread. Does not wait. Dropped once
  // the UI has shut down. (platform::QueueOnUiThread under the class library's name.)
  static void Queue(std::function<void()> fn);

 protected:
  virtual void Execute() = 0;
  bool Terminated() const { return terminated_; }

 private:
  static void ThreadProc(TThread* self);

  const AfterConstruction* after_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> started_{false};
  std::atomic<bool> finished_{false};
  bool free_on_terminate_ = false;
  bool counted_ = true;
  std::exception_ptr fatal_;
  std::mutex mutex_;
  std::condition_variable done_;
};
