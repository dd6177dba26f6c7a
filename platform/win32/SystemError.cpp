#include "platform/win32/Win32Error.h"

// After the layer's headers, as in every file of this backend (FileStream.cpp says why).
#undef WINAPI
#include <windows.h>

#include <cstdio>
#include <cstring>

AnsiString Win32ErrorText(unsigned long code) {
  char* text = nullptr;
  // FormatMessageA gives the text in the ANSI code page, so it joins the program's strings as
  // it is. MAX_WIDTH_MASK folds the message's own line breaks into spaces.
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                      FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK;
  DWORD n = FormatMessageA(flags, nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  AnsiString message;
  if (n > 0 && text) {
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\r' || text[n - 1] == '\n')) --n;
    message.assign(text, n);
  }
  if (text) LocalFree(text);
  if (message.empty()) {
    char number[48];
    std::snprintf(number, sizeof number, "system error %lu", code);
    message = number;
  }
  return message;
}

// The C library's text for an errno value, for the few callers that have one.
AnsiString SystemErrorText(int errnum) { return std::strerror(errnum); }
