// The narrow charset on Windows: the ANSI code page, as the system's own A calls use it.
#include <cstdio>

#include "platform/win32/Win32Text.h"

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

void SetLocaleFromEnvironment() {
  // Nothing to choose: the ANSI code page is the narrow charset, as the system set it.
}

std::string NarrowCharset() {
  UINT acp = GetACP();
  if (acp == CP_UTF8) return "UTF-8";
  return "CP" + std::to_string(acp);
}

bool NarrowCharsetIsUtf8() { return GetACP() == CP_UTF8; }

// The shortest run of bytes from s[at] that the code page decodes into one character.
bool DecodeCharacter(const AnsiString& s, std::size_t at, char32_t& code, std::size_t& size) {
  size = 1;
  const std::size_t left = s.size() - at;
  for (std::size_t n = 1; n <= 4 && n <= left; ++n) {
    wchar_t units[2];
    int got = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, s.data() + at, static_cast<int>(n),
                                  units, 2);
    if (got == 1 && (units[0] < 0xD800 || units[0] > 0xDFFF)) {
      code = units[0];
      size = n;
      return true;
    }
    if (got == 2 && units[0] >= 0xD800 && units[0] <= 0xDBFF && units[1] >= 0xDC00 &&
        units[1] <= 0xDFFF) {
      code = 0x10000 + ((static_cast<char32_t>(units[0]) - 0xD800) << 10) + (units[1] - 0xDC00);
      size = n;
      return true;
    }
    if (got > 0) return false;
  }
  return false;
}

AnsiString AnsiLowerCase(const AnsiString& s) {
  AnsiString out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    char32_t code = 0;
    std::size_t size = 1;
    if (!DecodeCharacter(s, i, code, size)) {
      out.push_back(s[i]);  // not a character of this code page: keep the byte
      ++i;
      continue;
    }
    std::wstring wide = platform::win32::AnsiToWide(s.substr(i, size));
    CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    BOOL used_default = FALSE;
    AnsiString lower;
    if (platform::win32::TakesDefaultChar(GetACP())) {
      int n =
          WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                              static_cast<int>(wide.size()), nullptr, 0, nullptr, &used_default);
      lower.resize(static_cast<std::size_t>(n));
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                          lower.data(), n, nullptr, &used_default);
    } else {
      lower = platform::win32::WideToAnsi(wide);
    }
    out += used_default || lower.empty() ? s.substr(i, size) : lower;
    i += size;
  }
  return out;
}

AnsiString Utf8ToAnsi(const std::string& utf8) {
  return platform::win32::WideToAnsi(platform::win32::Utf8ToWide(utf8));
}
