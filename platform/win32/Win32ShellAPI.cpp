// The layer's drop calls: the shell's own, on the form's window.
#include "platform/DropNames.h"
#include "platform/Forms.h"
#include "platform/ShellAPI.h"
#include "platform/win32/Win32ShellCalls.h"

void DragAcceptFiles(HWND window, BOOL accept) {
  // A handle that belongs to no form, or to a form without its window, registers nothing with the
  // shell.
  TForm* form = TForm::FromHandle(window);
  if (form && form->Widget())
    platform::win32::SystemDragAcceptFiles(form->Widget(), accept != FALSE);
}

UINT DragQueryFileA(HDROP drop, UINT index, char* buffer, UINT size) {
  // A null drop answers 0 before the shell is asked anything.
  if (!drop) return 0;
  return platform::AnswerDragQuery(
      platform::win32::SystemDropCount(drop),
      [drop](UINT i) { return platform::win32::SystemDropName(drop, i); }, index, buffer, size);
}

void DragFinish(HDROP drop) {
  // A null drop is skipped, so the shell is never given one to free.
  if (drop) platform::win32::SystemDragFinish(drop);
}
