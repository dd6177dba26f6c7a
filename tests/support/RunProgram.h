// The program's own start-up, run inside the test process.
#pragma once

#include <functional>

namespace testing_support {

// Runs the program's own start-up (WinMain) in this process. while_running runs once the
// message loop has started; then the program is told to end. Returns WinMain's exit code.
// The end of the loop closes the UI for the rest of the process, so this works once per
// process: CTest runs each test in its own; by hand, pick one test with --gtest_filter.
// Afterwards FormMain and FormMD5Cmp point at destroyed windows.
int RunProgram(const std::function<void()>& while_running);

}  // namespace testing_support
