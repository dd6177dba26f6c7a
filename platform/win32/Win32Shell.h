// The shell's own drop calls, for platform/win32/Win32Shell.cpp, which implements the layer's
// names of them and so cannot see <shellapi.h>.
#pragma once

#include "platform/Types.h"

namespace platform::win32 {
void SystemDragAcceptFiles(HWND window, bool accept);
UINT SystemDragQueryFile(HDROP drop, UINT index, char* buffer, UINT size);
void SystemDragFinish(HDROP drop);
}  // namespace platform::win32
