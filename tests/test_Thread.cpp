// The worker thread model the jobs rest on: when a thread starts, what it keeps, when it goes
// away, and the road from it to the UI thread.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QLineEdit>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Thread.h"
#include "platform/UiThread.h"
#include "tests/support/TestSupport.h"
#include "ui/frmMain.h"

namespace {

using testing_support::WaitForAllJobs;
using testing_support::WaitUntil;

// A gate a worker waits at until the test opens it.
class Latch {
 public:
  void Open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    cv_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
};

// The ids of this process's threads as the system lists them. A thread is listed from the
// moment it is created, whether or not it has run yet, so a thread started too early is seen
// at once, not only if it happens to be scheduled in time.
std::set<std::string> ThreadIds() {
  std::set<std::string> ids;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') ids.insert(entry->d_name);
    }
    closedir(dir);
  }
  return ids;
}

// Whether the thread of this process with id tid sleeps, as the system reports it (state S).
bool IsAsleep(const std::string& tid) {
  std::ifstream stat("/proc/self/task/" + tid + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t end_of_name = line.rfind(") ");
  return end_of_name != std::string::npos && line.compare(end_of_name + 2, 1, "S") == 0;
}

// Threads created since before was taken and still there.
std::size_t ThreadsAddedSince(const std::set<std::string>& before) {
  std::size_t added = 0;
  for (const std::string& id : ThreadIds()) added += before.count(id) == 0 ? 1 : 0;
  return added;
}

// Runs a function as Execute.
class FnThread : public TThread {
 public:
  FnThread(bool CreateSuspended, std::function<void()> fn,
           const AfterConstruction& after = AfterConstruction())
      : TThread(CreateSuspended, after), fn_(std::move(fn)) {}

 protected:
  void Execute() override { fn_(); }

 private:
  std::function<void()> fn_;
};

class ConcurrencyThread : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(TThread::LiveCount(), 0) << "a thread of an earlier test lives";
  }
  void TearDown() override {
    EXPECT_TRUE(WaitForAllJobs()) << "threads still alive at the end of the test";
  }
};

// ---- FreeOnTerminate

class SelfDeleting : public TThread {
 public:
  SelfDeleting(bool throws, std::atomic<int>* destroyed,
               const AfterConstruction& after = AfterConstruction())
      : TThread(false, after), throws_(throws), destroyed_(destroyed) {
    SetFreeOnTerminate(true);
  }
  ~SelfDeleting() override { destroyed_->fetch_add(1); }

 protected:
  void Execute() override {
    if (throws_) throw EReadError("failed on purpose");
  }

 private:
  bool throws_;
  std::atomic<int>* destroyed_;
};

class ConcurrencyThreadFreeOnTerminate : public ConcurrencyThread,
                                         public ::testing::WithParamInterface<bool> {};

