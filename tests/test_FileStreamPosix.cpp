// The file stream on POSIX: a read error met ahead of the caller at any offset, reads
// interrupted by signals (EINTR), a FIFO read as its writer gives, and which files are read
// ahead: only those not in the page cache.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileStream.h"
#include "platform/SysUtils.h"
#include "platform/posix/PosixError.h"
#include "tests/support/FileStreamReadLog.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::ConcurrencyFileStream;
using testing_support::kMiB;
using testing_support::PatternString;
using testing_support::ReadGate;
using testing_support::TempDir;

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
  const std::string data = PatternString(kMiB, 2);
  const std::string path = dir_.Write("failing.bin", data);
  ReadGate gate;
  log_.read = &ReadGate::Read;
  TFileStream::SetReadFunctionForTesting(&testing_support::LoggedRead);  // around the gate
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

TFileStream::ReadResult InterruptedRead(TFileStream::SystemHandle file, void* buffer,
                                        unsigned long count) {
  const int fd = static_cast<int>(file);
  {
    std::lock_guard<std::mutex> lock(g_interrupts->mutex);
    InterruptSeam& seam = *g_interrupts;
    if (::lseek(fd, 0, SEEK_CUR) >= seam.rule.from && (seam.rule.interrupts < 0 || seam.left > 0)) {
      if (seam.left > 0) --seam.left;
      seam.longest_run = std::max(seam.longest_run, ++seam.run);
      return {-1, seam.run >= kRetriesTakenForEver ? EIO : EINTR};
    }
    seam.left = seam.rule.interrupts;
    seam.run = 0;
  }
  return TFileStream::SystemRead(file, buffer, count);
}

class ConcurrencyFileStreamInterrupted : public ConcurrencyFileStream,
                                         public ::testing::WithParamInterface<InterruptCase> {};

// A read interrupted now and then is retried and the file read whole; one that is always
// interrupted is retried a bounded number of times, then reported like any read error.
TEST_P(ConcurrencyFileStreamInterrupted, EintrIsRetriedThenReportedAsTheReadsError) {
  const InterruptCase& c = GetParam();
  const std::string data = PatternString(kMiB, 3);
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

// A pipe may never deliver, so it is read as its writer gives: the caller gets the first part
// while the writer waits for it to be taken, and only the writer's end is the end.
TEST_F(ConcurrencyFileStream, FifoReadsWhatItsWriterGivesToItsEnd) {
  const std::string fifo = dir_.Path() + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  const std::string data = PatternString(200 * 1024, 5);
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
  const std::string data = PatternString(4 * kMiB, 6);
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
