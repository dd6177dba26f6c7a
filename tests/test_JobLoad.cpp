// The program under load: hundreds of jobs started as fast as the window takes them, the
// program closed while many still run, and a long session that must leave nothing behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QWidget>
#include <QtGlobal>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/SysUtils.h"
#include "platform/Thread.h"
#include "platform/UiThread.h"
#include "platform/posix/PosixError.h"
#include "tests/support/JobFixture.h"
#include "tests/support/TestSupport.h"
#include "ui/frmMD5Cmp.h"
#include "ui/frmMain.h"

namespace {

using testing_support::DropFilesOnMainWindow;
using testing_support::Md5sumOfFile;
using testing_support::OpenSslMd5;
using testing_support::RandomBytes;
using testing_support::ReadGate;
using testing_support::ResultLines;
using testing_support::TempDir;
using testing_support::WaitForAllJobs;
using testing_support::WaitUntil;

template <class T>
std::vector<T> Sorted(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v;
}

std::string Numbered(const std::string& stem, int i) {
  char n[16];
  std::snprintf(n, sizeof n, "%03d", i);  // no name is a prefix of another
  return stem + n;
}

// What one job is expected to leave: a result line, or one error box naming path and reason.
struct Expected {
  std::vector<std::string> lines;
  std::vector<std::pair<std::string, std::string>> failures;  // path, reason
};

// Input as a person gives it, through the message loop's queue: keys typed into the string
// box, a mouse click on the compute button.
void PostTyping(QWidget* box, const QString& text) {
  QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier));
  QCoreApplication::postEvent(box,
                              new QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::ControlModifier));
  if (text.isEmpty()) {
    QCoreApplication::postEvent(box,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier));
    QCoreApplication::postEvent(
        box, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Backspace, Qt::NoModifier));
  }
  for (QChar ch : text) {
    QCoreApplication::postEvent(
        box, new QKeyEvent(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch)));
    QCoreApplication::postEvent(
        box, new QKeyEvent(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch)));
  }
}

void PostClick(QWidget* button) {
  QPointF at = QPointF(button->rect().center());
  QPointF global = QPointF(button->mapToGlobal(button->rect().center()));
  QCoreApplication::postEvent(
      button, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier));
  QCoreApplication::postEvent(
      button, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                              Qt::NoModifier));
}

bool CursorBusy() {
  const QCursor* shown = QGuiApplication::overrideCursor();
  return Screen->Cursor() == crAppStart && shown && shown->shape() == Qt::BusyCursor;
}

// Files that fail in each of the ways a dropped name can: the reason the box must give.
// Reads that fail are provoked through the read seam; a file no one may read is one of the
// cases only when the test does not run as root, who reads it anyway.
std::pair<std::string, std::string> MakeFailingFile(const TempDir& dir, ReadGate& gate, int i) {
  const std::string name = Numbered("failing-", i);
  const std::string path = dir.Path() + "/" + name;
  const auto seed = static_cast<unsigned>(i);
  std::vector<std::function<int()>> kinds = {
      [] { return ENOENT; },  // missing
      [&] { return ::mkdir(path.c_str(), 0755) == 0 ? EISDIR : -1; },
      [&] { return ::symlink("nowhere", path.c_str()) == 0 ? ENOENT : -1; },
      [&] { return ::symlink(path.c_str(), path.c_str()) == 0 ? ELOOP : -1; },
      [&] {
        dir.Write(name, RandomBytes(3000, 70u + seed));
        gate.FailFrom(path, 0, EIO);
        return EIO;
      },
      [&] {
        dir.Write(name, RandomBytes(90000, 90u + seed));
        gate.FailFrom(path, 40000, EIO);
        return EIO;
      },
  };
  if (::geteuid() != 0) {
    kinds.push_back([&] {
      dir.Write(name, "secret");
      return ::chmod(path.c_str(), 0) == 0 ? EACCES : -1;
    });
  }
  int err = kinds[static_cast<size_t>(i) % kinds.size()]();
  if (err < 0) ADD_FAILURE() << "could not make " << path;
  return {path, SystemErrorText(err)};
}

