// The file stream on every system: the bytes of files of every size in order, the system asked
// for the file ahead of the caller within a bound; a read error wherever it comes (for good)
// and a file cut short while read are errors; a stream destroyed part way stops its prefetch
// at once; a system that cannot prefetch leaves the file to the caller's reads.
// The POSIX cases (read errors at any offset, EINTR, a FIFO, the page cache) are in
// test_FileStreamPosix.cpp, the Windows ones (names, long paths, sharing, pipes) in
// windows/test_FileStreamWin32.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/FileStream.h"
#include "platform/ReadAhead.h"
#include "platform/SysUtils.h"
#include "tests/support/FileStreamReadLog.h"
#include "tests/support/FileTestSupport.h"

namespace {

using testing_support::ConcurrencyFileStream;
using testing_support::FailingReads;
using testing_support::FsPath;
using testing_support::kMiB;
using testing_support::PatternBytes;
using testing_support::PatternString;
using testing_support::PrefetchLog;
using testing_support::ReadFailureReason;
using testing_support::ReadToEnd;
using testing_support::SeamLog;
using testing_support::TempDir;

constexpr int kBufferSize = platform::kReadBufferSize;
constexpr long long kAhead = platform::kPrefetchAhead;

// A file of size bytes read count bytes at a time. reads_ahead: whether Windows reads it ahead
// on a thread of its own (any file larger than a buffer); Linux reads ahead only what is not
// in the page cache (test_FileStreamPosix.cpp).
struct ReadCase {
  const char* name;
  std::size_t size;
  int count;
  bool reads_ahead;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class FileStreamReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(FileStreamReadTest, GivesTheFilesBytesInOrder) {
  const ReadCase& c = GetParam();
  TempDir folder;
  const auto bytes = PatternBytes(c.size, static_cast<unsigned>(c.size));
  const std::string path = folder.Write("file.bin", bytes);

  TFileStream stream(path, fmOpenRead | fmShareDenyNone);
  EXPECT_EQ(stream.Size(), static_cast<std::int64_t>(c.size));
  EXPECT_TRUE(ReadToEnd(stream, c.count) == bytes);
#ifdef _WIN32
  EXPECT_EQ(stream.ReadsAhead(), c.reads_ahead);
#endif
  unsigned char more = 0;
  EXPECT_EQ(stream.Read(&more, 1), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FileStreamReadTest,
    ::testing::Values(ReadCase{"Empty", 0, 1024, false}, ReadCase{"OneByte", 1, 1024, false},
                      ReadCase{"UnderOneKiB", 1023, 1024, false},
                      ReadCase{"OneBufferByBytes", kBufferSize, 1, false},
                      ReadCase{"OneBufferAndOneByte", kBufferSize + 1, 1024, true},
                      ReadCase{"RingTwiceAndSome", 16 * kBufferSize + 5, 1024, true},
                      ReadCase{"ReadsLongerThanABuffer", 3 * (1 << 20) + 7, 100000, true}),
    [](const ::testing::TestParamInfo<ReadCase>& row) { return std::string(row.param.name); });

// The system's reads succeed GetParam() times, then fail: every read is a buffer.
class FileStreamReadErrorTest : public ::testing::TestWithParam<int> {};

TEST_P(FileStreamReadErrorTest, IsAnErrorWhereverItHappens) {
  TempDir folder;
  const std::string path = folder.Write("bad.bin", PatternBytes(20 * kBufferSize, 3));
  FailingReads failing(GetParam());
  TFileStream stream(path, fmOpenRead | fmShareDenyNone);
  std::int64_t delivered = 0;
  try {
    unsigned char part[1024];
    while (const int n = stream.Read(part, sizeof part)) delivered += n;
    FAIL() << "read to the end";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), path + ": " + ReadFailureReason());
  }
  EXPECT_EQ(delivered, std::int64_t{GetParam()} * kBufferSize);
}

INSTANTIATE_TEST_SUITE_P(ReadsBefore, FileStreamReadErrorTest, ::testing::Values(0, 1, 9));

TEST(FileStreamShrink, AFileCutWhileReadIsAnError) {
  TempDir folder;
  const std::string path = folder.Write("cut.bin", PatternBytes(40 * kBufferSize, 4));
  TFileStream stream(path, fmOpenRead | fmShareDenyNone);
  unsigned char part[1024];
  ASSERT_EQ(stream.Read(part, sizeof part), 1024);

  std::error_code error;
  std::filesystem::resize_file(FsPath(path), 5 * kBufferSize, error);
  ASSERT_FALSE(error) << error.message();

  try {
    while (stream.Read(part, sizeof part) > 0) {
    }
    FAIL() << "read to the end";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), path + ": " + Utf8ToAnsi("读取期间文件变短了，摘要不是这个文件的。"));
  }
}

