// The process entry: hands over to the program's WinMain, then ends without waiting for
// worker threads that are still hashing. The command line is not read: the program takes
// no arguments.
#include <clocale>

#include "platform/qt/QtProcess.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);

int main() {
  std::setlocale(LC_ALL, "");
  return platform::RunProcess(WinMain);
}
