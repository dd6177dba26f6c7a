// Files dropped from the desktop's file managers, in the shell's drop-handle model: a drop
// reaches the form's WndProc as WM_DROPFILES carrying a drop handle, which the handler reads
// with DragQueryFileA and then owns until DragFinish. Each backend defines these
// (platform/Backend.h has their contracts).
#pragma once

#include "platform/Types.h"

// While accept is TRUE, drops of local files on window (a form's Handle()) reach it, always
// taken as a copy: the drag source is never told to delete what it dropped.
void DragAcceptFiles(HWND window, BOOL accept);

// index 0xFFFFFFFF: the number of names in the drop. buffer null: the length in bytes of
// name index, without the terminating zero. Otherwise copies name index into buffer, cut to
// size - 1 bytes and zero-terminated, and returns the number of bytes copied. A name is the
// exact bytes of a local path (on Windows, the UTF-8 of the name the system holds). Returns 0 for
// an index out of range.
UINT DragQueryFileA(HDROP drop, UINT index, char* buffer, UINT size);

void DragFinish(HDROP drop);
