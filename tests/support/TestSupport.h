// What the window and job tests share: the two real windows, waiting on the message loop
// instead of sleeping, message boxes observed through the layer's seam, and oracles.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileStream.h"
#include "platform/Forms.h"
#include "tests/support/ReferenceDigest.h"

class QWidget;

class QRect;
class QWidget;

namespace testing_support {

// Runs the message loop until cond holds or timeout_ms passes; returns cond's last value.
bool WaitUntil(const std::function<bool()>& cond, int timeout_ms = 20000);

// Runs the message loop for about ms milliseconds.
void Pump(int ms);

// Every message box shown while it lives, answered at once with IDOK.
class MessageBoxRecorder {
 public:
  MessageBoxRecorder();
  ~MessageBoxRecorder();
  const std::vector<MessageBoxRequest>& Shown() const { return shown_; }
  void Clear() { shown_.clear(); }

 private:
  std::vector<MessageBoxRequest> shown_;
};

// The program's two windows, created as start-up creates them (FormMain, FormMD5Cmp set),
// shown, and destroyed at the end of the test after every job has ended.
class ProgramWindows {
 public:
  ProgramWindows();
  ~ProgramWindows();
};

// A folder of its own under $TMPDIR, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& Path() const { return path_; }
  // Writes bytes into name inside the folder and returns the full path.
  std::string Write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};

// An oracle no one here wrote: md5sum on a file, in upper-case hex. OpenSSL on bytes is in
// ReferenceDigest.h.
std::string Md5sumOfFile(const std::string& path);
// md5sum's own line for the file name in folder dir, as a result line: the digest in upper case
// and three spaces where md5sum puts two. md5sum escapes a name that holds LF, CR or a
// backslash, as the program does one that holds LF or CR.
std::string Md5sumLine(const std::string& dir, const std::string& name);

// The result lines of the main window's list, in order.
std::vector<std::string> ResultLines();

// Runs the program's own start-up (WinMain) in this process. while_running runs once the
// message loop has started; then the program is told to end. Returns WinMain's exit code.
// The end of the loop closes the UI for the rest of the process, so this works once per
// process: CTest runs each test in its own; by hand, pick one test with --gtest_filter.
// Afterwards FormMain and FormMD5Cmp point at destroyed windows.
int RunProgram(const std::function<void()>& while_running);

// Whether window's frame is centred on area, allowing for a window frame's size (a window is
// placed before the system has framed it, with a frame the layer can only estimate).
::testing::AssertionResult CentredOn(const QWidget& window, const QRect& area);

}  // namespace testing_support

namespace testing_support {

// Waits until no worker thread is alive, then runs what they carried to the UI thread, so
// every write of theirs has landed. False if some were still alive after timeout_ms.
bool WaitForAllJobs(int timeout_ms = 120000);

// file:// and the path with every byte outside [A-Za-z0-9/._~-] percent-escaped, as file
// managers send a local file in a text/uri-list.
std::string FileUri(const std::string& path);

// Drops files on the main window as a file manager does (a text/uri-list of file: URIs with
// every byte outside [A-Za-z0-9/._~-] percent-escaped), through the real drop handler.
void DropFilesOnMainWindow(const std::vector<std::string>& paths);

// Switches the whole process to locale name (setlocale LC_ALL) while it lives. Only while no
// worker runs. Ok() is false, and nothing changed, when the locale is not installed.
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name);
  ~ScopedLocale();
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;
  bool Ok() const { return ok_; }

 private:
  std::string previous_;
  bool ok_ = false;
};

// Reads of chosen files through TFileStream's read seam, told apart by device and inode:
// held until released, or failed from an offset on. Other files read as usual. The seam is
// installed while a gate lives; at most one gate at a time.
class ReadGate {
 public:
  ReadGate();
  // Releases every held read and forgets every rule, then restores the system read.
  ~ReadGate();
  ReadGate(const ReadGate&) = delete;
  ReadGate& operator=(const ReadGate&) = delete;
  // Reads of path wait until Release(path).
  void Hold(const std::string& path);
  void Release(const std::string& path);
  // Reads of path from byte offset on wait until Release(path): its digest stops part way.
  void HoldFrom(const std::string& path, long long offset);
  // Reads of path fail with errnum once they reach byte offset (earlier reads stop there).
  void FailFrom(const std::string& path, long long offset, int errnum);
  // Some worker is waiting in a held read of path: its job has certainly started.
  bool Waiting(const std::string& path) const;
  // The gated system read itself, for a seam of a test's own that wraps the gate.
  static TFileStream::ReadResult Read(TFileStream::SystemHandle file, void* buffer,
                                      unsigned long count);
};

// How a test run in a fresh process of its own ended.
struct ChildRun {
  int exit_code = -1;   // -1: killed by a signal or by the guard against hangs
  bool passed = false;  // gtest reported that exactly one test ran and passed
  std::string output;   // its stdout and stderr
};

// Runs this test binary again in a fresh process (fork, then exec: Qt is never used in a
// forked copy), with only test_name, which should be a DISABLED_ test so that ordinary runs
// leave it alone. uid >= 0: the process runs as that user and its group (root drops its
// privileges first). env: extra variables for it. XDG_RUNTIME_DIR is not passed on.
ChildRun RunTestInFreshProcess(const std::string& test_name, int uid,
                               const std::vector<std::pair<std::string, std::string>>& env);

// n bytes of reproducible noise.
std::string RandomBytes(size_t n, unsigned seed);

template <class T>
bool IsA(TComponent* c) {
  return dynamic_cast<T*>(c) != nullptr;
}

// The text a widget shows as its caption: a label's, a group box's title, a button's, an
// edit box's text.
QString CaptionOf(const QWidget* w);

}  // namespace testing_support
