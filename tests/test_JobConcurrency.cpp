// Jobs running at once: each gives its own line, the busy cursor lasts until the last ends,
// the window keeps answering, and quitting with a job still running is clean.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QProgressBar>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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
using testing_support::WaitForAllJobs;
using testing_support::WaitUntil;

constexpr size_t kOlderSize = (1 << 20) + 5;
constexpr size_t kNewerSize = 200 * 1024 + 1;

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

class ConcurrencyJobs : public testing_support::JobFixture {
 protected:
  ReadGate gate_;  // destroyed first: releases what a failed test left held, before the
                   // windows wait for every job to end
};

// ---- Two file jobs at once

class ConcurrencyTwoFileJobs : public ConcurrencyJobs, public ::testing::WithParamInterface<int> {};

TEST_P(ConcurrencyTwoFileJobs, EachGivesItsOwnLineInTheOrderTheyFinished) {
  const std::vector<std::string> paths = {dir_.Write("first.bin", RandomBytes(700000, 11)),
                                          dir_.Write("second.bin", RandomBytes(90000, 12))};
  std::vector<std::string> lines;
  for (const std::string& p : paths) lines.push_back(Md5sumOfFile(p) + "   " + p);
  gate_.Hold(paths[0]);
  gate_.Hold(paths[1]);
  DropFilesOnMainWindow({paths[0]});
  DropFilesOnMainWindow({paths[1]});
  ASSERT_TRUE(WaitUntil([&] { return gate_.Waiting(paths[0]) && gate_.Waiting(paths[1]); }));
  platform::DrainUiQueue();
  EXPECT_EQ(Screen->Cursor(), crAppStart);

  const size_t first = static_cast<size_t>(GetParam());
  const size_t second = 1 - first;
  gate_.Release(paths[first]);
  ASSERT_TRUE(WaitUntil([] { return ResultLines().size() == 1; }));
  EXPECT_EQ(ResultLines(), std::vector<std::string>{lines[first]});
  platform::DrainUiQueue();
  EXPECT_EQ(Screen->Cursor(), crAppStart) << "the other job still runs";

  gate_.Release(paths[second]);
  ASSERT_TRUE(WaitForAllJobs());
  EXPECT_EQ(ResultLines(), (std::vector<std::string>{lines[first], lines[second]}));
  EXPECT_EQ(FormMain->edtMD5FileName->Text(), "");
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EXPECT_TRUE(boxes_.Shown().empty());
}

INSTANTIATE_TEST_SUITE_P(FinishingFirst, ConcurrencyTwoFileJobs, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& param_info) {
                           return param_info.param == 0 ? std::string("EarlierDrop")
                                                        : std::string("LaterDrop");
                         });

// ---- Two file jobs and the one bar

QProgressBar* Bar() { return static_cast<QProgressBar*>(FormMain->pbMD5Process->Widget()); }

// What the bar's widget shows, as "position/maximum".
std::string BarShows() {
  return std::to_string(Bar()->value()) + "/" + std::to_string(Bar()->maximum());
}

bool BarComesTo(const std::string& shown) {
  return WaitUntil([&] { return BarShows() == shown; });
}

class ConcurrencyBar : public ConcurrencyJobs, public ::testing::WithParamInterface<int> {};

// Each job is held part way through its file. The bar shows the newer job while both run; the
// first to end hands the bar to the other, at the other's own position; only when both are
// done is it full.
TEST_P(ConcurrencyBar, ShowsTheNewestRunningJobAndIsFullOnlyWhenNoneRuns) {
  // 1 MiB + 5 bytes held at 320 KiB, and 200 KiB + 1 held at 64 KiB: whole read-ahead buffers,
  // so each digest stops exactly there.
  const std::vector<std::string> paths = {dir_.Write("older.bin", RandomBytes(kOlderSize, 21)),
                                          dir_.Write("newer.bin", RandomBytes(kNewerSize, 22))};
  const std::vector<std::string> held_at = {"320/1024", "64/200"};
  gate_.HoldFrom(paths[0], 320 * 1024);
  gate_.HoldFrom(paths[1], 64 * 1024);
  DropFilesOnMainWindow({paths[0]});
  ASSERT_TRUE(BarComesTo(held_at[0])) << "the bar shows " << BarShows();
  DropFilesOnMainWindow({paths[1]});
  ASSERT_TRUE(BarComesTo(held_at[1])) << "the newer job is not shown: " << BarShows();

  const size_t first = static_cast<size_t>(GetParam());
  const size_t second = 1 - first;
  gate_.Release(paths[first]);
  ASSERT_TRUE(WaitUntil([] { return ResultLines().size() == 1; }));
  EXPECT_EQ(ResultLines(),
            std::vector<std::string>{Md5sumOfFile(paths[first]) + "   " + paths[first]});
  platform::DrainUiQueue();
  EXPECT_TRUE(BarComesTo(held_at[second]))
      << "the bar does not show the job still running, where it is: " << BarShows();

  gate_.Release(paths[second]);
  ASSERT_TRUE(WaitForAllJobs());
  EXPECT_EQ(ResultLines().size(), 2u);
  const std::string full = second == 0 ? "1024/1024" : "200/200";
  EXPECT_TRUE(BarComesTo(full)) << "the bar shows " << BarShows() << " with no job running";
  EXPECT_TRUE(boxes_.Shown().empty());
}

