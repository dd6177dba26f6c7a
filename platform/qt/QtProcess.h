// The process around the program's WinMain: what reaches Qt when it starts, and how it ends.
// Qt is given no argument from the command line: the program takes none, and Qt's options
// (-reverse, -platform, -style ...) would change it behind its back. Qt's environment
// variables still work.
#pragma once

#include "platform/Types.h"

namespace platform {

using WinMainProc = int(WINAPI*)(HINSTANCE, HINSTANCE, LPSTR, int);

// Runs win_main as the process's main function and returns the code main returns. While a
// job still runs, it ends the process itself at once with win_main's code instead: the job
// may still reach the windows, whose memory is kept until the process is gone.
int RunProcess(WinMainProc win_main);

// Lives while the program runs (TApplication::Run, loop and shutdown). SIGTERM, SIGHUP and
// SIGINT then terminate the application as closing its main window does (a disposition
// found ignored, as under nohup, stays ignored). An exit() called inside a library meanwhile
// (Qt's and Xlib's when the display connection is lost) ends the process at once with status
// 1, without running destructors that a live job could still reach. UI thread only.
class EndOfProcessWatch {
 public:
  EndOfProcessWatch();
  ~EndOfProcessWatch();
  EndOfProcessWatch(const EndOfProcessWatch&) = delete;
  EndOfProcessWatch& operator=(const EndOfProcessWatch&) = delete;
};

}  // namespace platform