class ConcurrencyLoad : public testing_support::JobFixture {
 protected:
  ReadGate gate_;  // destroyed first: nothing stays held while the windows wait for the jobs
};

// 200 requests, drops and presses of 计算 mixed, a fifth of them failing, each given as soon
// as the message loop has handled the one before. One file job is held from the first
// request to the last, so a job is certainly running whenever the cursor is looked at.
TEST_F(ConcurrencyLoad, TwoHundredMixedJobsGiveEachLineOnceAndTheCursorEndsWithTheLast) {
  constexpr int kJobs = 200;
  Expected expected;
  const std::string anchor = dir_.Write("anchor.bin", RandomBytes(20000, 1));
  expected.lines.push_back(Md5sumOfFile(anchor) + "   " + anchor);
  gate_.Hold(anchor);

  // One action per request after the anchor: a drop of a file that hashes, a drop that fails
  // (every fifth), or a string typed and the button clicked.
  QWidget* string_box = FormMain->edtMD5String->Widget();
  QWidget* compute = FormMain->btnMD5StrCompute->Widget();
  std::vector<std::function<void()>> actions;
  int files = 0, failures = 0, strings = 0;
  for (int i = 1; i < kJobs; ++i) {
    if (i % 5 == 3) {
      auto failing = MakeFailingFile(dir_, gate_, failures++);
      expected.failures.push_back(failing);
      actions.push_back([path = failing.first] { DropFilesOnMainWindow({path}); });
    } else if (i % 5 == 1 || i == kJobs - 1) {
      const int n = files++;
      const std::string name = n % 3 == 0 ? Numbered("文件 ", n) + ".bin" : Numbered("f", n);
      const std::string path = dir_.Write(name, RandomBytes(static_cast<size_t>(n * 1777 % 70000),
                                                            100u + static_cast<unsigned>(n)));
      expected.lines.push_back(Md5sumOfFile(path) + "   " + path);
      actions.push_back([path] { DropFilesOnMainWindow({path}); });
    } else {
      const int n = strings++;
      static const char* const kTexts[] = {"load ", " 中文 字符串 ", "", "  spaces  ", "MD5"};
      std::string text = kTexts[n % 5];
      if (n % 5 != 2) text += std::to_string(n);
      expected.lines.push_back(OpenSslMd5(text) + "   " + text);
      actions.push_back([string_box, compute, text] {
        PostTyping(string_box, QString::fromUtf8(text.data(), static_cast<int>(text.size())));
        PostClick(compute);
      });
    }
  }
  ASSERT_EQ(actions.size() + 1, static_cast<size_t>(kJobs));
  ASSERT_EQ(failures, kJobs / 5);

  DropFilesOnMainWindow({anchor});
  ASSERT_TRUE(WaitUntil([&] { return gate_.Waiting(anchor); }));
  platform::DrainUiQueue();
  ASSERT_TRUE(CursorBusy());

  // Each step runs from the message loop after the input the previous one posted.
  size_t next = 0;
  int not_busy = 0;
  bool done = false;
  std::function<void()> step = [&] {
    if (!CursorBusy()) ++not_busy;
    if (next == actions.size()) {
      done = true;
      return;
    }
    actions[next++]();
    QMetaObject::invokeMethod(qApp, step, Qt::QueuedConnection);
  };
  QMetaObject::invokeMethod(qApp, step, Qt::QueuedConnection);
  ASSERT_TRUE(WaitUntil([&] { return done; }, 120000))
      << "the window stopped taking input after " << next << " requests";
  ASSERT_TRUE(WaitUntil([] { return TThread::LiveCount() == 1; }, 120000))
      << "jobs other than the held one did not end";
  platform::DrainUiQueue();
  EXPECT_EQ(not_busy, 0) << "the cursor was not busy while a job ran";
  EXPECT_TRUE(CursorBusy()) << "the held job still runs";

  gate_.Release(anchor);
  ASSERT_TRUE(WaitForAllJobs());
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "a busy cursor was left stacked";

  EXPECT_EQ(Sorted(ResultLines()), Sorted(expected.lines));
  std::vector<std::pair<std::string, std::string>> shown;
  for (const MessageBoxRequest& box : boxes_.Shown()) {
    EXPECT_EQ(box.flags, MB_ICONSTOP | MB_OK);
    int matched = 0;
    for (const auto& f : expected.failures) {
      if (box.text.find(f.first) != std::string::npos &&
          box.text.find(f.second) != std::string::npos) {
        shown.push_back(f);
        ++matched;
      }
    }
    EXPECT_EQ(matched, 1) << "box: " << box.text;
  }
  EXPECT_EQ(Sorted(shown), Sorted(expected.failures));
  EXPECT_EQ(FormMain->edtMD5FileName->Text(), "") << "the last request, a drop that hashed, "
                                                     "empties the name box";
}

