#include "platform/win32/Win32Error.h"

// The system's headers come in by Win32Headers.h, after the layer's: it says why.
#include <cstdio>
#include <string>

#include "platform/win32/Win32Headers.h"
#include "platform/win32/Win32Text.h"

AnsiString Win32ErrorText(unsigned long code) {
  wchar_t* text = nullptr;
  // The wide call: the system's text in the user's language, whatever the ANSI code page.
  // MAX_WIDTH_MASK folds the message's own line breaks into spaces.
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                      FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK;
  DWORD n = FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message;
  if (n > 0 && text) {
    while (n > 0 && (text[n - 1] == L' ' || text[n - 1] == L'\r' || text[n - 1] == L'\n')) --n;
    message.assign(text, n);
  }
  if (text) LocalFree(text);
  if (!message.empty()) return platform::win32::ToNarrow(message);
  // The system has no text for it (Wine has none for a folder): the program's own.
  if (code == kErrorDirectoryNotSupported) return "这是文件夹，不是文件。";
  return "系统错误 " + std::to_string(code) + "（系统没有说明）。";
}
