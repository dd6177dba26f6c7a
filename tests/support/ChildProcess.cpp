/*
 * Starts child processes by fork and exec, and reruns one test of this binary in a child whose
 * output goes to an unlinked temporary file. StartChild builds the environment and argv before
 * forking. RunTestInFreshProcess polls the child, kills it after ten minutes, then reads the file
 * back and judges gtest's output.
 */
#include "tests/support/ChildProcess.h"

#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/Failures.h"

namespace testing_support {

pid_t StartChild(const ChildCommand& command) {
  std::vector<std::string> vars;
  // Keeps each inherited variable that command.env does not name, so a name listed with no value
  // is removed.
  for (char** e = environ; *e; ++e) {
    std::string var = *e;
    std::string key = var.substr(0, var.find('='));
    bool changed = false;
    for (const auto& kv : command.env) changed = changed || kv.first == key;
    if (!changed) vars.push_back(var);
  }
  // Only entries with a value are added back; {XDG_RUNTIME_DIR, nullopt} just drops that variable.
  for (const auto& kv : command.env) {
    if (kv.second) vars.push_back(kv.first + "=" + *kv.second);
  }
  std::vector<std::string> args = command.argv;
  std::vector<char*> argv, envp;
  // args is a copy, so its strings stay alive and writable for the char* arrays exec takes.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  if (args.empty()) return -1;
  const std::string program = command.program.empty() ? args[0] : command.program;

  pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (command.stdin_fd >= 0) ::dup2(command.stdin_fd, 0);
  if (command.stdout_fd >= 0) ::dup2(command.stdout_fd, 1);
  if (command.stderr_fd >= 0) ::dup2(command.stderr_fd, 2);
  // Groups and gid are set before setuid, since after setuid a non-root process could no longer
  // change them.
  if (command.uid >= 0) {
    auto id = static_cast<uid_t>(command.uid);
    if (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(id)) != 0 ||
        ::setuid(id) != 0) {
      ::_exit(126);
    }
  }
  if (command.search_path) {
    ::execvpe(program.c_str(), argv.data(), envp.data());
  } else {
    ::execve(program.c_str(), argv.data(), envp.data());
  }
  ::_exit(127);
}

ChildRun RunTestInFreshProcess(const std::string& test_name, int uid,
                               const std::vector<std::pair<std::string, std::string>>& env) {
  ChildRun run;
  char out_name[] = "/tmp/quillmere-child-XXXXXX";
  // Unlinked at once: the open descriptor keeps the file, which vanishes when closed.
  int out_fd = mkstemp(out_name);
  if (out_fd < 0) {
    ReportFailure("mkstemp failed");
    return run;
  }
  ::unlink(out_name);

  ChildCommand command;
  command.program = "/proc/self/exe";
  command.argv = {"quillmere_tests", "--gtest_filter=" + test_name,
                  "--gtest_also_run_disabled_tests", "--gtest_color=no"};
  command.env.push_back({"XDG_RUNTIME_DIR", std::nullopt});
  for (const auto& kv : env) command.env.push_back({kv.first, kv.second});
  command.stdout_fd = out_fd;
  command.stderr_fd = out_fd;
  command.uid = uid;
  pid_t pid = StartChild(command);
  if (pid < 0) {
    ::close(out_fd);
    ReportFailure("fork failed");
    return run;
  }

  // Only a guard against a hang, never a measure: sanitizer builds are slow.
  int status = 0;
  bool ended = false;
  for (int waited_ms = 0; waited_ms < 600000; waited_ms += 10) {
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      ended = true;
      break;
    }
    ::usleep(10000);
  }
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    ReportFailure("the child process for " + test_name + " hung and was killed");
  }
  if (ended && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);

  ::lseek(out_fd, 0, SEEK_SET);
  // Child and parent share the file offset, hence the rewind above; reading stops at end of file
  // or error.
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(out_fd, buf, sizeof buf);
    if (n <= 0) break;
    run.output.append(buf, static_cast<size_t>(n));
  }
  ::close(out_fd);
  // A pass needs exit 0, gtest's line for one passed test, and no skip, so a filter matching
  // nothing fails.
  run.passed = run.exit_code == 0 && run.output.find("[  PASSED  ] 1 test.") != std::string::npos &&
               run.output.find("[  SKIPPED ]") == std::string::npos;
  return run;
}

}  // namespace testing_support
