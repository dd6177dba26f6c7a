#include "platform/win32/Win32Shell.h"

#undef WINAPI
#include <windows.h>
// After <windows.h>, which it needs.
#include <shellapi.h>

namespace platform::win32 {
void SystemDragAcceptFiles(HWND window, bool accept) {
  ::DragAcceptFiles(window, accept ? TRUE : FALSE);
}
UINT SystemDragQueryFile(HDROP drop, UINT index, char* buffer, UINT size) {
  return ::DragQueryFileA(drop, index, buffer, size);
}
void SystemDragFinish(HDROP drop) { ::DragFinish(drop); }
}  // namespace platform::win32
