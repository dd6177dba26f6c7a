// The read-ahead tests' fixture, shared by the cases every system runs (tests/test_FileStream.cpp)
// and the POSIX ones (tests/test_FileStreamPosix.cpp): every system read the streams make is
// logged through the read seam, and a read from a chosen offset on can be held.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/FileStream.h"
#include "tests/support/FileTestSupport.h"

namespace testing_support {

constexpr long long kMiB = 1 << 20;

// Every system read the streams make, through the seam; a read from hold_from on waits
// until released. Offsets are counted from the bytes read: the tests that hold read one file.
struct SeamLog {
  std::mutex mutex;
  std::condition_variable changed;
  long calls = 0;
  long in_flight = 0;
  long held = 0;
  long long bytes = 0;
  long long hold_from = -1;
  bool released = false;
  // The read the log goes on to.
  TFileStream::ReadFunction read = &TFileStream::SystemRead;
};

inline SeamLog*& LogOfReads() {
  static SeamLog* log = nullptr;
  return log;
}

inline TFileStream::ReadResult LoggedRead(TFileStream::SystemHandle file, void* buffer,
                                          unsigned long count) {
  SeamLog& log = *LogOfReads();
  {
    std::unique_lock<std::mutex> lock(log.mutex);
    ++log.calls;
    ++log.in_flight;
    if (log.hold_from >= 0 && log.bytes >= log.hold_from) {
      ++log.held;
      log.changed.notify_all();
      log.changed.wait(lock, [&log] { return log.released; });
    }
  }
  const TFileStream::ReadResult read = log.read(file, buffer, count);
  {
    std::lock_guard<std::mutex> lock(log.mutex);
    --log.in_flight;
    if (read.bytes > 0) log.bytes += read.bytes;
  }
  log.changed.notify_all();
  return read;
}

class ConcurrencyFileStream : public ::testing::Test {
 protected:
  void SetUp() override {
    LogOfReads() = &log_;
    TFileStream::SetReadFunctionForTesting(&LoggedRead);
  }
  void TearDown() override {
    TFileStream::SetReadFunctionForTesting(nullptr);
    LogOfReads() = nullptr;
  }

  // Waits until done holds of the log. False means it never came: the waiting is generous,
  // a fault and not a slow machine.
  bool WaitFor(const std::function<bool(const SeamLog&)>& done) {
    std::unique_lock<std::mutex> lock(log_.mutex);
    return log_.changed.wait_for(lock, std::chrono::seconds(60), [&] { return done(log_); });
  }
  long long SystemBytes() {
    std::lock_guard<std::mutex> lock(log_.mutex);
    return log_.bytes;
  }

  static std::unique_ptr<TFileStream> Open(const std::string& path) {
    return std::make_unique<TFileStream>(path, fmOpenRead | fmShareDenyNone);
  }

  SeamLog log_;
  TempDir dir_;
};

}  // namespace testing_support
