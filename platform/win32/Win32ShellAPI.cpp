// The layer's drop calls: the shell's own, on the form's window.
#include <algorithm>
#include <cstring>

#include "platform/Forms.h"
#include "platform/ShellAPI.h"
#include "platform/win32/Win32ShellCalls.h"

void DragAcceptFiles(HWND window, BOOL accept) {
  TForm* form = TForm::FromHandle(window);
  if (form && form->Widget())
    platform::win32::SystemDragAcceptFiles(form->Widget(), accept != FALSE);
}

UINT DragQueryFileA(HDROP drop, UINT index, char* buffer, UINT size) {
  if (!drop) return 0;
  if (index == 0xFFFFFFFF) return platform::win32::SystemDropCount(drop);
  const AnsiString name = platform::win32::SystemDropName(drop, index);
  if (!buffer) return static_cast<UINT>(name.size());
  if (size == 0) return 0;
  const std::size_t copied = std::min<std::size_t>(name.size(), size - 1);
  std::memcpy(buffer, name.data(), copied);
  buffer[copied] = '\0';
  return static_cast<UINT>(copied);
}

void DragFinish(HDROP drop) {
  if (drop) platform::win32::SystemDragFinish(drop);
}
