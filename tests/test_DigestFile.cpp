#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/Xmd5.h"
#include "platform/FileStream.h"
#include "platform/SysUtils.h"
#include "tests/support/TestSupport.h"
#include "ui/frmMain.h"

namespace {

using testing_support::Md5sumOfFile;
using testing_support::OpenSslMd5;

std::vector<unsigned char> PatternBytes(size_t len, unsigned int seed) {
  std::mt19937 rng(seed);
  std::vector<unsigned char> data(len);
  for (auto& b : data) b = static_cast<unsigned char>(rng());
  return data;
}

// What a digest reported, for the tests that need no window.
class TRecordedProgress : public TDigestProgress {
 public:
  void Start(int maximum) override {
    ++starts;
    max = maximum;
    steps = 0;
  }
  void Step(int count) override { steps += count; }
  void Finish() override { ++finishes; }

  int starts = 0;
  int max = -1;
  std::int64_t steps = 0;
  int finishes = 0;
};

class DigestFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qm-digestfile-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    ASSERT_NE(mkdtemp(buf.data()), nullptr) << std::strerror(errno);
    dir_ = buf.data();
  }

  void TearDown() override {
    const std::string command = "rm -rf '" + dir_ + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }

  std::string WriteFile(const std::string& name, const std::vector<unsigned char>& data) {
    const std::string path = dir_ + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr) << path;
    if (!f) return path;
    if (!data.empty()) {
      EXPECT_EQ(std::fwrite(data.data(), 1, data.size(), f), data.size());
    }
    std::fclose(f);
    return path;
  }

  // A context that has hashed something else, so that a missing Init would show.
  static TMD5Context DirtyContext() {
    TMD5Context ctx;
    ctx.Init();
    ctx.Update(reinterpret_cast<const unsigned char*>("stale input"), 11);
    return ctx;
  }

  std::string dir_;
  TRecordedProgress progress_;
};

// DigestFile as the file job calls it, stepping the main window's bar.
class DigestFileBarTest : public DigestFileTest {
 protected:
  static void SetUpTestSuite() {
    if (FormMain == nullptr) {
      FormMain = new TFormMain(nullptr);
      owns_form_ = true;
    }
  }
  static void TearDownTestSuite() {
    if (owns_form_) {
      delete FormMain;
      FormMain = nullptr;
      owns_form_ = false;
    }
  }

  static TProgressBar* Bar() { return FormMain->pbMD5Process; }

  // Leaves the bar in a state DigestFile would visibly change.
  static void MarkBar() {
    Bar()->SetMax(77);
    Bar()->SetPosition(5);
    Bar()->StepBy(1);
  }

  static bool owns_form_;
};

bool DigestFileBarTest::owns_form_ = false;

struct SizeCase {
  size_t size;
  int max;
  std::int64_t steps;
  int position;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.size << " bytes"; }

const SizeCase kSizes[] = {SizeCase{0, 0, 0, 0}, SizeCase{1, 0, 1, 0}, SizeCase{1023, 0, 1, 0},
                           SizeCase{1024, 1, 1, 1}, SizeCase{1025, 1, 2, 1},
                           SizeCase{2048, 2, 2, 2}, SizeCase{2500, 2, 3, 2},
                           // past the stream's read-ahead buffer, ending in a partial block
                           SizeCase{(1u << 20) + 123, 1024, 1025, 1024}};

class DigestFileSizes : public DigestFileTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(DigestFileSizes, DigestAndProgressMatch) {
  const SizeCase& c = GetParam();
  const auto data = PatternBytes(c.size, static_cast<unsigned int>(c.size));
  const std::string path = WriteFile("data.bin", data);

  TMD5Context ctx = DirtyContext();
  char out[33];
  EXPECT_EQ(ctx.DigestFile(path.c_str(), out, progress_), out);

