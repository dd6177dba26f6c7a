// The fixture of the job tests: the two windows as start-up makes them, a UTF-8 locale (the
// process's own may be "C", which holds no Chinese), every message box recorded, a folder for
// the files, and no job left over from another test. The windows go first, after every job
// has ended; the folder after them.
#pragma once

#include <gtest/gtest.h>

#include "platform/Thread.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ProgramWindows.h"
#include "tests/support/ScopedLocale.h"
#include "tests/support/TempDir.h"

namespace testing_support {

class JobFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(locale_.Ok()) << "C.UTF-8 is not available";
    ASSERT_EQ(TThread::LiveCount(), 0);
  }

  ScopedLocale locale_{"C.UTF-8"};
  TempDir dir_;
  MessageBoxRecorder boxes_;
  ProgramWindows windows_;
};

}  // namespace testing_support
