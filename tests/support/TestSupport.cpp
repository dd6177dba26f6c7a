/*
 * Implements the Linux test helpers on Qt and POSIX: waiting while the Qt event loop runs, the
 * program's two windows, temporary folders, md5sum as an outside oracle, and simulated file drops.
 * It also covers a process-wide locale switch, a gate on TFileStream reads, and running one test
 * in a fresh child process. WaitUntil and Pump process Qt events in 5 ms slices with a 1 ms sleep
 * between them, so work posted to the UI thread runs while a test waits. The read gate keeps its
 * rules in one never-freed, mutex-guarded map keyed by device and inode, and GatedRead consults it
 * on each read.
 */
#include "tests/support/TestSupport.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QRect>
#include <QThread>
#include <QWidget>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <utility>

#include "platform/FileStream.h"
#include "platform/Thread.h"
#include "platform/UiThread.h"
#include "ui/frmMD5Cmp.h"
#include "ui/frmMain.h"

// Declared here so RunProgram can call the program's start-up directly.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);

namespace testing_support {

// Polls cond and processes Qt events between polls, so work posted to the UI thread can make cond
// true. Past the timeout, cond gets one last check, so a condition that turns true at the very end
// still counts.
bool WaitUntil(const std::function<bool()>& cond, int timeout_ms) {
  QElapsedTimer timer;
  timer.start();
  while (!cond()) {
    if (timer.elapsed() > timeout_ms) return cond();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  return true;
}

// Processes events for ms milliseconds whether or not anything arrives, for waits that have no
// condition to test.
void Pump(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
}

// The handler captures this, so the destructor clears it before shown_ is destroyed; each box is
// answered IDOK without being shown.
MessageBoxRecorder::MessageBoxRecorder() {
  Application->SetMessageBoxHandler([this](const MessageBoxRequest& r) {
    shown_.push_back(r);
    return IDOK;
  });
}

MessageBoxRecorder::~MessageBoxRecorder() { Application->SetMessageBoxHandler(nullptr); }

// Both globals are set as start-up sets them, and only the main window is shown.
ProgramWindows::ProgramWindows() {
  FormMain = new TFormMain(nullptr);
  FormMD5Cmp = new TFormMD5Cmp(nullptr);
  FormMain->Show();
}

ProgramWindows::~ProgramWindows() {
  // Waits up to 60 s for every TThread to end; a timeout fails the test, but the windows are
  // destroyed anyway.
  EXPECT_TRUE(WaitUntil([] { return TThread::LiveCount() == 0; }, 60000))
      << "jobs still running at the end of the test";
  Pump(30);  // let the last carried writes land
  delete FormMD5Cmp;
  FormMD5Cmp = nullptr;
  // Runs on the main window only after the compare window has been deleted.
  FormMain->BeforeDestruction();
  delete FormMain;
  FormMain = nullptr;
}

// mkdtemp replaces XXXXXX with a unique suffix and creates the folder; an empty TMPDIR is treated
// as unset.
TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/quillmere-test-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) ADD_FAILURE() << "mkdtemp failed";
  path_ = buf.data();
}

TempDir::~TempDir() {
  // chmod first gives the owner back the permissions tests took away, so rm -rf can enter and
  // delete every folder; chmod's errors are discarded.
  std::string cmd = "chmod -R u+rwx '" + path_ + "' 2>/dev/null; rm -rf '" + path_ + "'";
  if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "could not remove " << path_;
}

// Writes in binary, so bytes are stored unchanged, and returns the full path joined with a slash.
std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
  std::string path = path_ + "/" + name;
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// Each quote in the path becomes '\'' inside single quotes for the shell. md5sum reads the file on
// standard input, and the first 32 characters it prints are the digest.
std::string Md5sumOfFile(const std::string& path) {
  std::string quoted = "'";
  for (char c : path) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  quoted += "'";
  FILE* p = popen(("md5sum < " + quoted).c_str(), "r");
  if (!p) return "";
  char buf[64] = {};
  size_t n = fread(buf, 1, 32, p);
  pclose(p);
  std::string hex(buf, n);
  for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return hex;
}

std::string Md5sumLine(const std::string& dir, const std::string& name) {
  auto quoted = [](const std::string& text) {
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  };
  // The cd makes md5sum print the bare name, and -- keeps a name that begins with a dash from
  // being taken as an option.
  FILE* p = popen(("cd " + quoted(dir) + " && md5sum -- " + quoted(name)).c_str(), "r");
  if (!p) return "";
  std::string out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  // An escaped name makes md5sum put a backslash first; the line is rebuilt as that backslash, the
  // upper-case digest, three spaces, and the name after md5sum's two separating characters.
  size_t hex_at = !out.empty() && out[0] == '\\' ? 1 : 0;
  if (out.size() < hex_at + 34) return "";
  std::string hex = out.substr(hex_at, 32);
  for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out.substr(0, hex_at) + hex + "   " + out.substr(hex_at + 34);
}

