// The shell's own drop calls (<shellapi.h>), for the layer's calls of the same names, which
// cannot see them.
#include "platform/win32/Win32ShellCalls.h"

#include <string>

#include "platform/win32/Win32Text.h"
// After the layer's headers: Win32Headers.h says why.
#include "platform/win32/Win32Headers.h"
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
UINT SystemDropCount(HDROP drop) {
  if (!IsReadableDrop(drop)) return 0;
  return ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
}
AnsiString SystemDropName(HDROP drop, UINT index) {
  if (!IsReadableDrop(drop)) return AnsiString();
  const UINT length = ::DragQueryFileW(drop, index, nullptr, 0);
  if (length == 0) return AnsiString();
  std::wstring name(static_cast<std::size_t>(length) + 1, L'\0');
  const UINT got = ::DragQueryFileW(drop, index, name.data(), length + 1);
  name.resize(got);
  return ToNarrow(name);
}
void SystemDragFinish(HDROP drop) { ::DragFinish(drop); }
}  // namespace platform::win32
