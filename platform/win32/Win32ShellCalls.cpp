#include "platform/win32/Win32Shell.h"

#undef WINAPI
#include <windows.h>
// After <windows.h>, which it needs.
#include <shellapi.h>

namespace platform::win32 {
namespace {

// The head of a drop handle's memory, as the shell lays it out (DROPFILES).
struct DropHeader {
  DWORD files_offset;
  POINT at;
  BOOL non_client;
  BOOL wide;
};

// Whether the handle holds a drop the shell can read: Wine's virtual desktop has been seen to
// post WM_DROPFILES with memory whose names lie outside it, which the shell would read anyway.
bool IsReadableDrop(HDROP drop) {
  SIZE_T size = GlobalSize(drop);
  if (size < sizeof(DropHeader)) return false;
  const auto* header = static_cast<const DropHeader*>(GlobalLock(drop));
  if (!header) return false;
  bool inside = header->files_offset >= sizeof(DropHeader) && header->files_offset < size;
  GlobalUnlock(drop);
  return inside;
}

}  // namespace

void SystemDragAcceptFiles(HWND window, bool accept) {
  ::DragAcceptFiles(window, accept ? TRUE : FALSE);
}
UINT SystemDragQueryFile(HDROP drop, UINT index, char* buffer, UINT size) {
  if (!IsReadableDrop(drop)) return 0;
  return ::DragQueryFileA(drop, index, buffer, size);
}
void SystemDragFinish(HDROP drop) { ::DragFinish(drop); }
}  // namespace platform::win32