// Copies every line of mmoMD5 in order.
std::vector<std::string> ResultLines() {
  std::vector<std::string> lines;
  TStrings* list = FormMain->mmoMD5->Lines();
  for (int i = 0; i < list->Count(); ++i) lines.push_back(list->Strings(i));
  return lines;
}

}  // namespace testing_support

namespace testing_support {

// Once the threads have ended, DrainUiQueue runs what they posted to the UI thread, so the UI
// reflects finished jobs. The queue is drained even on a timeout.
bool WaitForAllJobs(int timeout_ms) {
  bool ended = WaitUntil([] { return TThread::LiveCount() == 0; }, timeout_ms);
  platform::DrainUiQueue();
  return ended;
}

std::string FileUri(const std::string& path) {
  static const char* kHex = "0123456789ABCDEF";
  std::string uri = "file://";
  for (char ch : path) {
    auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
        c == '.' || c == '_' || c == '~' || c == '-') {
      uri += ch;
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

// Builds a text/uri-list with one URI per line ended by CRLF, then sends enter, move and drop
// events synchronously to the centre of the main window.
void DropFilesOnMainWindow(const std::vector<std::string>& paths) {
  std::string list;
  for (const std::string& path : paths) list += FileUri(path) + "\r\n";
  QMimeData mime;
  mime.setData(QStringLiteral("text/uri-list"),
               QByteArray(list.data(), static_cast<qsizetype>(list.size())));
  // Qt gives a drop to the widget that accepted the drag's entry, so the drag enters first.
  QWidget* target = FormMain->Widget();
  // The centre of the main window, in the window's own coordinates.
  QPoint at(target->width() / 2, target->height() / 2);
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) ADD_FAILURE() << "the main window refused the drag of " << list;
  QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &move);
  // The drop carries no pressed button, as a drop happens when the mouse is released.
  QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  // After sendEvent, isAccepted tells whether the window's drop handler took the drop.
  if (!drop.isAccepted()) ADD_FAILURE() << "the main window refused the drop of " << list;
}

// The previous locale name is copied before the switch, because a later setlocale call may
// overwrite the string it returned.
ScopedLocale::ScopedLocale(const char* name) {
  const char* current = std::setlocale(LC_ALL, nullptr);
  previous_ = current ? current : "C";
  ok_ = std::setlocale(LC_ALL, name) != nullptr;
}

// Restores the old locale only when the switch took place.
ScopedLocale::~ScopedLocale() {
  if (ok_) std::setlocale(LC_ALL, previous_.c_str());
}

namespace {

// Per-file state: a hold on every read, a hold from an offset on, a failure from an offset on (-1
// for none) with its errno, and the number of readers parked.
struct GateRule {
  bool held = false;
  long long hold_from = -1;  // reads from this offset on are held too, while held_from
  bool held_from = false;
  long long fail_from = -1;
  int errnum = 0;
  int waiting = 0;
};

// Never destroyed: a worker may still sit in a held read when the process exits.
struct GateState {
  std::mutex mutex;
  std::condition_variable released;
  std::map<std::pair<dev_t, ino_t>, GateRule> rules;
};
GateState& Gate() {
  static GateState* state = new GateState;
  return *state;
}

// The key comes from stat, so a rule set through one path covers any path or hard link to the same
// file.
std::pair<dev_t, ino_t> FileKey(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) ADD_FAILURE() << "cannot stat " << path;
  return {st.st_dev, st.st_ino};
}

TFileStream::ReadResult GatedRead(TFileStream::SystemHandle file, void* buffer,
                                  unsigned long count) {
  const int fd = static_cast<int>(file);
  struct stat st {};
  int fail = 0;
  // A handle that fstat cannot describe skips the rules and is read as usual.
  if (::fstat(fd, &st) == 0) {
    GateState& g = Gate();
    std::unique_lock<std::mutex> lock(g.mutex);
    auto it = g.rules.find({st.st_dev, st.st_ino});
    if (it != g.rules.end()) {
      GateRule& rule = it->second;  // map nodes stay put; erased only once none waits
      // Whether the offset hold applies is decided from the position before the read.
      const bool from_here = rule.held_from && ::lseek(fd, 0, SEEK_CUR) >= rule.hold_from;
      if (rule.held || from_here) {
        ++rule.waiting;
        // A reader parked by held leaves once held is false; one parked by offset also waits for
        // held_from to be cleared.
        g.released.wait(
            lock, [&rule, from_here] { return !rule.held && !(from_here && rule.held_from); });
        --rule.waiting;
        // Wakes the destructor, which waits until no rule has a parked reader.
        g.released.notify_all();
      }
      // With fail_from 100, position 60 and count 4096, count becomes 40, so this read ends at 100
      // and the next one fails with errnum.
      if (rule.fail_from >= 0) {
        long long at = ::lseek(fd, 0, SEEK_CUR);
        if (at >= rule.fail_from) {
          fail = rule.errnum;
        } else if (static_cast<long long>(count) > rule.fail_from - at) {
          count = static_cast<unsigned long>(rule.fail_from - at);
        }
      }
    }
  }
  // A failing read returns -1 with the rule's errno and skips the system read.
  if (fail) return {-1, fail};
  return TFileStream::SystemRead(file, buffer, count);
}

}  // namespace

