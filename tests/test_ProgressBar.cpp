// The progress bar driven from worker threads, as a file digest drives it.
#include <gtest/gtest.h>

#include <QProgressBar>
#include <atomic>
#include <climits>
#include <thread>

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

}  // namespace
