// The process entry: hands over to the program's WinMain, then ends without waiting for
// worker threads that are still hashing. The command line is not read: the program takes
// no arguments. Built with -mwindows: a GUI program, whose C runtime still starts at main.
#include "platform/Thread.h"
#include "platform/Types.h"
#include "platform/win32/Win32Process.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);

int main() {
  char no_arguments[] = "";
  int code = WinMain(nullptr, nullptr, no_arguments, 1);
  // A job still running may reach the windows, whose memory is kept until the process is gone.
  if (TThread::LiveCount() > 0) platform::win32::EndProcessNow(code);
  return code;
}
