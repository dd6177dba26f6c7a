// Every test runs against the real layer on Qt's offscreen platform, with the application
// object initialised once, as the program's start-up does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/Forms.h"
#include "tests/support/Failures.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  testing_support::SetFailureReport([](const std::string& what) { ADD_FAILURE() << what; });
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Application->Initialize();
  return RUN_ALL_TESTS();
}
