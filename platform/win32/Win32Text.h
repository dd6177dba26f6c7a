// Text at the Win32 boundary. The program's strings hold UTF-8 on Windows, so that any name the
// system holds (UTF-16, unpaired surrogates included, which are written as UTF-8 writes any
// other code point) survives the trip through them and back; the windows and the system's W
// calls take UTF-16. Only the bytes a typed text is hashed as are the ANSI code page's.
#pragma once

#include <string>

#include "platform/SysUtils.h"
#include "platform/Types.h"

namespace platform::win32 {

// Lossless both ways for every UTF-16 string. Bytes that are no UTF-8 become U+FFFD.
std::wstring ToWide(const AnsiString& narrow);
AnsiString ToNarrow(const std::wstring& wide);
std::wstring Utf8ToWide(const std::string& utf8);

// The text's exact bytes in the ANSI code page, never a best-fit stand-in or '?'. Throws
// EConvertError, naming the first character the code page cannot hold.
AnsiString ToCodePageExact(const AnsiString& narrow);

// The text in the ANSI code page for readers that know no other (the clipboard's CF_TEXT):
// what the code page lacks becomes '?', never a look-alike.
AnsiString ToCodePageLossy(const std::wstring& wide);

// A message box's text for the screen that owner (or, with none, the main screen) is on: broken
// into lines where it would be wider than a box should be (a long path at its separators).
// REQUIRES: the UI thread.
std::wstring BoxText(const AnsiString& text, HWND owner);

}  // namespace platform::win32
