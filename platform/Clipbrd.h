// The system clipboard.
// What each backend defines of it is listed, with its contract, in platform/Backend.h.
#pragma once

#include "platform/SysUtils.h"

class TClipboard {
 public:
  // Empties the clipboard and puts text (narrow charset) on it as plain text.
  // Throws EClipboardException ("Cannot open clipboard") when the system refuses.
  void SetAsText(const AnsiString& text);
  // The plain text on the clipboard, in the narrow charset; empty when there is none.
  AnsiString AsText() const;
  void Clear();
};

// The one clipboard object. REQUIRES: the UI thread.
TClipboard* Clipboard();
