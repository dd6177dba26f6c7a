// What the screen object does whatever the backend.
#include "platform/Screen.h"

#include "platform/UiThread.h"

// Never destroyed: workers still running at exit may reach it until the process ends.
TScreen* Screen = new TScreen;

void TScreen::SetCursor(TCursor cursor) {
  platform::RunOnUiThread([this, cursor] { ApplyCursor(cursor); });
}
