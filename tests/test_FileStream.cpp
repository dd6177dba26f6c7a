// The file stream's read-ahead: a file is read on a thread of its own, ahead of the caller
// and within a fixed ring; its bytes, its errors and its end reach the caller in the file's
// order; a stream destroyed part way stops its reader at once. Pipes read as they come.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileStream.h"
#include "platform/SysUtils.h"
#include "support/TestSupport.h"

namespace {

using testing_support::RandomBytes;
using testing_support::ReadGate;
using testing_support::TempDir;

constexpr long long kMiB = 1 << 20;

// Every system read the streams make, through the seam; a read from hold_from on waits
// until released.
struct SeamLog {
  std::mutex mutex;
  std::condition_variable changed;
  long calls = 0;
  long in_flight = 0;
  long held = 0;
  long long bytes = 0;
  long long hold_from = -1;
  bool released = false;
};
SeamLog* g_log = nullptr;
bool g_through_gate = false;  // reads go through the ReadGate (failed as it says)

long LoggedRead(int fd, void* buffer, unsigned long count) {
  {
    std::unique_lock<std::mutex> lock(g_log->mutex);
    ++g_log->calls;
    ++g_log->in_flight;
    if (g_log->hold_from >= 0 && ::lseek(fd, 0, SEEK_CUR) >= g_log->hold_from) {
      ++g_log->held;
      g_log->changed.notify_all();
      g_log->changed.wait(lock, [] { return g_log->released; });
    }
  }
  const long n = g_through_gate ? ReadGate::Read(fd, buffer, count) : ::read(fd, buffer, count);
  const int err = errno;
  {
    std::lock_guard<std::mutex> lock(g_log->mutex);
    --g_log->in_flight;
    if (n > 0) g_log->bytes += n;
  }
  g_log->changed.notify_all();
  errno = err;
  return n;
}

class ConcurrencyFileStream : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log = &log_;
    TFileStream::SetReadFunctionForTesting(&LoggedRead);
  }
  void TearDown() override {
    TFileStream::SetReadFunctionForTesting(nullptr);
    g_through_gate = false;
    g_log = nullptr;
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

TEST_F(ConcurrencyFileStream, FileIsReadAheadOfTheCallerWithinAFixedRing) {
  const std::string data = RandomBytes(16 * kMiB, 1);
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

struct FailureCase {
  const char* label;
  long long offset;  // the first byte whose read fails
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

class ConcurrencyFileStreamFailure : public ConcurrencyFileStream,
                                     public ::testing::WithParamInterface<FailureCase> {};

// The reader meets the error ahead of the caller; the caller still gets the bytes before it,
// then the error, and the error again on a later Read.
TEST_P(ConcurrencyFileStreamFailure, BytesBeforeAReadErrorThenTheError) {
  const std::string data = RandomBytes(kMiB, 2);
  const std::string path = dir_.Write("failing.bin", data);
  ReadGate gate;
  g_through_gate = true;
  TFileStream::SetReadFunctionForTesting(&LoggedRead);  // around the gate
  gate.FailFrom(path, GetParam().offset, EIO);
  auto stream = Open(path);
  std::string got;
  char block[1000];  // not a divisor of any buffer size
  try {
    for (;;) {
      const int n = stream->Read(block, sizeof block);
      if (n == 0) break;
      got.append(block, static_cast<size_t>(n));
    }
    ADD_FAILURE() << "read to the end without an error";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), path + ": " + SystemErrorText(EIO));
  }
  // Every whole Read before the error; the Read that meets it raises instead.
  const long long offset = GetParam().offset;
  EXPECT_EQ(got.size(), static_cast<size_t>(offset - offset % sizeof block));
  EXPECT_TRUE(got == data.substr(0, got.size())) << "bytes before the error differ";
  EXPECT_THROW(stream->Read(block, sizeof block), EReadError);
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, ConcurrencyFileStreamFailure,
    ::testing::Values(FailureCase{"FirstByte", 0}, FailureCase{"InTheFirstBuffer", 1000},
                      FailureCase{"At64KiB", 64 * 1024}, FailureCase{"Past64KiB", 64 * 1024 + 1},
                      FailureCase{"PastAFullRing", 600 * 1024}, FailureCase{"LastByte", kMiB - 1}),
    [](const ::testing::TestParamInfo<FailureCase>& p) { return p.param.label; });

// ---- Reads interrupted by a signal

// Reads from the offset on fail with EINTR: interrupts times before each read that then
// succeeds, or every time (-1), as a faulty FUSE file system does. A retry that never gives
// up is ended here, with EIO, so that it fails the test instead of hanging it.
struct InterruptCase {
  const char* label;
  long long from;
  int interrupts;
};
void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.label; }