// Every TFileStream read now goes through GatedRead until the destructor puts the system read
// back.
ReadGate::ReadGate() { TFileStream::SetReadFunctionForTesting(&GatedRead); }

TFileStream::ReadResult ReadGate::Read(TFileStream::SystemHandle file, void* buffer,
                                       unsigned long count) {
  return GatedRead(file, buffer, count);
}

ReadGate::~ReadGate() {
  GateState& g = Gate();
  std::unique_lock<std::mutex> lock(g.mutex);
  // Clears every hold and wakes every parked reader before waiting for them to leave.
  for (auto& entry : g.rules) entry.second.held = entry.second.held_from = false;
  g.released.notify_all();
  // Inodes are reused by later files: no rule may outlive the gate.
  g.released.wait(lock, [&g] {
    for (const auto& entry : g.rules) {
      if (entry.second.waiting > 0) return false;
    }
    return true;
  });
  // Cleared only after no reader waits, because a waiting reader holds a reference to its rule.
  g.rules.clear();
  TFileStream::SetReadFunctionForTesting(nullptr);
}

// Only reads that start after this call wait; a read already past the rule check goes on.
void ReadGate::Hold(const std::string& path) {
  GateState& g = Gate();
  std::lock_guard<std::mutex> lock(g.mutex);
  g.rules[FileKey(path)].held = true;
}

void ReadGate::Release(const std::string& path) {
  GateState& g = Gate();
  {
    std::lock_guard<std::mutex> lock(g.mutex);
    // operator[] creates an empty rule for a path that had none; any failure offset stays set.
    GateRule& rule = g.rules[FileKey(path)];
    rule.held = rule.held_from = false;
  }
  // The lock is released before notifying, so woken readers can take it at once.
  g.released.notify_all();
}

void ReadGate::HoldFrom(const std::string& path, long long offset) {
  GateState& g = Gate();
  std::lock_guard<std::mutex> lock(g.mutex);
  // A read that starts before offset runs in full, even when it crosses offset; only reads
  // starting at or past it wait.
  GateRule& rule = g.rules[FileKey(path)];
  rule.hold_from = offset;
  rule.held_from = true;
}

void ReadGate::FailFrom(const std::string& path, long long offset, int errnum) {
  GateState& g = Gate();
  std::lock_guard<std::mutex> lock(g.mutex);
  // Takes effect from the next read; Release leaves it set, and only the destructor's clearing of
  // the rules removes it.
  GateRule& rule = g.rules[FileKey(path)];
  rule.fail_from = offset;
  rule.errnum = errnum;
}

bool ReadGate::Waiting(const std::string& path) const {
  GateState& g = Gate();
  std::lock_guard<std::mutex> lock(g.mutex);
  // FileKey stats path, so the file must still exist when this is asked.
  auto it = g.rules.find(FileKey(path));
  return it != g.rules.end() && it->second.waiting > 0;
}

