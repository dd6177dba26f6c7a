// The screen's cursor on Win32: the busy cursor over every window of the program.
#include "platform/Screen.h"
#include "platform/win32/Win32Windows.h"

void TScreen::ApplyCursor(TCursor cursor) {
  cursor_.store(cursor);
  override_active_ = cursor != crDefault;
  HCURSOR shape = nullptr;
  if (cursor == crAppStart) {
    shape = LoadCursorA(nullptr, IDC_APPSTARTING);
  } else if (cursor == crHourGlass) {
    shape = LoadCursorA(nullptr, IDC_WAIT);
  }
  platform::win32::SetBusyCursor(shape);
}
