// The progress bar driven from worker threads, as a file digest drives it.
#include <gtest/gtest.h>

#include <QProgressBar>
#include <atomic>
#include <climits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Controls.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::WaitUntil;

QProgressBar* BarWidget(const TProgressBar& bar) {
  return static_cast<QProgressBar*>(bar.Widget());
}

// The worker's last steps race the UI's throttled refresh, which runs while the worker
// steps; however the two interleave, the bar must end showing the last step.
TEST(ProgressBar, TheLastStepsOfAWorkerAreAlwaysDrawn) {
  TComponent owner(nullptr);
  auto* bar = new TProgressBar(&owner);
  for (int round = 0; round < 150; ++round) {
    const int steps = 1 + round * 37 % 400;
    bar->SetMax(steps);
    bar->SetPosition(0);
    std::atomic<bool> done{false};
    std::thread worker([&] {
      for (int i = 0; i < steps; ++i) {
        bar->StepBy(1);
        // About a microsecond between steps, like a digest hashing its 1 KiB blocks.
        for (volatile int spin = 0; spin < 200; spin = spin + 1) {
        }
      }
      done.store(true);
    });
    ASSERT_TRUE(WaitUntil([&] { return done.load(); }, 10000));
    worker.join();
    ASSERT_TRUE(WaitUntil([&] { return BarWidget(*bar)->value() == steps; }, 2000))
        << "round " << round << ": the bar shows " << BarWidget(*bar)->value() << " of " << steps;
    EXPECT_EQ(bar->Position(), steps);
  }
}

struct RangeCase {
  int min, max, position;
};

class ProgressBarRange : public ::testing::TestWithParam<RangeCase> {};

// Ranges at the ends of int are drawn without overflow, and an empty one never as Qt's busy
// animation.
TEST_P(ProgressBarRange, ExtremeRangesAreDrawnStill) {
  const RangeCase& c = GetParam();
  TComponent owner(nullptr);
  auto* bar = new TProgressBar(&owner);
  bar->SetMin(c.min);
  bar->SetMax(c.max);
  bar->SetPosition(c.position);
  bar->Refresh();
  QProgressBar* widget = BarWidget(*bar);
  EXPECT_LT(widget->minimum(), widget->maximum());
  EXPECT_GE(widget->value(), widget->minimum());
  EXPECT_LE(widget->value(), widget->maximum());
}

INSTANTIATE_TEST_SUITE_P(Extremes, ProgressBarRange,
                         ::testing::Values(RangeCase{INT_MAX, INT_MAX, INT_MAX},
                                           RangeCase{INT_MIN, INT_MIN, INT_MIN},
                                           RangeCase{INT_MAX, INT_MIN, 0},
                                           RangeCase{INT_MIN, INT_MAX, INT_MAX},
                                           RangeCase{0, 0, 5}));

// ---- Tracks: several digests on the one bar

// What the widget shows once brought up to date (steps are drawn a frame later).
std::string Shows(TProgressBar& bar) {
  bar.Refresh();
  QProgressBar* w = BarWidget(bar);
  return std::to_string(w->value()) + "/" + std::to_string(w->maximum());
}

// A digest's track as the engine drives it: a range, then steps, and Finish once complete.
void Drive(TProgressBar::TTrack& track, int max, int steps, bool finish) {
  track.SetMax(max);
  track.SetPosition(0);
  for (int i = 0; i < steps; ++i) track.StepBy(1);
  if (finish) track.Finish();
}

