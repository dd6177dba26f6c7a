// Message boxes on Win32: the system's own, in Unicode.
#include "platform/Dialogs.h"
#include "platform/win32/Win32Windows.h"

namespace platform {

int ShowMessageBox(const MessageBoxRequest& request, TForm* main_form) {
  HWND owner = GetActiveWindow();
  if (!owner && main_form && main_form->Visible()) owner = main_form->Widget();
  // The W call: the text reads the same on every code page.
  const std::wstring text = win32::BoxText(request.text, owner);
  return MessageBoxW(owner, text.c_str(), win32::ToWide(request.caption).c_str(), request.flags);
}

}  // namespace platform