constexpr long kRetriesTakenForEver = 1000000;

struct InterruptSeam {
  std::mutex mutex;
  InterruptCase rule{};
  int left = 0;  // interrupts still to come before the next read succeeds
  long run = 0;  // EINTRs in a row
  long longest_run = 0;
};
InterruptSeam* g_interrupts = nullptr;

long InterruptedRead(int fd, void* buffer, unsigned long count) {
  {
    std::lock_guard<std::mutex> lock(g_interrupts->mutex);
    InterruptSeam& seam = *g_interrupts;
    if (::lseek(fd, 0, SEEK_CUR) >= seam.rule.from && (seam.rule.interrupts < 0 || seam.left > 0)) {
      if (seam.left > 0) --seam.left;
      seam.longest_run = std::max(seam.longest_run, ++seam.run);
      errno = seam.run >= kRetriesTakenForEver ? EIO : EINTR;
      return -1;
    }
    seam.left = seam.rule.interrupts;
    seam.run = 0;
  }
  return ::read(fd, buffer, count);
}

class ConcurrencyFileStreamInterrupted : public ConcurrencyFileStream,
                                         public ::testing::WithParamInterface<InterruptCase> {};

// A read interrupted now and then is retried and the file read whole; one that is always
// interrupted is retried a bounded number of times, then reported like any read error.
TEST_P(ConcurrencyFileStreamInterrupted, EintrIsRetriedThenReportedAsTheReadsError) {
  const InterruptCase& c = GetParam();
  const std::string data = RandomBytes(kMiB, 3);
  const std::string path = dir_.Write("interrupted.bin", data);
  InterruptSeam seam;
  seam.rule = c;
  seam.left = c.interrupts;
  g_interrupts = &seam;
  TFileStream::SetReadFunctionForTesting(&InterruptedRead);
  std::string got;
  std::string error;
  {
    auto stream = Open(path);
    char block[1024];
    try {
      for (;;) {
        const int n = stream->Read(block, sizeof block);
        if (n == 0) break;
        got.append(block, static_cast<size_t>(n));
      }
    } catch (const EReadError& e) {
      error = e.Message();
    }
  }
  TFileStream::SetReadFunctionForTesting(nullptr);
  g_interrupts = nullptr;
  EXPECT_LT(seam.longest_run, kRetriesTakenForEver) << "EINTR was retried without end";
  EXPECT_TRUE(got == data.substr(0, got.size())) << "bytes out of order";
  if (c.interrupts >= 0) {
    EXPECT_EQ(error, "");
    EXPECT_EQ(got.size(), data.size());
  } else {
    EXPECT_EQ(error, path + ": " + SystemErrorText(EINTR));
    EXPECT_LE(got.size(), static_cast<size_t>(c.from) + 256 * 1024);
  }
}

INSTANTIATE_TEST_SUITE_P(Reads, ConcurrencyFileStreamInterrupted,
                         ::testing::Values(InterruptCase{"OnceBeforeEachRead", 0, 1},
                                           InterruptCase{"FiveTimesBeforeEachRead", 0, 5},
                                           InterruptCase{"AlwaysFromTheStart", 0, -1},
                                           InterruptCase{"AlwaysFromMidFile", 300 * 1024 + 7, -1}),
                         [](const ::testing::TestParamInfo<InterruptCase>& p) {
                           return p.param.label;
                         });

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
  const std::string data = RandomBytes(16 * kMiB, 3);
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
  const std::string data = RandomBytes(300 * 1024, 4);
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