// ---- Closing the program while 20 jobs run
//
// Each run is a fresh process of the test binary: the program's start-up, 20 file jobs
// started, the main window closed, and then the end that the entry point makes. Jobs held in
// their first read are let go just as the window closes, so they end while the program shuts
// down (a few of them failing); in every other run twelve of the twenty instead hash sparse files
// far too large to finish. So the process ends both ways: with jobs still running, and with none
// left.

constexpr const char* kCloseDirVar = "QM_TEST_CLOSE_DIR";
constexpr const char* kCloseErrVar = "QM_TEST_CLOSE_STDERR";
constexpr const char* kCloseHashingVar = "QM_TEST_CLOSE_HASHING";
constexpr int kJobsAtClose = 20;
constexpr int kHashingJobs = 12;
constexpr const char* kClosedAt = "closed at ns ";
constexpr const char* kChildDone = "child checks done";

long long MonotonicNs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

std::string HashingPath(const std::string& dir, int i) { return dir + "/" + Numbered("big ", i); }
std::string HeldPath(const std::string& dir, int i) { return dir + "/" + Numbered("held-", i); }

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Lines of the child's output that neither GoogleTest nor the child itself wrote.
std::string StrayOutput(const std::string& output) {
  std::istringstream in(output);
  std::string line, stray;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '[' || line.rfind("Note: Google Test filter", 0) == 0 ||
        line.rfind(kClosedAt, 0) == 0 || line == kChildDone) {
      continue;
    }
    stray += line + "\n";
  }
  return stray;
}

int CloseRepetitions() {
  // The thread sanitizer makes each start of the test binary several times slower.
  const char* n = std::getenv("QM_CLOSE_REPETITIONS");
  return n && std::atoi(n) > 0 ? std::atoi(n) : 50;
}

// The runs are dealt to shards that CTest runs side by side; an odd count keeps each shard
// alternating between the two ways of ending.
constexpr int kCloseShards = 5;

class ConcurrencyCloseUnderLoad : public ::testing::TestWithParam<int> {};

