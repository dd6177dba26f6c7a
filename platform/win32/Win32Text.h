// Text at the Win32 boundary: the program's strings are ANSI code-page bytes, layouts are
// UTF-8, the windows hold UTF-16.
#pragma once

#include <string>

#include "platform/SysUtils.h"

namespace platform::win32 {

std::wstring Utf8ToWide(const std::string& utf8);
// Bytes that do not decode in the code page become U+FFFD.
std::wstring AnsiToWide(const AnsiString& bytes);
// Characters the code page cannot hold become '?'.
AnsiString WideToAnsi(const std::wstring& text);
// The text's exact bytes in the code page. Throws EConvertError, naming the first character,
// when the code page cannot hold one of them.
AnsiString WideToAnsiExact(const std::wstring& text);

}  // namespace platform::win32
