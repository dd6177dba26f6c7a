// How the process ends, for the entry point, which cannot see <windows.h> beside the
// program's WinMain.
#pragma once

namespace platform::win32 {
// Ends the process at once with code: no destructor runs, no thread is waited for.
[[noreturn]] void EndProcessNow(int code);
}  // namespace platform::win32
