// The program's two real windows, for one test or for a whole suite, and what the main
// window's list holds.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// The program's two windows, created as start-up creates them (FormMain, FormMD5Cmp set),
// shown, and destroyed at the end of the test after every job has ended.
class ProgramWindows {
 public:
  ProgramWindows();
  ~ProgramWindows();
};

// The two windows for a whole suite: a fixture derived from it calls OpenWindows in its
// SetUpTestSuite and CloseWindows in its TearDownTestSuite.
class SharedProgramWindows {
 protected:
  // Returns once the main window shows.
  static void OpenWindows();
  static void CloseWindows();

 private:
  static std::unique_ptr<ProgramWindows> windows_;
};

// The result lines of the main window's list, in order.
std::vector<std::string> ResultLines();

}  // namespace testing_support
