// Waiting on the message loop instead of sleeping (Qt's loop; the Windows test binary has its
// own WaitUntil in tests/windows/Win32TestSupport.h).
#pragma once

#include <functional>

namespace testing_support {

// Runs the message loop until cond holds or timeout_ms passes; returns cond's last value.
bool WaitUntil(const std::function<bool()>& cond, int timeout_ms = 20000);

// Runs the message loop for about ms milliseconds.
void Pump(int ms);

// Waits until no worker thread is alive, then runs what they carried to the UI thread, so
// every write of theirs has landed. False if some were still alive after timeout_ms.
bool WaitForAllJobs(int timeout_ms = 120000);

}  // namespace testing_support
