// The layer's drop calls: the shell's own, on the form's window.
#include "platform/win32/Win32Shell.h"

#include "platform/Forms.h"
#include "platform/ShellAPI.h"

void DragAcceptFiles(HWND window, BOOL accept) {
  TForm* form = TForm::FromHandle(window);
  if (form && form->Widget())
    platform::win32::SystemDragAcceptFiles(form->Widget(), accept != FALSE);
}

UINT DragQueryFileA(HDROP drop, UINT index, char* buffer, UINT size) {
  if (!drop) return 0;
  return platform::win32::SystemDragQueryFile(drop, index, buffer, size);
}

void DragFinish(HDROP drop) {
  if (drop) platform::win32::SystemDragFinish(drop);
}