TEST_P(ConcurrencyThreadFreeOnTerminate, DestroysItselfOnceWhenExecuteReturns) {
  std::atomic<int> destroyed{0};
  new SelfDeleting(GetParam(), &destroyed);
  ASSERT_TRUE(WaitUntil([&] { return destroyed.load() > 0 && TThread::LiveCount() == 0; }));
  EXPECT_EQ(destroyed.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(EndOfExecute, ConcurrencyThreadFreeOnTerminate,
                         ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param_info) {
                           return param_info.param ? std::string("Throwing")
                                                   : std::string("Returning");
                         });

// ---- FatalException

struct FatalCase {
  const char* name;
  std::function<void()> execute;
  std::function<void(std::exception_ptr)> check;
};
void PrintTo(const FatalCase& c, std::ostream* os) { *os << c.name; }

class ConcurrencyThreadFatal : public ConcurrencyThread,
                               public ::testing::WithParamInterface<FatalCase> {};

TEST_P(ConcurrencyThreadFatal, TheExceptionThatEndsExecuteIsKept) {
  FnThread thread(false, GetParam().execute);
  thread.WaitFor();
  EXPECT_TRUE(thread.Finished());
  GetParam().check(thread.FatalException());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ConcurrencyThreadFatal,
    ::testing::Values(FatalCase{"None", [] {}, [](std::exception_ptr e) { EXPECT_FALSE(e); }},
                      FatalCase{"ProgramException",
                                [] { throw EReadError("/data/x: Input/output error"); },
                                [](std::exception_ptr e) {
                                  ASSERT_TRUE(e);
                                  try {
                                    std::rethrow_exception(e);
                                  } catch (const EReadError& err) {
                                    EXPECT_EQ(err.Message(), "/data/x: Input/output error");
                                  } catch (...) {
                                    ADD_FAILURE() << "not the EReadError thrown";
                                  }
                                }},
                      FatalCase{"StandardException", [] { throw std::runtime_error("standard"); },
                                [](std::exception_ptr e) {
                                  ASSERT_TRUE(e);
                                  try {
                                    std::rethrow_exception(e);
                                  } catch (const std::runtime_error& err) {
                                    EXPECT_STREQ(err.what(), "standard");
                                  } catch (...) {
                                    ADD_FAILURE() << "not the runtime_error thrown";
                                  }
                                }},
                      FatalCase{"NotAnException", [] { throw 42; },
                                [](std::exception_ptr e) {
                                  ASSERT_TRUE(e);
                                  try {
                                    std::rethrow_exception(e);
                                  } catch (int v) {
                                    EXPECT_EQ(v, 42);
                                  } catch (...) {
                                    ADD_FAILURE() << "not the int thrown";
                                  }
                                }}),
    [](const ::testing::TestParamInfo<FatalCase>& param_info) {
      return std::string(param_info.param.name);
    });

// ---- Starting

// A thread started when it should not be is either still listed or has already run.
TEST_F(ConcurrencyThread, SuspendedThreadRunsOnlyAfterStart) {
  const std::set<std::string> before = ThreadIds();
  ASSERT_FALSE(before.empty()) << "the system lists no threads of this process";
  std::atomic<bool> ran{false};
  FnThread thread(true, [&] { ran = true; });
  EXPECT_EQ(ThreadsAddedSince(before), 0u) << "a suspended thread was started";
  EXPECT_FALSE(ran.load());
  EXPECT_FALSE(thread.Finished());
  EXPECT_TRUE(WaitUntil([] { return TThread::LiveCount() == 1; }))
      << "a created thread counts until it is destroyed";

  thread.Start();
  thread.WaitFor();
  EXPECT_TRUE(ran.load());
  EXPECT_THROW(thread.Start(), EThread);
}

TEST_F(ConcurrencyThread, SuspendedThreadDestroyedUnstartedNeverRunsAndIsNotCounted) {
  const std::set<std::string> before = ThreadIds();
  ASSERT_FALSE(before.empty()) << "the system lists no threads of this process";
  std::atomic<bool> ran{false};
  auto* thread = new FnThread(true, [&] { ran = true; });
  // At once: the creating expression's stack is still as it left it, so a thread that kept a
  // pointer into it (to its start token) is caught reading it by the address sanitizer.
  delete thread;
  EXPECT_EQ(TThread::LiveCount(), 0);
  EXPECT_EQ(ThreadsAddedSince(before), 0u) << "a suspended thread was started";
  EXPECT_FALSE(ran.load());
}

// Its Execute reads what only the derived constructor's body sets. A worker started too early
// (from TThread's constructor) is, when that body begins, either listed among the process's
// threads or gone after running Execute on members not yet set.
class ReadsDerivedMember : public TThread {
 public:
  explicit ReadsDerivedMember(const std::set<std::string>& threads_before,
                              const AfterConstruction& after = AfterConstruction())
      : TThread(false, after) {
    threads_started_early = ThreadsAddedSince(threads_before);
    values_.assign(1000, 7);
    label_ = "constructed";
  }
  std::size_t threads_started_early = 0;
  std::string seen_label;
  std::size_t seen_count = 0;

 protected:
  void Execute() override {
    seen_label = label_;
    seen_count = values_.size();
  }

 private:
  std::vector<int> values_;
  std::string label_;
};

TEST_F(ConcurrencyThread, StartsOnlyOnceTheDerivedConstructorHasEnded) {
  const std::set<std::string> before = ThreadIds();
  ASSERT_FALSE(before.empty()) << "the system lists no threads of this process";
  ReadsDerivedMember thread(before);
  EXPECT_EQ(thread.threads_started_early, 0u) << "started before the derived constructor ran";
  thread.WaitFor();
  EXPECT_EQ(thread.seen_label, "constructed");
  EXPECT_EQ(thread.seen_count, 1000u);
}

class ThrowsInConstructor : public TThread {
 public:
  explicit ThrowsInConstructor(std::atomic<bool>* ran,
                               const AfterConstruction& after = AfterConstruction())
      : TThread(false, after), ran_(ran) {
    throw EResourceError("construction failed");
  }

 protected:
  void Execute() override { ran_->store(true); }

 private:
  std::atomic<bool>* ran_;
};

TEST_F(ConcurrencyThread, ThreadWhoseConstructionFailsNeverStarts) {
  const std::set<std::string> before = ThreadIds();
  ASSERT_FALSE(before.empty()) << "the system lists no threads of this process";
  std::atomic<bool> ran{false};
  EXPECT_THROW(new ThrowsInConstructor(&ran), EResourceError);
  EXPECT_EQ(TThread::LiveCount(), 0);
  EXPECT_EQ(ThreadsAddedSince(before), 0u) << "a thread whose construction failed was started";
  EXPECT_FALSE(ran.load());
}

// ---- WaitFor and LiveCount

TEST_F(ConcurrencyThread, WaitForReturnsOnlyAfterExecuteHasReturned) {
  Latch latch;
  std::atomic<int> result{0};
  FnThread thread(false, [&] {
    latch.Wait();
    result = 7;
  });
  EXPECT_EQ(TThread::LiveCount(), 1);
  // The gate opens only once this thread sleeps inside WaitFor, so WaitFor is seen to wait
  // rather than find Execute already returned.
  const std::string waiter = std::to_string(syscall(SYS_gettid));
  std::atomic<bool> waiting{false};
  std::atomic<bool> seen_asleep{false};
  std::thread opener([&] {
    while (!waiting.load()) std::this_thread::yield();
    // A guard against a WaitFor that never sleeps (it would spin): the gate opens anyway.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(seen_asleep = IsAsleep(waiter)) && std::chrono::steady_clock::now() < guard) {
      std::this_thread::yield();
    }
    latch.Open();
  });
  waiting = true;
  thread.WaitFor();
  EXPECT_TRUE(seen_asleep.load()) << "WaitFor returned or spun without sleeping";
  EXPECT_EQ(result.load(), 7);
  EXPECT_TRUE(thread.Finished());
  thread.WaitFor();  // a second wait returns at once
  opener.join();
}

