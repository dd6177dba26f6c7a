// Text at the window boundary: UTF-8 layouts and ANSI program strings to and from UTF-16.
#include "platform/win32/Win32Text.h"

#include <cstdio>

// After the layer's headers: their Win32-style names are constants that <windows.h> would
// turn into macros first.
#undef WINAPI
#include <windows.h>

namespace platform::win32 {
namespace {

std::wstring ToWide(UINT code_page, const std::string& in) {
  if (in.empty()) return std::wstring();
  int n = MultiByteToWideChar(code_page, 0, in.data(), static_cast<int>(in.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(code_page, 0, in.data(), static_cast<int>(in.size()), out.data(), n);
  return out;
}

std::string CodePoint(char32_t code) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
  return name;
}

// The UTF-8 and UTF-7 code pages take neither WC_NO_BEST_FIT_CHARS nor a used-default flag.
bool TakesDefaultChar(UINT code_page) { return code_page != CP_UTF8 && code_page != CP_UTF7; }

// Whether the code page holds text exactly, without a best-fit stand-in or '?'.
bool HoldsExactly(UINT code_page, const wchar_t* text, int length) {
  if (!TakesDefaultChar(code_page)) {
    return WideCharToMultiByte(code_page, WC_ERR_INVALID_CHARS, text, length, nullptr, 0, nullptr,
                               nullptr) > 0;
  }
  BOOL used_default = FALSE;
  int n = WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, text, length, nullptr, 0, nullptr,
                              &used_default);
  return n > 0 && !used_default;
}

}  // namespace

std::wstring Utf8ToWide(const std::string& utf8) { return ToWide(CP_UTF8, utf8); }
std::wstring AnsiToWide(const AnsiString& bytes) { return ToWide(CP_ACP, bytes); }

AnsiString WideToAnsi(const std::wstring& text) {
  if (text.empty()) return AnsiString();
  int length = static_cast<int>(text.size());
  int n = WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  AnsiString out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), length, out.data(), n, nullptr, nullptr);
  return out;
}

AnsiString WideToAnsiExact(const std::wstring& text) {
  const UINT acp = GetACP();
  for (std::size_t i = 0; i < text.size();) {
    wchar_t c = text[i];
    std::size_t units = 1;
    char32_t code = c;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      units = 2;
      code = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      throw EConvertError("The text holds " + CodePoint(code) +
                          ", half of a character, which no character set represents");
    }
    if (!HoldsExactly(acp, text.data() + i, static_cast<int>(units))) {
      throw EConvertError("The text holds " + CodePoint(code) + ", which the character set " +
                          NarrowCharset() + " cannot represent");
    }
    i += units;
  }
  return WideToAnsi(text);
}

}  // namespace platform::win32
