// The engine's file digest in the Linux test binary only: stepping the main window's bar (the
// Windows binary's window tests run in a display run of their own), reading a device, and a
// file that POSIX holders (a writer, a child process, an exclusive lock) keep while it is read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/Xmd5.h"
#include "platform/FileStream.h"
#include "platform/SysUtils.h"
#include "tests/support/DigestFileFixture.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/frmMain.h"

namespace {

using testing_support::DigestFileTest;
using testing_support::kSizes;
using testing_support::Md5sumOfFile;
using testing_support::OpenSslMd5;
using testing_support::PatternBytes;
using testing_support::SizeCase;

// DigestFile as the file job calls it, stepping the main window's bar.
class DigestFileBarTest : public DigestFileTest {
 protected:
  // Makes the main window only when none exists yet and records that it did, so that
  // TearDownTestSuite deletes only a window this suite made and leaves alone one that something
  // else created.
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

  // The bar DigestFile steps when it is called without a progress sink, as the calls below are.
  static TProgressBar* Bar() { return FormMain->pbMD5Process; }

  // Leaves the bar in a state DigestFile would visibly change.
  static void MarkBar() {
    // After these three calls the bar has maximum 77, position 6 and one step since its position
    // was set, the values the failed open below must leave unchanged.
    Bar()->SetMax(77);
    Bar()->SetPosition(5);
    Bar()->StepBy(1);
  }

  static bool owns_form_;
};

bool DigestFileBarTest::owns_form_ = false;

class DigestFileBarSizes : public DigestFileBarTest,
                           public ::testing::WithParamInterface<SizeCase> {};

// The file's pattern is seeded by its own size, and the digest must agree with both OpenSSL and
// md5sum, while the bar's maximum, steps and final position must match that size's row in kSizes.
TEST_P(DigestFileBarSizes, DigestAndBarMatch) {
  const SizeCase& c = GetParam();
  const auto data = PatternBytes(c.size, static_cast<unsigned int>(c.size));
  const std::string path = WriteFile("data.bin", data);
  MarkBar();

  TMD5Context ctx = DirtyContext();
  char out[33];
  // DigestFile returns the same buffer it was given to fill.
  EXPECT_EQ(ctx.DigestFile(path.c_str(), out), out);

  EXPECT_EQ(std::string(out), OpenSslMd5(data));
  EXPECT_EQ(std::string(out), Md5sumOfFile(path));
  EXPECT_EQ(Bar()->Max(), c.max);
  EXPECT_EQ(Bar()->SteppedSincePosition(), c.steps);
  EXPECT_EQ(Bar()->Position(), c.position);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DigestFileBarSizes, ::testing::ValuesIn(kSizes));

TEST_F(DigestFileBarTest, PathThroughAFileRaisesBeforeTheBarIsTouched) {
  WriteFile("data.bin", PatternBytes(10, 1));
  MarkBar();
  char out[33];
  TMD5Context ctx;
  // A path that runs through a regular file cannot be opened, and the bar still reading 77, 6 and
  // 1 afterwards shows the open failed before the bar was reset or stepped.
  EXPECT_THROW(ctx.DigestFile((dir_.Path() + "/data.bin/inner").c_str(), out), EFOpenError);
  EXPECT_EQ(Bar()->Max(), 77);
  EXPECT_EQ(Bar()->Position(), 6);
  EXPECT_EQ(Bar()->SteppedSincePosition(), 1);
}

// /dev/null yields no bytes, so the digest is MD5 of empty input and the bar gets maximum 0 with
// no steps.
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

  // Releases the holder when the test ends, even after an early ASSERT return, by closing the
  // descriptor (which also drops the flock) and by killing and reaping the child so that no
  // process outlives the test.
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
    // The child reports through the pipe whether its append open succeeded, and the parent waits
    // for that byte, so the digest runs only once the child really holds the file.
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
        // The child sleeps here until Held's SIGTERM, so it never returns into the test code.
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
  // Whatever the holder, reading must not throw and must give OpenSSL's digest of the same bytes.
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
                           // Reached only for a value outside the three enumerators, since each
                           // case above returns.
                           return "Unknown";
                         });

}  // namespace
