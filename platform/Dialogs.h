// Modal message boxes: what one shows, and the backend's box that shows it.
// What each backend defines of it is listed, with its contract, in platform/Backend.h.
#pragma once

#include "platform/Types.h"

class TForm;

// What a message box shows: its text and caption in the narrow charset, and its MB_* flags.
struct MessageBoxRequest {
  AnsiString text;
  AnsiString caption;
  UINT flags;
};

namespace platform {
// The backend's modal box. The program shows boxes through Application->MessageBox, which
// tests can observe.
int ShowMessageBox(const MessageBoxRequest& request, TForm* main_form);
}  // namespace platform