// While the caller works on its first KiB, the system is asked for the file far ahead of it;
// however slowly the caller goes, what is asked stays within a bound ahead of it.
TEST_F(ConcurrencyFileStream, FileIsAskedForAheadOfTheCallerWithinABound) {
  const std::string data = PatternString(2 * kAhead, 1);
  const std::string path = dir_.Write("ahead.bin", data);
  auto stream = Open(path);
  char block[1024];
  ASSERT_EQ(stream->Read(block, sizeof block), 1024);
  EXPECT_TRUE(WaitForPrefetch([](const PrefetchLog& l) { return l.asked_to >= kAhead; }))
      << "the file was asked for only to " << AskedTo();

  long long got = 1024, furthest_ahead = 0;
  bool same = std::memcmp(block, data.data(), 1024) == 0;
  for (;;) {
    const int n = stream->Read(block, sizeof block);
    furthest_ahead = std::max(furthest_ahead, AskedTo() - got);
    if (n == 0) break;
    same = same && std::memcmp(block, data.data() + got, static_cast<size_t>(n)) == 0;
    got += n;
  }
  EXPECT_EQ(got, static_cast<long long>(data.size()));
  EXPECT_TRUE(same) << "bytes out of order";
  EXPECT_LE(furthest_ahead, kAhead + kBufferSize);
  EXPECT_EQ(stream->Read(block, sizeof block), 0) << "the end stays the end";
}

// How far the caller got before the stream is destroyed.
struct StopCase {
  const char* label;
  long long read_first;
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.label; }

class ConcurrencyFileStreamStop : public ConcurrencyFileStream,
                                  public ::testing::WithParamInterface<StopCase> {};

// Destroyed while its prefetch waits on the system (held here), the stream waits for that one
// request and no more: when it is gone, no request of it is under way, and it has not asked
// for the file to its end.
TEST_P(ConcurrencyFileStreamStop, DestroyedPartWayJoinsItsPrefetchAfterOneRequest) {
  const std::string data = PatternString(2 * kAhead, 3);
  const std::string path = dir_.Write("stopped.bin", data);
  const long long read_first = GetParam().read_first;
  {
    std::lock_guard<std::mutex> lock(prefetches_.mutex);
    prefetches_.hold_from = read_first;  // past the first request, at the caller
  }
  auto stream = Open(path);
  std::vector<char> block(static_cast<size_t>(read_first) + 1);
  ASSERT_EQ(stream->Read(block.data(), static_cast<int>(read_first)), read_first);
  EXPECT_TRUE(std::memcmp(block.data(), data.data(), static_cast<size_t>(read_first)) == 0);
  ASSERT_TRUE(WaitForPrefetch([](const PrefetchLog& l) { return l.held > 0; }))
      << "the system was never asked for the file past the caller";

  std::mutex m;
  std::condition_variable cv;
  bool destroying = false;
  long in_flight_after = -1;
  long long asked_after = -1;
  std::thread destroyer([&] {
    {
      std::lock_guard<std::mutex> lock(m);
      destroying = true;
    }
    cv.notify_all();
    stream.reset();
    std::lock_guard<std::mutex> lock(prefetches_.mutex);
    in_flight_after = prefetches_.in_flight;
    asked_after = prefetches_.asked_to;
  });
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return destroying; });
  }
  {
    std::lock_guard<std::mutex> lock(prefetches_.mutex);
    prefetches_.released = true;
  }
  prefetches_.changed.notify_all();
  destroyer.join();
  EXPECT_EQ(in_flight_after, 0) << "a request still under way after the stream was destroyed";
  EXPECT_LT(asked_after, static_cast<long long>(data.size())) << "asked to the end first";
}

