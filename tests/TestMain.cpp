// Every test runs against the real layer on Qt's offscreen platform, with the application
// object initialised once, as the program's start-up does.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Forms.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Application->Initialize();
  return RUN_ALL_TESTS();
}