  EXPECT_EQ(std::string(out), OpenSslMd5(data));
  EXPECT_EQ(std::string(out), Md5sumOfFile(path));
  EXPECT_EQ(progress_.starts, 1);
  EXPECT_EQ(progress_.max, c.max);
  EXPECT_EQ(progress_.steps, c.steps);
  EXPECT_EQ(progress_.finishes, 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DigestFileSizes, ::testing::ValuesIn(kSizes));

class DigestFileBarSizes : public DigestFileBarTest,
                           public ::testing::WithParamInterface<SizeCase> {};

TEST_P(DigestFileBarSizes, DigestAndBarMatch) {
  const SizeCase& c = GetParam();
  const auto data = PatternBytes(c.size, static_cast<unsigned int>(c.size));
  const std::string path = WriteFile("data.bin", data);
  MarkBar();

  TMD5Context ctx = DirtyContext();
  char out[33];
  EXPECT_EQ(ctx.DigestFile(path.c_str(), out), out);

  EXPECT_EQ(std::string(out), OpenSslMd5(data));
  EXPECT_EQ(std::string(out), Md5sumOfFile(path));
  EXPECT_EQ(Bar()->Max(), c.max);
  EXPECT_EQ(Bar()->SteppedSincePosition(), c.steps);
  EXPECT_EQ(Bar()->Position(), c.position);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DigestFileBarSizes, ::testing::ValuesIn(kSizes));

struct NameCase {
  const char* label;
  const char* name;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

class DigestFileNames : public DigestFileTest, public ::testing::WithParamInterface<NameCase> {};

// Paths are narrow bytes handed to the system as they are.
TEST_P(DigestFileNames, AnyFileNameIsHashed) {
  const auto data = PatternBytes(3000, 11);
  const std::string path = WriteFile(GetParam().name, data);
  TMD5Context ctx;
  char out[33];
  ctx.DigestFile(path.c_str(), out, progress_);
  EXPECT_EQ(std::string(out), OpenSslMd5(data));
}

INSTANTIATE_TEST_SUITE_P(Names, DigestFileNames,
                         ::testing::Values(NameCase{"Plain", "plain.bin"},
                                           NameCase{"Spaces", "with some spaces.txt"},
                                           NameCase{"Latin1", "caf\xE9.bin"},
                                           NameCase{"Utf8", "\xE6\x96\x87.bin"},
                                           NameCase{"NoExtension", "README"}),
                         [](const ::testing::TestParamInfo<NameCase>& p) { return p.param.label; });

struct OpenFailureCase {
  const char* label;
  const char* relative;  // inside the test's folder; "" is the folder itself
};

void PrintTo(const OpenFailureCase& c, std::ostream* os) { *os << c.label; }

class DigestFileOpenFailure : public DigestFileTest,
                              public ::testing::WithParamInterface<OpenFailureCase> {};

TEST_P(DigestFileOpenFailure, RaisesBeforeAnyProgress) {
  const std::string path = dir_ + GetParam().relative;
  char out[33];
  std::memset(out, '#', sizeof out);
  TMD5Context ctx;
  EXPECT_THROW(ctx.DigestFile(path.c_str(), out, progress_), EFOpenError);
  EXPECT_EQ(progress_.starts, 0);
  EXPECT_EQ(progress_.steps, 0);
  EXPECT_EQ(progress_.finishes, 0);
  EXPECT_EQ(out[0], '#');
  EXPECT_EQ(out[32], '#');
}

INSTANTIATE_TEST_SUITE_P(Paths, DigestFileOpenFailure,
                         ::testing::Values(OpenFailureCase{"Folder", ""},
                                           OpenFailureCase{"FolderSlash", "/"},
                                           OpenFailureCase{"Missing", "/no such file.bin"},
                                           OpenFailureCase{"MissingFolder", "/absent/file.bin"}),
                         [](const ::testing::TestParamInfo<OpenFailureCase>& p) {
                           return p.param.label;
                         });

TEST_F(DigestFileBarTest, PathThroughAFileRaisesBeforeTheBarIsTouched) {
  WriteFile("data.bin", PatternBytes(10, 1));
  MarkBar();
  char out[33];
  TMD5Context ctx;
  EXPECT_THROW(ctx.DigestFile((dir_ + "/data.bin/inner").c_str(), out), EFOpenError);
  EXPECT_EQ(Bar()->Max(), 77);
  EXPECT_EQ(Bar()->Position(), 6);
  EXPECT_EQ(Bar()->SteppedSincePosition(), 1);
}

TEST_F(DigestFileBarTest, DeviceWithoutSizeReadsAsItsContents) {
  MarkBar();
  TMD5Context ctx;
  char out[33];
  ctx.DigestFile("/dev/null", out);
  EXPECT_STREQ(out, "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(Bar()->Max(), 0);
  EXPECT_EQ(Bar()->SteppedSincePosition(), 0);
}

// Another holder of the file, kept while the digest runs.
enum class Holder { WriterHere, WriterInChild, ExclusiveLock };

class DigestFileHeld : public DigestFileTest, public ::testing::WithParamInterface<Holder> {};

TEST_P(DigestFileHeld, StillHashed) {
  const auto data = PatternBytes(5000, 5);
  const std::string path = WriteFile("held.bin", data);

  struct Held {
    int fd = -1;
    pid_t child = -1;
    ~Held() {
      if (fd >= 0) ::close(fd);
      if (child > 0) {
        ::kill(child, SIGTERM);
        int status = 0;
        ::waitpid(child, &status, 0);
      }
    }
  } held;

  switch (GetParam()) {
    case Holder::WriterHere:
      held.fd = ::open(path.c_str(), O_WRONLY);
      ASSERT_GE(held.fd, 0) << std::strerror(errno);
      break;
    case Holder::ExclusiveLock:
      held.fd = ::open(path.c_str(), O_RDWR);
      ASSERT_GE(held.fd, 0) << std::strerror(errno);
      ASSERT_EQ(::flock(held.fd, LOCK_EX), 0) << std::strerror(errno);
      break;
    case Holder::WriterInChild: {
      int ready[2];
      ASSERT_EQ(::pipe(ready), 0);
      held.child = ::fork();
      ASSERT_GE(held.child, 0);
      if (held.child == 0) {
        // Only async-signal-safe calls: the parent has other threads.
        ::close(ready[0]);
        int w = ::open(path.c_str(), O_WRONLY | O_APPEND);
        char ok = w >= 0 ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        ::close(ready[1]);
        for (;;) ::pause();
      }
      ::close(ready[1]);
      char ok = 0;
      const long got = ::read(ready[0], &ok, 1);
      ::close(ready[0]);
      ASSERT_EQ(got, 1);
      ASSERT_EQ(ok, 'y');
      break;
    }
  }

  TMD5Context ctx;
  char out[33] = {};
  EXPECT_NO_THROW(ctx.DigestFile(path.c_str(), out, progress_));
  EXPECT_EQ(std::string(out), OpenSslMd5(data));
}

INSTANTIATE_TEST_SUITE_P(Holders, DigestFileHeld,
                         ::testing::Values(Holder::WriterHere, Holder::WriterInChild,
                                           Holder::ExclusiveLock),
                         [](const ::testing::TestParamInfo<Holder>& p) {
                           switch (p.param) {
                             case Holder::WriterHere:
                               return "WriterHere";
                             case Holder::WriterInChild:
                               return "WriterInChild";
                             case Holder::ExclusiveLock:
                               return "ExclusiveLock";
                           }
                           return "Unknown";
                         });

// The system read succeeds this many times, then fails with EIO.
std::atomic<int> g_reads_before_failure{0};

long FailingRead(int fd, void* buffer, unsigned long count) {
  if (g_reads_before_failure.fetch_sub(1) > 0) return ::read(fd, buffer, count);
  errno = EIO;
  return -1;
}

// The stream reads through fn while it lives.
struct ReadSeamGuard {
  explicit ReadSeamGuard(TFileStream::ReadFunction fn) {
    TFileStream::SetReadFunctionForTesting(fn);
  }
  ~ReadSeamGuard() { TFileStream::SetReadFunctionForTesting(nullptr); }
  ReadSeamGuard(const ReadSeamGuard&) = delete;
  ReadSeamGuard& operator=(const ReadSeamGuard&) = delete;
};

class DigestFileReadError : public DigestFileTest, public ::testing::WithParamInterface<int> {};

TEST_P(DigestFileReadError, RaisesAndProducesNoDigest) {
  // Several read-ahead buffers long, so that a failure can come part way through.
  const auto data = PatternBytes(3u << 20, 9);
  const std::string path = WriteFile("failing.bin", data);
  char out[33];
  std::memset(out, '#', sizeof out);
  TMD5Context ctx;
  {
    g_reads_before_failure = GetParam();
    ReadSeamGuard seam(&FailingRead);
    EXPECT_THROW(ctx.DigestFile(path.c_str(), out, progress_), EReadError);
  }
  EXPECT_EQ(out[0], '#');
  EXPECT_EQ(out[32], '#');
  EXPECT_EQ(progress_.finishes, 0) << "a digest cut short is not complete";

  // The seam is gone again: the same file now hashes.
  ctx.DigestFile(path.c_str(), out, progress_);
  EXPECT_EQ(std::string(out), OpenSslMd5(data));
}

INSTANTIATE_TEST_SUITE_P(SuccessfulReadsFirst, DigestFileReadError, ::testing::Values(0, 1, 2));

// The file changes under the reader: right after the first system read, the seam cuts it to
// g_new_size bytes, or with g_new_size < 0 appends g_appended to it.
std::string g_changing_path;
long long g_new_size = 0;
std::vector<unsigned char> g_appended;
std::atomic<bool> g_changed{false};

long ChangingRead(int fd, void* buffer, unsigned long count) {
  long n = ::read(fd, buffer, count);
  if (!g_changed.exchange(true)) {
    if (g_new_size >= 0) {
      EXPECT_EQ(::truncate(g_changing_path.c_str(), g_new_size), 0) << std::strerror(errno);
    } else {
      FILE* f = std::fopen(g_changing_path.c_str(), "ab");
      EXPECT_NE(f, nullptr);
      if (f) {
        std::fwrite(g_appended.data(), 1, g_appended.size(), f);
        std::fclose(f);
      }
    }
  }
  return n;
}

struct ChangeCase {
  const char* label;
  long long new_size;  // < 0: grown instead
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.label; }

class DigestFileChangedWhileRead : public DigestFileTest,
                                   public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(DigestFileChangedWhileRead, CutShortIsAnErrorGrownIsReadToItsEnd) {
  // Longer than one read-ahead, so the reader is part way when the file changes.
  auto data = PatternBytes(1u << 20, 21);
  g_changing_path = WriteFile("changing.bin", data);
  g_new_size = GetParam().new_size;
  g_appended = PatternBytes(5000, 22);
  g_changed = false;
  char out[33];
  std::memset(out, '#', sizeof out);
  TMD5Context ctx;
  ReadSeamGuard seam(&ChangingRead);
  if (g_new_size >= 0) {
    try {
      ctx.DigestFile(g_changing_path.c_str(), out, progress_);
      ADD_FAILURE() << "a file cut short while read gave the digest " << out;
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(),
                g_changing_path + ": " + Utf8ToAnsi("读取期间文件变短了，摘要不是这个文件的。"));
    }
    EXPECT_EQ(out[0], '#');
  } else {
    ctx.DigestFile(g_changing_path.c_str(), out, progress_);
    data.insert(data.end(), g_appended.begin(), g_appended.end());
    EXPECT_EQ(std::string(out), OpenSslMd5(data)) << "not read to the end, as md5sum would";
  }
  EXPECT_TRUE(g_changed);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, DigestFileChangedWhileRead,
    ::testing::Values(ChangeCase{"CutBelowTheReader", 1000}, ChangeCase{"CutToNothing", 0},
                      ChangeCase{"CutAheadOfTheReader", 600 * 1024}, ChangeCase{"Grown", -1}),
    [](const ::testing::TestParamInfo<ChangeCase>& p) { return p.param.label; });

struct ScaleCase {
  const char* label;
  std::int64_t size;
  int max;
  unsigned int shift;
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
  *os << c.label << " (" << c.size << " bytes)";
}

class ProgressScaleTable : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ProgressScaleTable, FitsAnIntAndFillsTheBar) {
  const ScaleCase& c = GetParam();
  const TProgressScale scale = ProgressScale(c.size);
  EXPECT_EQ(scale.max, c.max);
  EXPECT_EQ(scale.shift, c.shift);

