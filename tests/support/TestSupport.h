// What the window and job tests share: the two real windows, waiting on the message loop
// instead of sleeping, message boxes observed through the layer's seam, and oracles.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Forms.h"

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

// Oracles no one here wrote: md5sum on a file, OpenSSL on bytes. Upper-case hex.
std::string Md5sumOfFile(const std::string& path);
std::string OpenSslMd5(const std::string& bytes);

// The result lines of the main window's list, in order.
std::vector<std::string> ResultLines();

}  // namespace testing_support