INSTANTIATE_TEST_SUITE_P(EndingFirst, ConcurrencyBar, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int>& param_info) {
                           return param_info.param == 1 ? std::string("NewerJob")
                                                        : std::string("OlderJob");
                         });

// ---- A burst

TEST_F(ConcurrencyJobs, BurstGivesOneCorrectLinePerSucceedingJobAndTheCursorLastsToTheEnd) {
  std::vector<std::string> expected_lines;
  std::vector<std::pair<std::string, std::string>> expected_failures;  // path, reason

  // One file job is held from the start: while it is, a job is known to be running.
  const std::string anchor = dir_.Write("anchor.bin", RandomBytes(50000, 1));
  expected_lines.push_back(Md5sumOfFile(anchor) + "   " + anchor);
  gate_.Hold(anchor);

  std::vector<std::string> drops;
  for (int i = 0; i < 5; ++i) {
    std::string p = dir_.Write(
        "good" + std::to_string(i) + ".bin",
        RandomBytes(static_cast<size_t>(1000 + 123457 * i), 20u + static_cast<unsigned>(i)));
    drops.push_back(p);
    expected_lines.push_back(Md5sumOfFile(p) + "   " + p);
  }
  const std::string missing = dir_.Path() + "/missing.bin";
  const std::string folder = dir_.Path() + "/folder";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const std::string broken = dir_.Write("broken.bin", RandomBytes(400000, 3));
  gate_.FailFrom(broken, 300000, EIO);
  const std::string last = dir_.Write("last.bin", RandomBytes(4096, 4));
  drops.insert(drops.begin() + 1, missing);
  drops.insert(drops.begin() + 3, folder);
  drops.insert(drops.begin() + 5, broken);
  drops.push_back(last);
  ASSERT_EQ(drops.size(), 9u);
  expected_lines.push_back(Md5sumOfFile(last) + "   " + last);
  expected_failures = {{missing, SystemErrorText(ENOENT)},
                       {folder, SystemErrorText(EISDIR)},
                       {broken, SystemErrorText(EIO)}};

  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
  ticker.start(5);

  DropFilesOnMainWindow({anchor});
  ASSERT_TRUE(WaitUntil([&] { return gate_.Waiting(anchor); }));
  platform::DrainUiQueue();
  EXPECT_EQ(Screen->Cursor(), crAppStart);

  int not_busy = 0;
  auto sample = [&not_busy] {
    if (Screen->Cursor() != crAppStart) ++not_busy;
  };
  size_t next_drop = 0;
  for (int i = 0; i < 50; ++i) {
    std::string text =
        i % 7 == 0 ? " 中文 " + std::to_string(i) : "burst  " + std::to_string(i % 45);
    FormMain->edtMD5String->SetText(text);
    FormMain->btnMD5StrCompute->Click();
    expected_lines.push_back(OpenSslMd5(text) + "   " + text);
    if (i % 5 == 4 && next_drop < drops.size()) DropFilesOnMainWindow({drops[next_drop++]});
    sample();
    if (i % 10 == 0) testing_support::Pump(1);
  }
  ASSERT_EQ(next_drop, drops.size());
  ASSERT_TRUE(WaitUntil([&] {
    sample();
    return TThread::LiveCount() == 1;
  })) << "jobs other than the held one did not end";
  platform::DrainUiQueue();
  sample();
  EXPECT_EQ(not_busy, 0) << "the cursor went back to the default while a job ran";

  gate_.Release(anchor);
  ASSERT_TRUE(WaitForAllJobs());
  ticker.stop();
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EXPECT_GT(ticks, 0) << "the window's timer never ticked while the jobs ran";

  EXPECT_EQ(Sorted(ResultLines()), Sorted(expected_lines));
  std::vector<std::pair<std::string, std::string>> shown;
  for (const MessageBoxRequest& box : boxes_.Shown()) {
    EXPECT_EQ(box.caption, Application->Title());
    EXPECT_EQ(box.flags, MB_ICONSTOP | MB_OK);
    bool matched = false;
    for (const auto& f : expected_failures) {
      if (box.text.find(f.first) != std::string::npos &&
          box.text.find(f.second) != std::string::npos) {
        shown.push_back(f);
        matched = true;
      }
    }
    EXPECT_TRUE(matched) << "unexpected box: " << box.text;
  }
  std::sort(shown.begin(), shown.end());
  std::sort(expected_failures.begin(), expected_failures.end());
  EXPECT_EQ(shown, expected_failures);
  EXPECT_EQ(FormMain->edtMD5FileName->Text(), "") << "the last drop succeeded: its box is emptied";
}

