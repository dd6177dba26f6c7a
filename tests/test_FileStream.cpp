// The file stream on every system: the bytes of files of every size in order, read ahead of
// the caller on a thread of its own within a fixed ring; a read error wherever it comes and a
// file cut short while read are errors; a stream destroyed part way stops its reader at once.
// The POSIX cases (read errors at any offset, EINTR, a FIFO, the page cache) are in
// test_FileStreamPosix.cpp, the Windows ones (names, long paths, sharing, pipes) in
// windows/test_FileStreamWin32.cpp.
#include <gtest/gtest.h>

#include <algorithm>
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
using testing_support::ReadFailureReason;
using testing_support::ReadToEnd;
using testing_support::SeamLog;
using testing_support::TempDir;

constexpr int kBufferSize = platform::kReadBufferSize;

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

// The system's reads succeed GetParam() times, then fail: every read of a file with a seam is
// the reader's, a buffer at a time.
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

TEST_F(ConcurrencyFileStream, FileIsReadAheadOfTheCallerWithinAFixedRing) {
  const std::string data = PatternString(16 * kMiB, 1);
  const std::string path = dir_.Write("ahead.bin", data);
  auto stream = Open(path);
  char block[1024];
  ASSERT_EQ(stream->Read(block, sizeof block), 1024);
  EXPECT_TRUE(WaitFor([](const SeamLog& l) { return l.calls >= 2; }))
      << "nothing more is read while the caller works on its first KiB";

  // However slowly the caller goes, the reader stays within a few MiB of it.
  long long got = 1024, furthest_ahead = 0;
  bool same = std::memcmp(block, data.data(), 1024) == 0;
  for (;;) {
    const int n = stream->Read(block, sizeof block);
    furthest_ahead = std::max(furthest_ahead, SystemBytes() - got);
    if (n == 0) break;
    same = same && std::memcmp(block, data.data() + got, static_cast<size_t>(n)) == 0;
    got += n;
  }
  EXPECT_EQ(got, static_cast<long long>(data.size()));
  EXPECT_TRUE(same) << "bytes out of order";
  EXPECT_LE(furthest_ahead, 4 * kMiB);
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

// Destroyed while its reader waits in a read of the disk (held here), the stream waits for
// that one read and no more: it does not go on to the end of the file, and when it is gone,
// no read of it is under way.
TEST_P(ConcurrencyFileStreamStop, DestroyedPartWayJoinsItsReaderAfterOneRead) {
  const std::string data = PatternString(16 * kMiB, 3);
  const std::string path = dir_.Write("stopped.bin", data);
  const long long read_first = GetParam().read_first;
  {
    std::lock_guard<std::mutex> lock(log_.mutex);
    log_.hold_from = read_first;  // what the caller reads is never held
  }
  auto stream = Open(path);
  std::vector<char> block(static_cast<size_t>(read_first) + 1);
  if (read_first > 0) {
    ASSERT_EQ(stream->Read(block.data(), static_cast<int>(read_first)), read_first);
    EXPECT_TRUE(std::memcmp(block.data(), data.data(), static_cast<size_t>(read_first)) == 0);
  }
  ASSERT_TRUE(WaitFor([](const SeamLog& l) { return l.held > 0; }))
      << "the reader never read on from where the caller is";

  std::mutex m;
  std::condition_variable cv;
  bool destroying = false;
  long in_flight_after = -1;
  long long bytes_after = -1;
  std::thread destroyer([&] {
    {
      std::lock_guard<std::mutex> lock(m);
      destroying = true;
    }
    cv.notify_all();
    stream.reset();
    std::lock_guard<std::mutex> lock(log_.mutex);
    in_flight_after = log_.in_flight;
    bytes_after = log_.bytes;
  });
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return destroying; });
  }
  {
    std::lock_guard<std::mutex> lock(log_.mutex);
    log_.released = true;
  }
  log_.changed.notify_all();
  destroyer.join();
  EXPECT_EQ(in_flight_after, 0) << "a read still under way after the stream was destroyed";
  EXPECT_LT(bytes_after, static_cast<long long>(data.size())) << "read to the end first";
}

INSTANTIATE_TEST_SUITE_P(ReadFirst, ConcurrencyFileStreamStop,
                         ::testing::Values(StopCase{"OneByte", 1}, StopCase{"OneKiB", 1024},
                                           StopCase{"OneMiB", kMiB}),
                         [](const ::testing::TestParamInfo<StopCase>& p) { return p.param.label; });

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
