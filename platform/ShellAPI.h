// Files dropped from the desktop's file managers, in the shell's drop-handle model.
// What each backend defines of it is listed, with its contract, in platform/Backend.h.
#pragma once

#include "platform/Types.h"

// Lets the window receive WM_DROPFILES for drops of local files (accept TRUE) or stops it.
void DragAcceptFiles(HWND window, BOOL accept);

// index 0xFFFFFFFF: the number of names in the drop. buffer null: the length in bytes of
// name index, without the terminating zero. Otherwise copies name index into buffer, cut to
// size - 1 bytes and zero-terminated, and returns the number of bytes copied. A name is the
// exact bytes of a local path (on Windows, the UTF-8 of the name the system holds). Returns 0 for
// an index out of range.
UINT DragQueryFileA(HDROP drop, UINT index, char* buffer, UINT size);

// Releases the drop handle.
void DragFinish(HDROP drop);