// ---- Quitting while a job runs
//
// The message loop ends and the windows go only once no job is alive; a job still running
// keeps them (hidden), and what it carries afterwards is dropped. Application::Run can end
// only once a process, so each case runs in a fresh process of the test binary.

constexpr const char* kExitPathVar = "QM_TEST_EXIT_PATH";
constexpr const char* kExitModeVar = "QM_TEST_EXIT_MODE";

struct ExitCase {
  const char* name;
  const char* mode;  // "ends": the job ends after the loop; "stuck": it never does
};
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class ConcurrencyExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ConcurrencyExit, QuittingWithAFileJobRunningIsClean) {
  testing_support::TempDir dir;
  const std::string path = dir.Write("running.bin", RandomBytes(200000, 9));
  testing_support::ChildRun run = testing_support::RunTestInFreshProcess(
      "ConcurrencyExitChild.DISABLED_QuitWhileAFileJobRuns", -1,
      {{kExitPathVar, path}, {kExitModeVar, GetParam().mode}});
  EXPECT_TRUE(run.passed) << "exit code " << run.exit_code << ", output:\n" << run.output;
}

INSTANTIATE_TEST_SUITE_P(Jobs, ConcurrencyExit,
                         ::testing::Values(ExitCase{"JobEndsAfterTheLoop", "ends"},
                                           ExitCase{"JobStuckAtExit", "stuck"}),
                         [](const ::testing::TestParamInfo<ExitCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// Runs only in the process that the test above starts: the program's start-up, a drop, and
// the main window closed while the job is held in its first read.
TEST(ConcurrencyExitChild, DISABLED_QuitWhileAFileJobRuns) {
  const char* path_var = std::getenv(kExitPathVar);
  const char* mode_var = std::getenv(kExitModeVar);
  ASSERT_TRUE(path_var && mode_var) << "started without " << kExitPathVar;
  const std::string path = path_var;
  const bool stuck = std::string(mode_var) == "stuck";

  testing_support::ScopedLocale locale("C.UTF-8");
  testing_support::MessageBoxRecorder boxes;
  // Reachable to the end: a stuck job sits in it while the process exits.
  static ReadGate* gate = new ReadGate;
  gate->Hold(path);

  Application->SetTitle("Quillmere!");
  Application->CreateForm(FormMain);
  Application->CreateForm(FormMD5Cmp);
  bool held = false;
  Application->SetOnRunStarted([&] {
    DropFilesOnMainWindow({path});
    held = WaitUntil([&] { return gate->Waiting(path); });
    FormMain->Close();
  });
  Application->Run();

  ASSERT_TRUE(held) << "the job never reached its first read";
  EXPECT_TRUE(Application->Terminated());
  EXPECT_FALSE(platform::UiIsOpen());
  EXPECT_EQ(TThread::LiveCount(), 1);
  ASSERT_NE(FormMain, nullptr);
  EXPECT_FALSE(FormMain->Visible()) << "the window stays on screen after quitting";
  if (stuck) return;  // the process ends with the job still waiting in its read

  gate->Release(path);
  for (int waited_ms = 0; TThread::LiveCount() > 0 && waited_ms < 120000; waited_ms += 5) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(TThread::LiveCount(), 0);
  platform::DrainUiQueue();
  EXPECT_EQ(FormMain->mmoMD5->Lines()->Count(), 0) << "a write carried after the loop ended ran";
  EXPECT_EQ(FormMain->edtMD5FileName->Text(), path);
  EXPECT_TRUE(boxes.Shown().empty());
}

}  // namespace