  const std::uint64_t blocks = static_cast<std::uint64_t>(c.size) / 1024;
  const std::uint64_t reads = (static_cast<std::uint64_t>(c.size) + 1023) / 1024;
  ASSERT_LT(scale.shift, 64u);
  EXPECT_GE(scale.max, 0);
  EXPECT_LE(static_cast<std::uint64_t>(scale.max), static_cast<std::uint64_t>(INT_MAX));
  // The steps taken, one per 2^shift reads, reach the maximum and pass it by one at most.
  const std::uint64_t steps = reads >> scale.shift;
  EXPECT_GE(steps, static_cast<std::uint64_t>(scale.max));
  EXPECT_LE(steps, static_cast<std::uint64_t>(scale.max) + 1);
  EXPECT_LE(static_cast<std::uint64_t>(scale.max) << scale.shift, blocks);
  // The smallest shift that fits.
  if (scale.shift > 0) {
    EXPECT_GT(blocks >> (scale.shift - 1), static_cast<std::uint64_t>(INT_MAX));
  }
}

constexpr std::int64_t kTiB = std::int64_t{1} << 40;

INSTANTIATE_TEST_SUITE_P(
    Sizes, ProgressScaleTable,
    ::testing::Values(ScaleCase{"Empty", 0, 0, 0}, ScaleCase{"OneByte", 1, 0, 0},
                      ScaleCase{"OneKiB", 1024, 1, 0},
                      ScaleCase{"JustUnder2TiB", 2 * kTiB - 1, INT_MAX, 0},
                      ScaleCase{"Exactly2TiB", 2 * kTiB, 1 << 30, 1},
                      ScaleCase{"Over2TiB", 2 * kTiB + 1, 1 << 30, 1},
                      ScaleCase{"ThreeTiB", 3 * kTiB, 3 << 29, 1},
                      ScaleCase{"FourTiB", 4 * kTiB, 1 << 30, 2},
                      ScaleCase{"TwoToThe62", std::int64_t{1} << 62, 1 << 30, 22},
                      ScaleCase{"Largest", INT64_MAX, INT_MAX, 22}),
    [](const ::testing::TestParamInfo<ScaleCase>& p) { return p.param.label; });

}  // namespace