// Tracks come and go on the UI thread here; the widget is brought up to date at each change.
TEST(ProgressBarTracks, TheNewestIsShownAndEachThatLeavesHandsTheBarBack) {
  TComponent owner(nullptr);
  auto* bar = new TProgressBar(&owner);
  {
    TProgressBar::TTrack older(*bar);
    Drive(older, 1000, 300, false);
    EXPECT_EQ(Shows(*bar), "300/1000");
    {
      TProgressBar::TTrack newer(*bar);
      Drive(newer, 50, 10, false);
      EXPECT_EQ(Shows(*bar), "10/50");
      older.StepBy(5);  // the older digest goes on meanwhile
      EXPECT_EQ(Shows(*bar), "10/50");
      Drive(newer, 50, 51, true);
      EXPECT_EQ(Shows(*bar), "50/50");
      EXPECT_EQ(bar->TrackCount(), 2);
    }
    EXPECT_EQ(Shows(*bar), "305/1000") << "the older track at its own position";
    EXPECT_EQ(bar->Position(), 305);
    EXPECT_EQ(bar->Max(), 1000);
    Drive(older, 1000, 1001, true);
  }
  EXPECT_EQ(bar->TrackCount(), 0);
  EXPECT_EQ(Shows(*bar), "1000/1000") << "the last to leave stays shown";
  EXPECT_EQ(bar->SteppedSincePosition(), 1001);
}

TEST(ProgressBarTracks, AnOlderTrackThatEndsLeavesTheNewerShown) {
  TComponent owner(nullptr);
  auto* bar = new TProgressBar(&owner);
  auto older = std::make_unique<TProgressBar::TTrack>(*bar);
  Drive(*older, 1000, 300, false);
  TProgressBar::TTrack newer(*bar);
  Drive(newer, 50, 10, false);
  Drive(*older, 1000, 1001, true);
  older.reset();
  EXPECT_EQ(Shows(*bar), "10/50") << "full while the newer digest runs";
}

struct FinishCase {
  const char* name;
  int max, steps;
  bool finish;
  const char* shown;
};
void PrintTo(const FinishCase& c, std::ostream* os) { *os << c.name; }

class ProgressBarFinish : public ::testing::TestWithParam<FinishCase> {};

// A complete digest is full whatever its range, an empty file's (a range of 0) included; one
// that stopped at a read error keeps where it stopped.
TEST_P(ProgressBarFinish, ACompleteDigestLeavesTheBarFull) {
  const FinishCase& c = GetParam();
  TComponent owner(nullptr);
  auto* bar = new TProgressBar(&owner);
  {
    TProgressBar::TTrack track(*bar);
    Drive(track, c.max, c.steps, c.finish);
  }
  EXPECT_EQ(Shows(*bar), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Digests, ProgressBarFinish,
                         ::testing::Values(FinishCase{"EmptyFile", 0, 0, true, "1/1"},
                                           FinishCase{"UnderAKiB", 0, 1, true, "1/1"},
                                           FinishCase{"PartialLastBlock", 2, 3, true, "2/2"},
                                           FinishCase{"WholeBlocks", 2, 2, true, "2/2"},
                                           FinishCase{"StoppedByAReadError", 10, 4, false, "4/10"},
                                           FinishCase{"EmptyAndStopped", 0, 0, false, "0/1"}),
                         [](const ::testing::TestParamInfo<FinishCase>& p) {
                           return std::string(p.param.name);
                         });

// Steps from many threads, each on a track of its own, while tracks come and go.
TEST(ConcurrencyProgressBarTracks, TracksJoinStepAndLeaveFromManyThreads) {
  TComponent owner(nullptr);
  auto* bar = new TProgressBar(&owner);
  std::atomic<int> running{8};
  std::vector<std::thread> workers;
  for (int t = 0; t < 8; ++t) {
    workers.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round) {
        TProgressBar::TTrack track(*bar);
        Drive(track, 100 + t, 100 + t + round % 2, true);
      }
      running.fetch_sub(1);
    });
  }
  ASSERT_TRUE(WaitUntil([&] { return running.load() == 0; }, 60000));
  for (std::thread& w : workers) w.join();
  EXPECT_EQ(bar->TrackCount(), 0);
  ASSERT_TRUE(
      WaitUntil([&] { return BarWidget(*bar)->value() == BarWidget(*bar)->maximum(); }, 2000))
      << Shows(*bar);
}

}  // namespace
