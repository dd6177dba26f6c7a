// The shell's own drop calls, for platform/win32/Win32ShellAPI.cpp, which implements the layer's
// names of them and so cannot see <shellapi.h>.
#pragma once

#include "platform/Types.h"

namespace platform::win32 {
void SystemDragAcceptFiles(HWND window, bool accept);
// The number of names in the drop; 0 for a handle the shell cannot read.
UINT SystemDropCount(HDROP drop);
// Name index as the system holds it (read wide, so never through the ANSI code page), in the
// program's UTF-8, whatever its length; empty when out of range.
AnsiString SystemDropName(HDROP drop, UINT index);
void SystemDragFinish(HDROP drop);
}  // namespace platform::win32
