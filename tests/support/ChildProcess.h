// Child processes started with fork and exec, and one test of this binary run again in a fresh
// process of its own. POSIX only; needs no test framework, so that the benchmark starts its
// children through it too.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct ChildCommand {
  std::vector<std::string> argv;
  // The program's path; empty: argv[0]. With search_path, a name looked up in PATH.
  std::string program;
  bool search_path = false;
  // Variables set (a value) or removed (none) over this process's environment.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  // Where its standard streams go; -1 keeps this process's. Other descriptors are inherited
  // unless they are close-on-exec.
  int stdin_fd = -1;
  int stdout_fd = -1;
  int stderr_fd = -1;
  // >= 0: it runs as that user and its group (root drops its privileges first).
  int uid = -1;
};

// Forks and execs command. Everything the child needs is built before the fork: between fork
// and exec only system calls, so Qt is never used in a forked copy. Returns the child's pid,
// or -1 when fork failed. A child that cannot exec ends with 127; one that cannot drop its
// privileges, with 126.
pid_t StartChild(const ChildCommand& command);

// How a test run in a fresh process of its own ended.
struct ChildRun {
  int exit_code = -1;   // -1: killed by a signal or by the guard against hangs
  bool passed = false;  // gtest reported that exactly one test ran and passed
  std::string output;   // its stdout and stderr
};

// Runs this test binary again in a fresh process, with only test_name, which should be a
// DISABLED_ test so that ordinary runs leave it alone. uid >= 0: the process runs as that user
// and its group. env: extra variables for it. XDG_RUNTIME_DIR is not passed on.
ChildRun RunTestInFreshProcess(const std::string& test_name, int uid,
                               const std::vector<std::pair<std::string, std::string>>& env);

}  // namespace testing_support
