// The process entry: hands over to the program's WinMain, then ends without waiting for
// worker threads that are still hashing.
#include <unistd.h>

#include <clocale>
#include <cstdio>

#include "platform/Thread.h"
#include "platform/Types.h"
#include "platform/qt/QtCommandLine.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  platform::SetCommandLine(argc, argv);
  char empty[] = "";
  int code = WinMain(nullptr, nullptr, empty, 1);
  std::fflush(nullptr);
  if (TThread::LiveCount() > 0) _exit(code);
  return code;
}