TEST_P(ConcurrencyCloseUnderLoad, ClosingWithTwentyJobsRunningEndsCleanlyEveryTime) {
  const int shard = GetParam();
  TempDir dir;
  for (int i = 0; i < kHashingJobs; ++i) {
    ASSERT_EQ(::truncate(dir.Write(Numbered("big ", i), "").c_str(), 64LL << 30), 0);
  }
  for (int i = 0; i < kJobsAtClose; ++i) {
    dir.Write(Numbered("held-", i), RandomBytes(5000, 40u + static_cast<unsigned>(i)));
  }
  const std::string err_path = dir.Path() + "/stderr.txt";
  // As a desktop session gives it; without one, Qt complains at start-up.
  const std::string runtime_dir = dir.Path() + "/runtime";
  ASSERT_EQ(::mkdir(runtime_dir.c_str(), 0700), 0);

  std::vector<double> close_to_exit_ms;
  int runs = 0;
  for (int run = shard; run < CloseRepetitions(); run += kCloseShards, ++runs) {
    testing_support::ChildRun child = testing_support::RunTestInFreshProcess(
        "ConcurrencyCloseChild.DISABLED_CloseWhileTwentyJobsRun", -1,
        {{kCloseDirVar, dir.Path()},
         {kCloseErrVar, err_path},
         {kCloseHashingVar, std::to_string(run % 2 ? kHashingJobs : 0)},
         {"XDG_RUNTIME_DIR", runtime_dir}});
    const long long ended = MonotonicNs();
    const std::string err = ReadWhole(err_path);
    std::remove(err_path.c_str());
    EXPECT_EQ(child.exit_code, 0) << "run " << run << ", output:\n" << child.output << err;
    EXPECT_NE(child.output.find(kChildDone), std::string::npos) << "run " << run << ", output:\n"
                                                                << child.output << err;
    EXPECT_EQ(err, "") << "run " << run << " wrote to stderr";
    EXPECT_EQ(StrayOutput(child.output), "") << "run " << run;
    size_t at = child.output.find(kClosedAt);
    if (at != std::string::npos) {
      long long closed = std::atoll(child.output.c_str() + at + std::string(kClosedAt).size());
      close_to_exit_ms.push_back(static_cast<double>(ended - closed) / 1e6);
      // A guard against a process that lingers after its window has gone, not a measure.
      EXPECT_LT(close_to_exit_ms.back(), 10000.0) << "run " << run;
    }
    if (::testing::Test::HasFailure()) break;
  }
  ASSERT_EQ(close_to_exit_ms.size(), static_cast<size_t>(runs));
  if (runs == 0) return;
  std::sort(close_to_exit_ms.begin(), close_to_exit_ms.end());
  // Reported, not judged.
  std::printf("close to exit over %d runs: median %.1f ms, max %.1f ms\n", runs,
              close_to_exit_ms[close_to_exit_ms.size() / 2], close_to_exit_ms.back());
}

INSTANTIATE_TEST_SUITE_P(Shards, ConcurrencyCloseUnderLoad, ::testing::Range(0, kCloseShards));

// Runs only in the processes the test above starts.
TEST(ConcurrencyCloseChild, DISABLED_CloseWhileTwentyJobsRun) {
  const char* dir_var = std::getenv(kCloseDirVar);
  const char* err_var = std::getenv(kCloseErrVar);
  const char* hashing_var = std::getenv(kCloseHashingVar);
  ASSERT_TRUE(dir_var && err_var && hashing_var) << "started without " << kCloseDirVar;
  const std::string dir = dir_var;
  const int hashing_jobs = std::atoi(hashing_var);
  const int held_jobs = kJobsAtClose - hashing_jobs;
  // From here on, whatever the process writes to stderr, the sanitizers' reports included,
  // is the parent's to check apart from this test's own output.
  FILE* err = std::fopen(err_var, "w");
  ASSERT_NE(err, nullptr);
  ::dup2(::fileno(err), 2);
  std::fclose(err);
  // Qt's offscreen platform cannot raise a window and says so; a desktop's platform can.
  static QtMessageHandler qt_default = qInstallMessageHandler(
      [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (message != QLatin1String("This plugin does not support raise()")) {
          qt_default(type, context, message);
        }
      });

  testing_support::ScopedLocale locale("C.UTF-8");
  testing_support::MessageBoxRecorder boxes;
  // Reachable to the end: jobs sit in it while the process ends.
  static ReadGate* gate = new ReadGate;
  // Some of them fail once let go, so their error boxes are on the way as the UI closes.
  auto fails = [](int held) { return held % 4 == 3; };
  for (int i = 0; i < held_jobs; ++i) {
    gate->Hold(HeldPath(dir, i));
    if (fails(i)) gate->FailFrom(HeldPath(dir, i), 0, EIO);
  }

  std::thread releaser;
  int code = testing_support::RunProgram([&] {
    int hashing = 0, held = 0;
    for (int i = 0; i < kJobsAtClose; ++i) {
      const bool hold = hashing == hashing_jobs || (held < held_jobs && i % 5 % 2 == 1);
      DropFilesOnMainWindow({hold ? HeldPath(dir, held++) : HashingPath(dir, hashing++)});
    }
    ASSERT_TRUE(WaitUntil([&] {
      for (int i = 0; i < held_jobs; ++i) {
        if (!gate->Waiting(HeldPath(dir, i))) return false;
      }
      return true;
    }));
    ASSERT_EQ(TThread::LiveCount(), kJobsAtClose);
    std::printf("%s%lld\n", kClosedAt, MonotonicNs());
    releaser = std::thread([dir, held_jobs] {
      for (int i = 0; i < held_jobs; ++i) gate->Release(HeldPath(dir, i));
    });
    FormMain->Close();
  });
  if (releaser.joinable()) releaser.join();
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(Application->Terminated());
  EXPECT_FALSE(platform::UiIsOpen());
  if (hashing_jobs > 0) {
    EXPECT_GT(TThread::LiveCount(), 0) << "the large files cannot have been hashed yet";
  }
  for (const MessageBoxRequest& box : boxes.Shown()) {
    bool named = false;
    for (int i = 0; i < held_jobs; ++i) {
      named = named || (fails(i) && box.text.find(HeldPath(dir, i)) != std::string::npos);
    }
    EXPECT_TRUE(named) << "a box for no failed job: " << box.text;
  }
  if (!::testing::Test::HasFailure()) std::printf("%s\n", kChildDone);
  // As the program's entry point ends with jobs still running: at once, without waiting.
  std::fflush(nullptr);
  if (TThread::LiveCount() > 0) ::_exit(::testing::Test::HasFailure() ? 1 : code);
}