// Re-runs this test binary through /proc/self/exe, filtered to one test, optionally as another
// user. The child's standard output and error go into a temporary file, which is then read back.
ChildRun RunTestInFreshProcess(const std::string& test_name, int uid,
                               const std::vector<std::pair<std::string, std::string>>& env) {
  ChildRun run;
  char out_name[] = "/tmp/quillmere-child-XXXXXX";
  int out_fd = mkstemp(out_name);
  if (out_fd < 0) {
    ADD_FAILURE() << "mkstemp failed";
    return run;
  }
  ::unlink(out_name);

  // Everything the child needs is built before fork: between fork and exec only system calls.
  std::string exe = "/proc/self/exe";
  std::vector<std::string> args = {"quillmere_tests", "--gtest_filter=" + test_name,
                                   "--gtest_also_run_disabled_tests", "--gtest_color=no"};
  std::vector<std::string> vars;
  // The child gets this process's environment without XDG_RUNTIME_DIR and without any key env
  // names, and then gets env's pairs appended.
  for (char** e = environ; *e; ++e) {
    std::string var = *e;
    std::string key = var.substr(0, var.find('='));
    bool overridden = key == "XDG_RUNTIME_DIR";
    for (const auto& kv : env) overridden = overridden || kv.first == key;
    if (!overridden) vars.push_back(var);
  }
  for (const auto& kv : env) vars.push_back(kv.first + "=" + kv.second);
  std::vector<char*> argv, envp;
  // argv and envp point into args and vars, which stay alive in this frame through the child's
  // execve.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) {
    ::close(out_fd);
    ADD_FAILURE() << "fork failed";
    return run;
  }
  if (pid == 0) {
    ::dup2(out_fd, 1);
    ::dup2(out_fd, 2);
    // Supplementary groups are dropped and the gid set before the uid, because after setuid the
    // process may no longer change them. Exit 126 marks a failed switch and 127 a failed exec.
    if (uid >= 0) {
      auto id = static_cast<uid_t>(uid);
      if (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(id)) != 0 ||
          ::setuid(id) != 0) {
        _exit(126);
      }
    }
    ::execve(exe.c_str(), argv.data(), envp.data());
    _exit(127);
  }

  // Only a guard against a hang, never a measure: sanitizer builds are slow.
  int status = 0;
  bool ended = false;
  // Polls every 10 ms for up to 600 s.
  for (int waited_ms = 0; waited_ms < 600000; waited_ms += 10) {
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      ended = true;
      break;
    }
    ::usleep(10000);
  }
  // A hung child is killed and then reaped, so it leaves no zombie.
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    ADD_FAILURE() << "the child process for " << test_name << " hung and was killed";
  }
  // exit_code is set only for a child that exited normally, not for one ended by a signal.
  if (ended && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);

  ::lseek(out_fd, 0, SEEK_SET);
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(out_fd, buf, sizeof buf);
    if (n <= 0) break;
    run.output.append(buf, static_cast<size_t>(n));
  }
  ::close(out_fd);
  // Passing needs exit code 0, gtest's line for exactly one passed test, and no skipped line; a
  // filter that matches nothing prints 0 tests and so does not pass.
  run.passed = run.exit_code == 0 && run.output.find("[  PASSED  ] 1 test.") != std::string::npos &&
               run.output.find("[  SKIPPED ]") == std::string::npos;
  return run;
}

int RunProgram(const std::function<void()>& while_running) {
  // The message loop cannot run again once it has ended in this process; the failure is reported,
  // but WinMain still runs.
  if (Application->Terminated()) {
    ADD_FAILURE() << "the application has already ended in this process; run this test on its "
                     "own (--gtest_filter)";
  }
  Application->SetOnRunStarted([&while_running] {
    // However the checks end (a failed ASSERT returns early), the program must end too.
    struct EndProgram {
      // Terminate runs when end_program leaves scope, whether while_running returned, failed an
      // ASSERT or threw.
      ~EndProgram() { Application->Terminate(); }
    } end_program;
    try {
      while_running();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "exception while the program ran: " << e.what();
    } catch (...) {
      ADD_FAILURE() << "exception while the program ran";
    }
  });
  // A writable empty buffer, because WinMain takes a non-const LPSTR.
  char command_line[] = "";
  int code = WinMain(nullptr, nullptr, command_line, 1);
  // Cleared after WinMain returns, because the hook refers to while_running, which lives only for
  // this call.
  Application->SetOnRunStarted(nullptr);
  return code;
}

::testing::AssertionResult CentredOn(const QWidget& window, const QRect& area) {
  // Half of the largest frame estimate (a title bar and borders), and a pixel of rounding.
  constexpr int kSlack = 24;
  // frameGeometry includes the window frame. A frame centred at 512,400 against an area centred at
  // 500,390 is 12,10 off, within the 24 px slack.
  QRect frame = window.frameGeometry();
  QPoint off = frame.center() - area.center();
  if (std::abs(off.x()) <= kSlack && std::abs(off.y()) <= kSlack) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "frame (" << frame.x() << "," << frame.y() << " " << frame.width() << "x"
         << frame.height() << ") has its centre " << off.x() << "," << off.y()
         << " px off the centre of (" << area.x() << "," << area.y() << " " << area.width() << "x"
         << area.height() << ")";
}

}  // namespace testing_support

namespace testing_support {

// One byte per mt19937 draw, so the same seed gives the same bytes.
std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& ch : s) ch = static_cast<char>(rng());
  return s;
}

// Tries label, group box, button and line edit in turn; any other widget gives the text <no
// caption>.
QString CaptionOf(const QWidget* w) {
  if (auto* label = qobject_cast<const QLabel*>(w)) return label->text();
  if (auto* group = qobject_cast<const QGroupBox*>(w)) return group->title();
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
  if (auto* edit = qobject_cast<const QLineEdit*>(w)) return edit->text();
  return QStringLiteral("<no caption>");
}

}  // namespace testing_support
