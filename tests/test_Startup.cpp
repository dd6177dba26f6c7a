// The program's own start-up (WinMain), run in a test process. Its end closes the UI for the
// rest of that process, so each run is a DISABLED_ test that a visible one runs in a fresh
// process of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/LayoutResources.h"
#include "platform/qt/QtProcess.h"
#include "tests/support/TestSupport.h"
#include "ui/frmMD5Cmp.h"
#include "ui/frmMain.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);

namespace {

using testing_support::MessageBoxRecorder;

void ExpectPassesAlone(const std::string& test_name) {
  testing_support::ChildRun run = testing_support::RunTestInFreshProcess(test_name, -1, {});
  EXPECT_TRUE(run.passed && run.exit_code == 0) << run.output;
}

TEST(Startup, DISABLED_Alone_ShowsTheMainWindowCentredAndCreatesTheComparisonWindowHidden) {
  MessageBoxRecorder boxes;
  bool ran = false;
  int code = testing_support::RunProgram([&ran] {
    ran = true;
    ASSERT_NE(FormMain, nullptr);
    ASSERT_NE(FormMD5Cmp, nullptr) << "the comparison window is made at start-up";
    EXPECT_EQ(Application->MainForm(), FormMain);
    EXPECT_TRUE(FormMain->Visible());
    EXPECT_TRUE(FormMain->Widget()->isVisible());
    EXPECT_FALSE(FormMD5Cmp->Visible());
    EXPECT_FALSE(FormMD5Cmp->Widget()->isVisible());
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    EXPECT_TRUE(testing_support::CentredOn(*FormMain->Widget(),
                                           QGuiApplication::primaryScreen()->availableGeometry()));
    EXPECT_EQ(Application->Title(), "Quillmere!");
    EXPECT_EQ(QCoreApplication::applicationName().toStdString(), "Quillmere!");
  });
  EXPECT_TRUE(ran) << "the message loop never started";
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(boxes.Shown().empty());
}

// Where a compositor or window manager does not honour stay-on-top, only the window system's
// link to the main window keeps the comparison window from going under it.
TEST(Startup, DISABLED_Alone_TheComparisonWindowBelongsToTheMainWindowAndStillAsksToStayOnTop) {
  MessageBoxRecorder boxes;
  int code = testing_support::RunProgram([] {
    QWidget* w = FormMD5Cmp->Widget();
    for (int shown = 1; shown <= 2; ++shown) {  // chosen again while it is open
      FormMD5Cmp->Show();
      ASSERT_TRUE(testing_support::WaitUntil([w] { return w->isVisible(); }));
      ASSERT_NE(w->windowHandle(), nullptr);
      ASSERT_NE(FormMain->Widget()->windowHandle(), nullptr);
      EXPECT_EQ(w->windowHandle()->transientParent(), FormMain->Widget()->windowHandle())
          << "shown " << shown << " time(s)";
      // X11 hears of a transient parent only for a dialog's window type.
      EXPECT_EQ(w->windowHandle()->type(), Qt::Dialog);
      EXPECT_TRUE(w->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
      // Still a window's buttons, not a dialog's.
      EXPECT_TRUE(w->windowHandle()->flags() & Qt::WindowMinimizeButtonHint);
      EXPECT_TRUE(w->windowHandle()->flags() & Qt::WindowMaximizeButtonHint);
      EXPECT_TRUE(w->windowHandle()->flags() & Qt::WindowCloseButtonHint);
    }
    EXPECT_EQ(FormMain->Widget()->windowHandle()->transientParent(), nullptr);
    EXPECT_EQ(FormMain->Widget()->windowHandle()->type(), Qt::Window);
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(boxes.Shown().empty());
}

// Restores a layout resource however the test ends.
class LayoutOverride {
 public:
  LayoutOverride(const char* name, const char* text) : name_(name) {
    platform::SetLayoutResourceOverride(name_, text);
  }
  ~LayoutOverride() { platform::SetLayoutResourceOverride(name_, nullptr); }

 private:
  std::string name_;
};

TEST(Startup, DISABLED_Alone_ShowsAFailureOnceInTheExceptionBoxAndStillExitsWithZero) {
  LayoutOverride broken("TFORMMD5CMP",
                        "object FormMD5Cmp: TFormMD5Cmp\n object x: TNoSuchClass\n end\nend\n");
  MessageBoxRecorder boxes;
  bool ran = false;
  int code = testing_support::RunProgram([&ran] { ran = true; });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(ran) << "the program went on after its start-up failed";
  ASSERT_EQ(boxes.Shown().size(), 1u);
  const MessageBoxRequest& box = boxes.Shown()[0];
  EXPECT_EQ(box.flags, static_cast<UINT>(MB_ICONSTOP | MB_OK));
  EXPECT_EQ(box.caption, "Quillmere!");
  EXPECT_NE(box.text.find("TNoSuchClass"), std::string::npos) << box.text;
  EXPECT_EQ(FormMD5Cmp, nullptr);
  ASSERT_NE(FormMain, nullptr);
  EXPECT_FALSE(FormMain->Visible()) << "no window appears when start-up fails";
}

// A failure that is not one of the program's exceptions is shown with an empty message. The
// program's naming itself (SetTitle) is the seam: the desktop hears of the new name through
// Qt's applicationNameChanged, and a listener there throws.
TEST(Startup, DISABLED_Alone_ShowsAForeignFailureWithAnEmptyMessage) {
  QMetaObject::Connection listener =
      QObject::connect(QCoreApplication::instance(), &QCoreApplication::applicationNameChanged,
                       [] { throw std::runtime_error("not one of the program's exceptions"); });
  MessageBoxRecorder boxes;
  bool ran = false;
  int code = testing_support::RunProgram([&ran] { ran = true; });
  QObject::disconnect(listener);
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(ran);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  const MessageBoxRequest& box = boxes.Shown()[0];
  EXPECT_EQ(box.text, "");
  EXPECT_EQ(box.flags, static_cast<UINT>(MB_ICONSTOP | MB_OK));
  EXPECT_EQ(box.caption, "Quillmere!");
}

TEST(Startup, ShowsTheMainWindowCentredAndCreatesTheComparisonWindowHidden) {
  ExpectPassesAlone(
      "Startup.DISABLED_Alone_ShowsTheMainWindowCentredAndCreatesTheComparisonWindowHidden");
}
TEST(Startup, ShowsAFailureOnceInTheExceptionBoxAndStillExitsWithZero) {
  ExpectPassesAlone(
      "Startup.DISABLED_Alone_ShowsAFailureOnceInTheExceptionBoxAndStillExitsWithZero");
}
TEST(Startup, TheComparisonWindowBelongsToTheMainWindowAndStillAsksToStayOnTop) {
  ExpectPassesAlone(
      "Startup.DISABLED_Alone_TheComparisonWindowBelongsToTheMainWindowAndStillAsksToStayOnTop");
}
TEST(Startup, ShowsAForeignFailureWithAnEmptyMessage) {
  ExpectPassesAlone("Startup.DISABLED_Alone_ShowsAForeignFailureWithAnEmptyMessage");
}

}  // namespace

// ---------------------------------------------------------------------------------------
// How the process ends: signals, a lost display, no display, and Qt's own options on the
// command line. These run real processes (this test binary, or the program itself) and look
// at them from outside: their exit status and their stderr.

namespace {

// A process started from here, its stdout and stderr each in a file of its own.
class Child {
 public:
  // env: variables to set, or (with no value) to remove, over this process's environment.
  Child(const std::vector<std::string>& args,
        const std::vector<std::pair<std::string, std::optional<std::string>>>& env) {
    out_ = OpenScratch();
    err_ = OpenScratch();
    testing_support::ChildCommand command;
    command.argv = args;
    command.env = env;
    command.stdout_fd = out_;
    command.stderr_fd = err_;
    pid_ = testing_support::StartChild(command);
  }
  ~Child() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
    ::close(err_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t Pid() const { return pid_; }
  bool Running() {
    if (ended_) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) Ended(status);
    return !ended_;
  }
  // Waits, as a guard against a hang and never as a measure, until cond holds or the
  // process has ended.
  bool WaitFor(const std::function<bool()>& cond, int guard_ms = 120000) {
    for (int waited = 0; waited < guard_ms; waited += 10) {
      if (cond()) return true;
      if (!Running()) return cond();
      ::usleep(10000);
    }
    return cond();
  }
  // Waits for the end; false if it did not come within the guard (then the process is killed).
  bool WaitForEnd(int guard_ms = 120000) {
    if (WaitFor([this] { return !Running(); }, guard_ms)) return true;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    Ended(status);
    return false;
  }
  bool Exited() const { return exited_; }
  int ExitCode() const { return exit_code_; }
  int Signal() const { return signal_; }
  std::string Out() const { return Read(out_); }
  std::string Err() const { return Read(err_); }
  std::string Describe() const {
    std::ostringstream s;
    if (exited_)
      s << "exited with status " << exit_code_;
    else if (signal_)
      s << "killed by signal " << signal_;
    else
      s << "still running";
    s << "\n--- stderr:\n" << Err() << "--- stdout:\n" << Out();
    return s.str();
  }

 private:
  static int OpenScratch() {
    char name[] = "/tmp/quillmere-child-XXXXXX";
    int fd = ::mkstemp(name);
    if (fd >= 0) ::unlink(name);
    return fd;
  }
  static std::string Read(int fd) {
    std::string text;
    char buf[4096];
    for (off_t at = 0;;) {
      ssize_t n = ::pread(fd, buf, sizeof buf, at);
      if (n <= 0) break;
      text.append(buf, static_cast<size_t>(n));
      at += n;
    }
    return text;
  }
  void Ended(int status) {
    ended_ = true;
    exited_ = WIFEXITED(status);
    exit_code_ = exited_ ? WEXITSTATUS(status) : -1;
    signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool ended_ = false;
  bool exited_ = false;
  int exit_code_ = -1;
  int signal_ = 0;
};

// A private X server (Xvfb, which picks a free display and reports it), for what only a real
// display connection shows. Tests skip without Xvfb.
class PrivateXServer {
 public:
  PrivateXServer() {
    const char* xvfb = "/usr/bin/Xvfb";
    if (::access(xvfb, X_OK) != 0) return;
    int fds[2];
    if (::pipe(fds) != 0) return;
    std::string fd_arg = std::to_string(fds[1]);
    // Only the write end goes to the server.
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    testing_support::ChildCommand command;
    command.program = xvfb;
    command.argv = {"Xvfb",        "-displayfd", fd_arg, "-screen", "0",
                    "1024x768x24", "-nolisten",  "tcp",  "-noreset"};
    command.stdin_fd = command.stdout_fd = command.stderr_fd = null;
    pid_ = testing_support::StartChild(command);
    if (null >= 0) ::close(null);
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // The server writes its display number once it accepts connections.
    while (number.find('\n') == std::string::npos && ::poll(&p, 1, 30000) > 0) {
      char buf[16];
      ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    number.erase(std::remove(number.begin(), number.end(), '\n'), number.end());
    if (!number.empty()) display_ = ":" + number;
  }
  ~PrivateXServer() { Kill(); }
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  bool Ok() const { return !display_.empty(); }
  const std::string& Display() const { return display_; }
  // Ends the server as a crash does: every client loses its connection.
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// A sparse file far larger than any test hashes to its end, removed afterwards.
class HugeFile {
 public:
  HugeFile() : path_(dir_.Path() + "/huge.bin") {
    int fd = ::open(path_.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ok_ = fd >= 0 && ::ftruncate(fd, off_t{64} << 30) == 0;
    if (fd >= 0) ::close(fd);
  }
  bool Ok() const { return ok_; }
  const std::string& Path() const { return path_; }

 private:
  testing_support::TempDir dir_;
  std::string path_;
  bool ok_ = false;
};

// The environment of a program run on the private display, as on a desktop.
std::vector<std::pair<std::string, std::optional<std::string>>> OnDisplay(
    const PrivateXServer& x, const std::string& runtime_dir) {
  return {{"QT_QPA_PLATFORM", "xcb"},
          {"DISPLAY", x.Display()},
          {"WAYLAND_DISPLAY", std::nullopt},
          {"XDG_RUNTIME_DIR", runtime_dir}};
}

// Whether the process catches sig (its handler is installed): /proc/PID/status, SigCgt.
bool Catches(pid_t pid, int sig) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigCgt:", 0) == 0) {
      unsigned long long mask = std::strtoull(line.c_str() + 7, nullptr, 16);
      return (mask >> (sig - 1)) & 1u;
    }
  }
  return false;
}

std::string ThisTestBinary() {
  char path[4096];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

std::vector<std::string> ChildTest(const std::string& name) {
  return {ThisTestBinary(), "--gtest_filter=" + name, "--gtest_also_run_disabled_tests",
          "--gtest_color=no"};
}

constexpr const char kHashingMark[] = "hashing, the progress bar moving";
constexpr const char kTeardownMark[] = "static destructors ran";

// Constructed when the test binary loads, so its destructor is among the last of the
// process's teardown: it tells whether that teardown ran.
struct TeardownWitness {
  bool armed = false;
  ~TeardownWitness() {
    if (armed) std::fprintf(stderr, "%s\n", kTeardownMark);
  }
} g_teardown_witness;

// The program itself, run as its main does, with a file job started at once that hashes
// until the process ends. Says so on stdout once the progress bar moves; run from a test
// below, which then ends the program from outside.
TEST(Startup, DISABLED_Alone_HashesUntilTheProcessEnds) {
  const char* path = std::getenv("QM_TEST_HUGE_FILE");
  ASSERT_NE(path, nullptr);
  std::string file = path;
  g_teardown_witness.armed = std::getenv("QM_TEST_WITNESS_TEARDOWN") != nullptr;
  Application->SetOnRunStarted([file] {
    testing_support::DropFilesOnMainWindow({file});
    if (testing_support::WaitUntil([] { return FormMain->pbMD5Process->Position() > 0; })) {
      std::printf("%s\n", kHashingMark);
      std::fflush(stdout);
    }
  });
  int code = platform::RunProcess(WinMain);
  ADD_FAILURE() << "the program returned " << code << " to main while its job still ran";
}

struct SignalCase {
  int signal;
  const char* name;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

// The signals that end the program as closing its window does.
const SignalCase kEndingSignals[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};

std::string SignalName(const ::testing::TestParamInfo<SignalCase>& row) { return row.param.name; }

class StartupSignal : public ::testing::TestWithParam<SignalCase> {};

// A logout (SIGHUP, then SIGTERM), a terminal's Ctrl+C (SIGINT), or kill: each closes the
// program as closing its window does, mid-hash too.
TEST_P(StartupSignal, MidHashEndsTheProgramAsClosingItsWindowDoes) {
  PrivateXServer x;
  if (!x.Ok()) GTEST_SKIP() << "no Xvfb";
  HugeFile huge;
  ASSERT_TRUE(huge.Ok());
  testing_support::TempDir runtime;
  ::chmod(runtime.Path().c_str(), 0700);
  auto env = OnDisplay(x, runtime.Path());
  env.push_back({"QM_TEST_HUGE_FILE", huge.Path()});
  Child program(ChildTest("Startup.DISABLED_Alone_HashesUntilTheProcessEnds"), env);
  ASSERT_TRUE(program.WaitFor([&] {
    return program.Out().find(kHashingMark) != std::string::npos;
  })) << program.Describe();
  ::kill(program.Pid(), GetParam().signal);
  ASSERT_TRUE(program.WaitForEnd()) << "still running after " << GetParam().name;
  EXPECT_TRUE(program.Exited() && program.ExitCode() == 0) << program.Describe();
  EXPECT_EQ(program.Err(), "") << program.Describe();
}

INSTANTIATE_TEST_SUITE_P(Startup, StartupSignal, ::testing::ValuesIn(kEndingSignals), SignalName);

constexpr const char kStuckMark[] = "the UI thread is busy for good";

// The program itself, whose UI thread, once its loop runs, never comes back to it: what a
// long call inside a library would do. Run from a test below, which signals it.
TEST(Startup, DISABLED_Alone_UiThreadNeverReturnsToTheLoop) {
  Application->SetOnRunStarted([] {
    std::printf("%s\n", kStuckMark);
    std::fflush(stdout);
    for (;;) ::sleep(1);
  });
  int code = platform::RunProcess(WinMain);
  ADD_FAILURE() << "the program returned " << code << " to main";
}

class StartupSignalWhileStuck : public ::testing::TestWithParam<SignalCase> {};

// The loop cannot act on the signal: the watchdog beside it ends the process, as a close does.
// The guard only detects a hang.
TEST_P(StartupSignalWhileStuck, EndsTheProgramWithStatusZero) {
  PrivateXServer x;
  if (!x.Ok()) GTEST_SKIP() << "no Xvfb";
  testing_support::TempDir runtime;
  ::chmod(runtime.Path().c_str(), 0700);
  Child program(ChildTest("Startup.DISABLED_Alone_UiThreadNeverReturnsToTheLoop"),
                OnDisplay(x, runtime.Path()));
  ASSERT_TRUE(program.WaitFor([&] { return program.Out().find(kStuckMark) != std::string::npos; }))
      << program.Describe();
  ::kill(program.Pid(), GetParam().signal);
  ASSERT_TRUE(program.WaitForEnd(10000)) << "still running 10 s after " << GetParam().name;
  EXPECT_TRUE(program.Exited() && program.ExitCode() == 0) << program.Describe();
  EXPECT_EQ(program.Err(), "") << program.Describe();
}

INSTANTIATE_TEST_SUITE_P(Startup, StartupSignalWhileStuck, ::testing::ValuesIn(kEndingSignals),
                         SignalName);

// The X server goes away mid-hash (a crash, the end of a remote session): the program ends at
// once, and runs no teardown that its job could still reach.
TEST(Startup, EndsAtOnceWithoutTeardownWhenTheDisplayIsLostMidHash) {
  PrivateXServer x;
  if (!x.Ok()) GTEST_SKIP() << "no Xvfb";
  HugeFile huge;
  ASSERT_TRUE(huge.Ok());
  testing_support::TempDir runtime;
  ::chmod(runtime.Path().c_str(), 0700);
  auto env = OnDisplay(x, runtime.Path());
  env.push_back({"QM_TEST_HUGE_FILE", huge.Path()});
  env.push_back({"QM_TEST_WITNESS_TEARDOWN", "1"});
  Child program(ChildTest("Startup.DISABLED_Alone_HashesUntilTheProcessEnds"), env);
  ASSERT_TRUE(program.WaitFor([&] {
    return program.Out().find(kHashingMark) != std::string::npos;
  })) << program.Describe();
  x.Kill();
  ASSERT_TRUE(program.WaitForEnd()) << "still running after its display was lost";
  EXPECT_TRUE(program.Exited() && program.ExitCode() != 0)
      << "a lost display is no success, and no crash either: " << program.Describe();
  EXPECT_EQ(program.Err().find(kTeardownMark), std::string::npos) << program.Describe();
}

struct NoDisplayCase {
  const char* name;
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
};

void PrintTo(const NoDisplayCase& c, std::ostream* os) { *os << c.name; }

class StartupNoDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

// The program itself, with no display to open: one line on stderr, a non-zero status.
TEST_P(StartupNoDisplay, SaysSoInOneLineAndExitsNonZero) {
  Child program({QM_PROGRAM_PATH}, GetParam().env);
  ASSERT_TRUE(program.WaitForEnd()) << program.Describe();
  EXPECT_TRUE(program.Exited() && program.ExitCode() != 0) << program.Describe();
  std::string err = program.Err();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_FALSE(err.empty() || err.back() != '\n') << err;
  EXPECT_NE(err.find("显示"), std::string::npos) << err;
  EXPECT_EQ(program.Out(), "");
}

// A display number no X server listens on.
std::string UnusedDisplay() {
  for (int n = 4242;; ++n) {
    std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
    std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
    if (::access(socket.c_str(), F_OK) != 0 && ::access(lock.c_str(), F_OK) != 0) {
      return ":" + std::to_string(n);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Startup, StartupNoDisplay,
    ::testing::Values(NoDisplayCase{"NothingSet",
                                    {{"QT_QPA_PLATFORM", std::nullopt},
                                     {"DISPLAY", std::nullopt},
                                     {"WAYLAND_DISPLAY", std::nullopt}}},
                      NoDisplayCase{"DisplayWithNoServer",
                                    {{"QT_QPA_PLATFORM", std::nullopt},
                                     {"DISPLAY", UnusedDisplay()},
                                     {"WAYLAND_DISPLAY", std::nullopt}}},
                      NoDisplayCase{"UnknownPlatform", {{"QT_QPA_PLATFORM", "no-such-platform"}}}),
    [](const ::testing::TestParamInfo<NoDisplayCase>& row) { return std::string(row.param.name); });

// An X display that takes connections and never says a word: a listening socket nobody
// accepts from. The kernel completes each connection from its backlog, so the client's
// setup request is sent and its wait for the answer is for ever. Abstract, where libxcb
// looks first, for a display number nothing else uses.
class SilentXDisplay {
 public:
  SilentXDisplay() {
    for (int n = 4342; n < 4442 && fd_ < 0; ++n) {
      const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
      const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
      if (::access(path.c_str(), F_OK) == 0 || ::access(lock.c_str(), F_OK) == 0) continue;
      int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::memcpy(address.sun_path + 1, path.data(), path.size());  // sun_path[0] = 0: abstract
      const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
      if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 && ::listen(fd, 16) == 0) {
        fd_ = fd;
        display_ = ":" + std::to_string(n);
      } else {
        ::close(fd);
      }
    }
  }
  ~SilentXDisplay() {
    if (fd_ >= 0) ::close(fd_);
  }
  SilentXDisplay(const SilentXDisplay&) = delete;
  SilentXDisplay& operator=(const SilentXDisplay&) = delete;
  bool Ok() const { return fd_ >= 0; }
  const std::string& Display() const { return display_; }

 private:
  int fd_ = -1;
  std::string display_;
};

struct SilentDisplayCase {
  const char* name;
  std::optional<std::string> platform;  // QT_QPA_PLATFORM
};

void PrintTo(const SilentDisplayCase& c, std::ostream* os) { *os << c.name; }

class StartupSilentDisplay : public ::testing::TestWithParam<SilentDisplayCase> {};

// A display that never answers is no display: one line on stderr naming it, a non-zero status,
// never a start that waits for ever. No Wayland display is there to fall back on.
TEST_P(StartupSilentDisplay, SaysSoInOneLineAndExitsNonZero) {
  SilentXDisplay silent;
  ASSERT_TRUE(silent.Ok()) << "no free display number for the silent display";
  testing_support::TempDir runtime;
  Child program({QM_PROGRAM_PATH}, {{"QT_QPA_PLATFORM", GetParam().platform},
                                    {"DISPLAY", silent.Display()},
                                    {"WAYLAND_DISPLAY", std::nullopt},
                                    {"WAYLAND_SOCKET", std::nullopt},
                                    {"XDG_RUNTIME_DIR", runtime.Path()}});
  ASSERT_TRUE(program.WaitForEnd(60000)) << "start-up still waits on the display";
  EXPECT_TRUE(program.Exited() && program.ExitCode() != 0) << program.Describe();
  std::string err = program.Err();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("显示"), std::string::npos) << err;
  EXPECT_NE(err.find(silent.Display()), std::string::npos) << err;
  EXPECT_EQ(program.Out(), "");
}

INSTANTIATE_TEST_SUITE_P(Startup, StartupSilentDisplay,
                         ::testing::Values(SilentDisplayCase{"ChosenByTheProgram", std::nullopt},
                                           SilentDisplayCase{"X11AskedFor", std::string("xcb")}),
                         [](const ::testing::TestParamInfo<SilentDisplayCase>& row) {
                           return std::string(row.param.name);
                         });

struct QtOptionCase {
  const char* name;
  std::vector<std::string> options;
};

void PrintTo(const QtOptionCase& c, std::ostream* os) { *os << c.name; }

class StartupQtOptions : public ::testing::TestWithParam<QtOptionCase> {};

// The program takes no arguments, and Qt's own options on its command line change nothing:
// it starts on the desktop's display as ever, says nothing, and ends with 0 when asked to.
TEST_P(StartupQtOptions, ChangeNothing) {
  PrivateXServer x;
  if (!x.Ok()) GTEST_SKIP() << "no Xvfb";
  testing_support::TempDir runtime;
  ::chmod(runtime.Path().c_str(), 0700);
  std::vector<std::string> args = {QM_PROGRAM_PATH};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  Child program(args, OnDisplay(x, runtime.Path()));
  // Once it catches SIGTERM, its windows are made and its message loop is about to run.
  ASSERT_TRUE(program.WaitFor([&] { return Catches(program.Pid(), SIGTERM); }))
      << program.Describe();
  ::kill(program.Pid(), SIGTERM);
  ASSERT_TRUE(program.WaitForEnd()) << program.Describe();
  EXPECT_TRUE(program.Exited() && program.ExitCode() == 0) << program.Describe();
  EXPECT_EQ(program.Err(), "") << program.Describe();
}

INSTANTIATE_TEST_SUITE_P(
    Startup, StartupQtOptions,
    ::testing::Values(QtOptionCase{"Platform", {"-platform", "no-such-platform"}},
                      QtOptionCase{"Style", {"-style", "no-such-style"}},
                      QtOptionCase{"Display", {"-display", ":4242"}},
                      QtOptionCase{"StyleSheet", {"-stylesheet", "/no/such/sheet.qss"}}),
    [](const ::testing::TestParamInfo<QtOptionCase>& row) { return std::string(row.param.name); });

}  // namespace