INSTANTIATE_TEST_SUITE_P(ReadFirst, ConcurrencyFileStreamStop,
                         ::testing::Values(StopCase{"OneByte", 1}, StopCase{"OneKiB", 1024},
                                           StopCase{"OneMiB", kMiB}),
                         [](const ::testing::TestParamInfo<StopCase>& p) { return p.param.label; });

bool RefusedPrefetch(TFileStream::SystemHandle, std::int64_t, std::int64_t) { return false; }

// A system that cannot be asked ahead (or a file system that will not be) is asked once; the
// caller then reads the file alone, whole and in order.
TEST_F(ConcurrencyFileStream, PrefetchRefusedLeavesTheFileToTheCallersReads) {
  prefetches_.prefetch = &RefusedPrefetch;
  const auto bytes = PatternBytes(4 * kMiB + 5, 8);
  const std::string path = dir_.Write("refused.bin", bytes);
  {
    auto stream = Open(path);
    EXPECT_TRUE(ReadToEnd(*stream, 1024) == bytes);
  }
  std::lock_guard<std::mutex> lock(prefetches_.mutex);
  EXPECT_EQ(prefetches_.calls, 1) << "asked again after the system said no";
}

// The system's reads fail once, at the read given, and then succeed again, as a disk's
// passing fault may.
std::atomic<int> g_reads_before_the_fault{0};

TFileStream::ReadResult PassingFaultRead(TFileStream::SystemHandle file, void* buffer,
                                         unsigned long count) {
  if (g_reads_before_the_fault.fetch_sub(1) == 0) return {-1, testing_support::kReadFailure};
  return TFileStream::SystemRead(file, buffer, count);
}

class FileStreamPassingFaultTest : public ::testing::TestWithParam<int> {};

// Bytes after a failed read are no part of the file's digest: every later Read fails too.
TEST_P(FileStreamPassingFaultTest, AFailedReadFailsForGood) {
  TempDir folder;
  const std::string path = folder.Write("fault.bin", PatternBytes(20 * kBufferSize, 5));
  g_reads_before_the_fault = GetParam();
  testing_support::ScopedReadFunction seam(&PassingFaultRead);
  TFileStream stream(path, fmOpenRead | fmShareDenyNone);
  unsigned char part[1024];
  std::int64_t delivered = 0;
  try {
    while (const int n = stream.Read(part, sizeof part)) delivered += n;
    FAIL() << "read to the end";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), path + ": " + ReadFailureReason());
  }
  EXPECT_EQ(delivered, std::int64_t{GetParam()} * kBufferSize);
  for (int again = 0; again < 3; again++) {
    try {
      const int n = stream.Read(part, sizeof part);
      ADD_FAILURE() << "a Read after the failure gave " << n << " bytes";
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), path + ": " + ReadFailureReason());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ReadsBefore, FileStreamPassingFaultTest, ::testing::Values(0, 1, 9));

// Two hundred digests at once each have a stream, and a reader, of their own.
TEST_F(ConcurrencyFileStream, TwoHundredStreamsAtOnceEachReadTheirFileInOrder) {
  constexpr int kStreams = 200;
  const std::string data = PatternString(300 * 1024, 4);
  std::vector<std::unique_ptr<TFileStream>> streams;
  for (int i = 0; i < kStreams; i++) {
    streams.push_back(Open(dir_.Write("f" + std::to_string(i) + ".bin", data)));
  }
  std::vector<std::string> got(kStreams);
  char block[1024];
  for (bool any = true; any;) {
    any = false;
    for (int i = 0; i < kStreams; i++) {
      const int n = streams[static_cast<size_t>(i)]->Read(block, sizeof block);
      got[static_cast<size_t>(i)].append(block, static_cast<size_t>(n));
      any = any || n > 0;
    }
  }
  for (int i = 0; i < kStreams; i++) {
    EXPECT_TRUE(got[static_cast<size_t>(i)] == data) << "stream " << i;
  }
}

}  // namespace