// A pipe may never deliver, so it is read as its writer gives: the caller gets the first part
// while the writer waits for it to be taken, and only the writer's end is the end.
TEST_F(ConcurrencyFileStream, FifoReadsWhatItsWriterGivesToItsEnd) {
  const std::string fifo = dir_.Path() + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  const std::string data = RandomBytes(200 * 1024, 5);
  std::mutex m;
  std::condition_variable cv;
  long long taken = 0;  // what the reader has had, told to the writer
  std::thread writer([&] {
    int fd = ::open(fifo.c_str(), O_WRONLY);
    if (fd < 0) return;
    // In two parts, the second only once the first has been taken, a KiB at a time.
    const size_t half = data.size() / 2;
    (void)!::write(fd, data.data(), half);
    {
      std::unique_lock<std::mutex> lock(m);
      cv.wait(lock, [&] { return taken >= static_cast<long long>(half); });
    }
    for (size_t done = half; done < data.size();) {
      long n = ::write(fd, data.data() + done, data.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::close(fd);
  });
  auto stream = Open(fifo);
  EXPECT_EQ(stream->Size(), 0);
  std::string got;
  char block[1024];
  for (;;) {
    const int n = stream->Read(block, sizeof block);
    if (n == 0) break;
    got.append(block, static_cast<size_t>(n));
    {
      std::lock_guard<std::mutex> lock(m);
      taken = static_cast<long long>(got.size());
    }
    cv.notify_all();
  }
  writer.join();
  EXPECT_TRUE(got == data);
}

}  // namespace

namespace {

// Drops path from the page cache; false when some of it stayed there.
bool DropFromPageCache(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  struct stat st {};
  bool dropped = ::fstat(fd, &st) == 0 && ::fdatasync(fd) == 0 &&
                 ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
  if (dropped && st.st_size > 0) {
    const size_t len = static_cast<size_t>(st.st_size);
    void* map = ::mmap(nullptr, len, PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
      dropped = false;
    } else {
      const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
      std::vector<unsigned char> pages((len + page - 1) / page);
      dropped = ::mincore(map, len, pages.data()) == 0 &&
                std::none_of(pages.begin(), pages.end(), [](unsigned char p) { return p & 1; });
      ::munmap(map, len);
    }
  }
  ::close(fd);
  return dropped;
}

class ConcurrencyFileStreamPageCache : public ::testing::TestWithParam<bool> {};

// A file in memory is read on the caller's thread, as there is nothing to wait for; one that
// is not is read ahead from its first read on. Either way the caller gets the file.
TEST_P(ConcurrencyFileStreamPageCache, OnlyAFileNotInMemoryIsReadAhead) {
  const bool cached = GetParam();
  TempDir dir;
  const std::string data = RandomBytes(4 * kMiB, 6);
  const std::string path = dir.Write("file.bin", data);
  if (!cached && !DropFromPageCache(path)) {
    GTEST_SKIP() << "the page cache kept the file";
  }
  TFileStream stream(path, fmOpenRead | fmShareDenyNone);
  std::string got;
  char block[1024];
  for (;;) {
    const int n = stream.Read(block, sizeof block);
    if (got.empty()) {
      EXPECT_EQ(stream.ReadsAhead(), !cached);
    }
    if (n == 0) break;
    got.append(block, static_cast<size_t>(n));
  }
  EXPECT_TRUE(got == data);
}

INSTANTIATE_TEST_SUITE_P(Files, ConcurrencyFileStreamPageCache, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? std::string("InThePageCache")
                                          : std::string("NotInThePageCache");
                         });

}  // namespace