// ---- A long session leaves nothing behind

// 1,000 jobs, strings and small files, some failing; once every job has ended and its
// writes have landed, nothing the session allocated may be unreachable. Under the address
// sanitizer the leak check runs here, so a leak is this test's failure.
TEST(JobSession, ThousandJobsLeaveNoLeak) {
  constexpr int kJobs = 1000;
  testing_support::ScopedLocale locale("C.UTF-8");
  ASSERT_TRUE(locale.Ok());
  TempDir dir;
  Expected expected;
  {
    testing_support::MessageBoxRecorder boxes;
    testing_support::ProgramWindows windows;
    ReadGate gate;
    std::vector<std::string> good;
    for (int i = 0; i < 20; ++i) {
      good.push_back(dir.Write(Numbered("ok-", i), RandomBytes(static_cast<size_t>(i * 997),
                                                               7u + static_cast<unsigned>(i))));
    }
    std::vector<std::string> sums;
    for (const std::string& p : good) sums.push_back(Md5sumOfFile(p));
    const std::string broken = dir.Write("broken.bin", RandomBytes(5000, 3));
    gate.FailFrom(broken, 2048, EIO);
    for (int i = 0; i < kJobs; ++i) {
      if (i % 10 == 3) {
        const std::string missing = dir.Path() + "/" + Numbered("missing-", i);
        expected.failures.push_back({missing, SystemErrorText(ENOENT)});
        DropFilesOnMainWindow({missing});
      } else if (i % 10 == 7) {
        expected.failures.push_back({broken, SystemErrorText(EIO)});
        DropFilesOnMainWindow({broken});
      } else if (i % 2 == 0) {
        const size_t n = static_cast<size_t>(i / 2) % good.size();
        expected.lines.push_back(sums[n] + "   " + good[n]);
        DropFilesOnMainWindow({good[n]});
      } else {
        std::string text = (i % 3 ? "会话 " : "session ") + std::to_string(i);
        expected.lines.push_back(OpenSslMd5(text) + "   " + text);
        FormMain->edtMD5String->SetText(text);
        FormMain->btnMD5StrCompute->Click();
      }
      // Now and then the loop runs, so jobs end while others start, as with a person.
      if (i % 25 == 0) platform::DrainUiQueue();
    }
    ASSERT_TRUE(WaitForAllJobs());
    EXPECT_EQ(Sorted(ResultLines()), Sorted(expected.lines));
    EXPECT_EQ(boxes.Shown().size(), expected.failures.size());
    EXPECT_EQ(Screen->Cursor(), crDefault);
  }
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0)
      << "LeakSanitizer found memory the session lost (its report is above)";
#endif
}

}  // namespace
