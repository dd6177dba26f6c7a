// The engine's file digest on Win32, through the window-free progress sink: the digest of files
// of every size against the system's MD5, the progress it reports, and no digest when the file
// cannot be opened or read.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/Xmd5.h"
#include "platform/FileStream.h"
#include "platform/SysUtils.h"

// After the layer's headers: platform/win32/Win32Headers.h says why.
#include "platform/win32/Win32Headers.h"

namespace {

// The same size and seed always give the same bytes; each byte is the low 8 bits of one generator
// output.
std::vector<unsigned char> Pattern(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<unsigned char> bytes(size);
  for (auto& b : bytes) b = static_cast<unsigned char>(random());
  return bytes;
}

// The reference digest from the system's MD5, in the upper-case hex that DigestFile's output is
// compared with.
std::string SystemMd5(const std::vector<unsigned char>& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr), 1);
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 0x0f];
  }
  return hex;
}

// Records how DigestFile reports progress: how many times Start was called, the last maximum, and
// the sum of all steps. Starts 0 and max -1 mean Start never ran.
class TRecordedProgress : public TDigestProgress {
 public:
  void Start(int maximum) override {
    ++starts;
    max = maximum;
  }
  void Step(int count) override { steps += count; }

  int starts = 0;
  int max = -1;
  std::int64_t steps = 0;
};

class DigestFileWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH + 1];
    char name[MAX_PATH + 1];
    ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
    // With 0 as the unique number the call creates the empty file itself, so every test starts
    // from an existing file of its own.
    ASSERT_NE(GetTempFileNameA(temp, "qm", 0, name), 0u);
    path_ = name;
  }
  // The result is ignored, as a test may already have deleted the file.
  void TearDown() override { DeleteFileA(path_.c_str()); }

  void Write(const std::vector<unsigned char>& bytes) {
    // CREATE_ALWAYS truncates the file left by SetUp. An empty vector skips WriteFile and leaves
    // the file empty.
    HANDLE file = CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(bytes.empty() ||
                WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
  }

  std::string path_;
  TRecordedProgress progress_;
};

// One file size with the Start maximum and step total DigestFile is expected to report for it.
struct SizeCase {
  std::size_t size;
  int max;
  std::int64_t steps;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.size << " bytes"; }

class DigestFileWin32Sizes : public DigestFileWin32Test,
                             public ::testing::WithParamInterface<SizeCase> {};

TEST_P(DigestFileWin32Sizes, DigestAndProgressMatch) {
  const SizeCase& c = GetParam();
  // Seeding with the size gives each case different contents.
  const auto bytes = Pattern(c.size, static_cast<unsigned>(c.size));
  Write(bytes);
  TMD5Context ctx;
  // 32 hex digits and the terminating null.
  char out[33];
  // On success DigestFile returns the buffer it was given.
  EXPECT_EQ(ctx.DigestFile(path_.c_str(), out, progress_), out);
  EXPECT_EQ(std::string(out), SystemMd5(bytes));
  EXPECT_EQ(progress_.starts, 1);
  EXPECT_EQ(progress_.max, c.max);
  EXPECT_EQ(progress_.steps, c.steps);
}

// The expected numbers fit a maximum of size / 1024 rounded down and one step for each 1024-byte
// block begun: 1025 bytes gives max 1 and steps 2, and 3 MiB + 123 gives 3072 and 3073.
INSTANTIATE_TEST_SUITE_P(Sizes, DigestFileWin32Sizes,
                         ::testing::Values(SizeCase{0, 0, 0}, SizeCase{1, 0, 1},
                                           SizeCase{1024, 1, 1}, SizeCase{1025, 1, 2},
                                           // read ahead, ending in a partial block
                                           SizeCase{(3u << 20) + 123, 3072, 3073}));

TEST_F(DigestFileWin32Test, AFileThatCannotBeOpenedGivesNoDigestAndNoProgress) {
  // Deleting the file SetUp made forces the open to fail.
  DeleteFileA(path_.c_str());
  TMD5Context ctx;
  char out[33];
  // Filling with '#' shows afterwards whether DigestFile wrote any of the buffer.
  std::memset(out, '#', sizeof out);
  EXPECT_THROW(ctx.DigestFile(path_.c_str(), out, progress_), EFOpenError);
  EXPECT_EQ(out[0], '#');
  // Start must not be reached when the open fails.
  EXPECT_EQ(progress_.starts, 0);
}

// How many more reads may succeed before FailingRead fails; set by a test before it installs the
// hook.
std::atomic<int> g_reads_before_failure{0};

// The stream's descriptor is the file's handle.
long FailingRead(int fd, void* buffer, unsigned long count) {
  // fetch_sub returns the value before the decrement: starting from 2, reads see 2 and 1 and go
  // through, and the third sees 0 and fails.
  if (g_reads_before_failure.fetch_sub(1) <= 0) {
    // Leaves a system error code for the failed read, as a real failing ReadFile would.
    SetLastError(ERROR_CRC);
    return -1;
  }
  DWORD got = 0;
  // Converts the descriptor back into the handle it holds.
  if (!ReadFile(LongToHandle(fd), buffer, count, &got, nullptr)) return -1;
  return static_cast<long>(got);
}

TEST_F(DigestFileWin32Test, AReadErrorPartWayGivesNoDigest) {
  const auto bytes = Pattern(3u << 20, 9);
  Write(bytes);
  TMD5Context ctx;
  char out[33];
  std::memset(out, '#', sizeof out);
  g_reads_before_failure = 2;
  // Every read the stream makes goes through FailingRead until the hook is set back to nullptr.
  TFileStream::SetReadFunctionForTesting(&FailingRead);
  EXPECT_THROW(ctx.DigestFile(path_.c_str(), out, progress_), EReadError);
  // Removing the hook before the checks sends the second digest's reads to the real file.
  TFileStream::SetReadFunctionForTesting(nullptr);
  EXPECT_EQ(out[0], '#');
  // Neither the first nor the last digit was written, so no partial digest is left in the buffer.
  EXPECT_EQ(out[32], '#');
  // The same context digests the file correctly after the failure, so a failed read leaves it
  // reusable.
  EXPECT_EQ(std::string(ctx.DigestFile(path_.c_str(), out, progress_)), SystemMd5(bytes));
}

}  // namespace