TEST_F(ConcurrencyThread, LiveCountFollowsThreadsUntilTheyEnd) {
  std::vector<std::unique_ptr<Latch>> latches;
  std::vector<std::unique_ptr<FnThread>> threads;
  for (int i = 0; i < 5; ++i) {
    latches.push_back(std::make_unique<Latch>());
    Latch* latch = latches.back().get();
    threads.push_back(std::make_unique<FnThread>(false, [latch] { latch->Wait(); }));
  }
  EXPECT_EQ(TThread::LiveCount(), 5);
  for (int i = 0; i < 5; ++i) {
    latches[static_cast<size_t>(i)]->Open();
    threads[static_cast<size_t>(i)]->WaitFor();
    EXPECT_TRUE(WaitUntil([&] { return TThread::LiveCount() == 4 - i; }));
  }
  threads.clear();
  EXPECT_EQ(TThread::LiveCount(), 0);
}

// ---- The road to the UI thread

class ConcurrencyThreadQueue : public ConcurrencyThread {
 protected:
  testing_support::ProgramWindows windows_;
};

// What a queued call saw when it ran.
struct Seen {
  int step;
  bool on_ui_thread;
  int lines;
  std::string box;
  TCursor cursor;
};

TEST_F(ConcurrencyThreadQueue, QueuedCallsRunOnTheUiThreadInOrderWithCarriedWrites) {
  constexpr int kSteps = 300;
  std::vector<Seen> seen;  // UI thread only
  FnThread worker(false, [&seen] {
    for (int i = 0; i < kSteps; ++i) {
      switch (i % 3) {
        case 0:
          FormMain->mmoMD5->Lines()->Add("line " + std::to_string(i));
          break;
        case 1:
          FormMain->edtMD5FileName->SetText("box " + std::to_string(i));
          break;
        default:
          Screen->SetCursor(i % 2 ? crHourGlass : crAppStart);
          break;
      }
      TThread::Queue([&seen, i] {
        seen.push_back({i, platform::IsUiThread(), FormMain->mmoMD5->Lines()->Count(),
                        FormMain->edtMD5FileName->Text(), Screen->Cursor()});
      });
    }
  });
  worker.WaitFor();
  ASSERT_TRUE(WaitUntil([&] { return seen.size() == kSteps; }));

  int lines = 0;
  std::string box;
  TCursor cursor = crDefault;
  for (int i = 0; i < kSteps; ++i) {
    const Seen& s = seen[static_cast<size_t>(i)];
    if (i % 3 == 0) ++lines;
    if (i % 3 == 1) box = "box " + std::to_string(i);
    if (i % 3 == 2) cursor = i % 2 ? crHourGlass : crAppStart;
    ASSERT_EQ(s.step, i) << "queued calls ran out of order";
    EXPECT_TRUE(s.on_ui_thread) << "step " << i;
    EXPECT_EQ(s.lines, lines) << "step " << i;
    EXPECT_EQ(s.box, box) << "step " << i;
    EXPECT_EQ(s.cursor, cursor) << "step " << i;
  }
  std::vector<std::string> expected;
  for (int i = 0; i < kSteps; i += 3) expected.push_back("line " + std::to_string(i));
  EXPECT_EQ(testing_support::ResultLines(), expected);
  Screen->SetCursor(crDefault);
}

TEST_F(ConcurrencyThreadQueue, QueueFromTheUiThreadRunsLaterFromTheLoopInOrder) {
  std::vector<int> order;
  TThread::Queue([&] { order.push_back(1); });
  TThread::Queue([&] { order.push_back(2); });
  EXPECT_TRUE(order.empty()) << "Queue must not run the call at once";
  ASSERT_TRUE(WaitUntil([&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

}  // namespace
