// The narrow charset on Windows is the ANSI code page (936 on a Chinese system): the one the
// system's A calls take, so the program's strings go to them unconverted.
#include "platform/SysUtils.h"

// After the layer's headers, as in every file of this backend (FileStream.cpp says why).
#undef WINAPI
#include <windows.h>

#include <clocale>
#include <string>

namespace {

// The code point one decoded character stands for, from one or two UTF-16 units.
bool OneCodePoint(const wchar_t* wide, int units, char32_t& code) {
  if (units == 1 && (wide[0] < 0xD800 || wide[0] > 0xDFFF)) {
    code = wide[0];
    return true;
  }
  if (units == 2 && IS_HIGH_SURROGATE(wide[0]) && IS_LOW_SURROGATE(wide[1])) {
    code = 0x10000 + ((char32_t{wide[0]} - 0xD800) << 10) + (char32_t{wide[1]} - 0xDC00);
    return true;
  }
  return false;
}

// UTF-16 as the ANSI code page, exactly: false when a character has no form there (no best-fit
// stand-in and no default character is taken as one).
bool ToAnsi(const std::wstring& wide, AnsiString& out, char default_char) {
  const UINT acp = GetACP();
  if (wide.empty()) {
    out.clear();
    return true;
  }
  // UTF-8 takes no flags and holds everything.
  const bool utf8 = acp == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL lossy = FALSE;
  const char stand_in[2] = {default_char, 0};
  const int n = WideCharToMultiByte(acp, flags, wide.data(), static_cast<int>(wide.size()), nullptr,
                                    0, utf8 ? nullptr : stand_in, utf8 ? nullptr : &lossy);
  if (n <= 0) return false;
  out.resize(static_cast<std::size_t>(n));
  WideCharToMultiByte(acp, flags, wide.data(), static_cast<int>(wide.size()), &out[0], n,
                      utf8 ? nullptr : stand_in, utf8 ? nullptr : &lossy);
  return !lossy;
}

std::wstring FromUtf8(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) {
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], n);
  }
  return wide;
}

}  // namespace

void SetLocaleFromEnvironment() {
  // The C library's character classes follow the user's locale and its ANSI code page too.
  std::setlocale(LC_ALL, "");
}

std::string NarrowCharset() { return "CP" + std::to_string(GetACP()); }

bool NarrowCharsetIsUtf8() { return GetACP() == CP_UTF8; }

bool DecodeCharacter(const AnsiString& s, std::size_t at, char32_t& code, std::size_t& size) {
  const UINT acp = GetACP();
  const std::size_t left = s.size() - at;
  // The shortest run of bytes that is one whole character (code page 54936 has four-byte ones).
  for (std::size_t n = 1; n <= 4 && n <= left; ++n) {
    wchar_t wide[2];
    const int units =
        MultiByteToWideChar(acp, MB_ERR_INVALID_CHARS, s.data() + at, static_cast<int>(n), wide, 2);
    if (units > 0) {
      if (!OneCodePoint(wide, units, code)) break;
      size = n;
      return true;
    }
  }
  size = 1;
  return false;
}

AnsiString Utf8ToAnsi(const std::string& utf8) {
  AnsiString out;
  ToAnsi(FromUtf8(utf8), out, '?');
  return out;
}

AnsiString AnsiLowerCase(const AnsiString& s) {
  AnsiString out;
  out.reserve(s.size());
  std::size_t at = 0;
  while (at < s.size()) {
    char32_t code = 0;
    std::size_t size = 1;
    AnsiString lower;
    if (DecodeCharacter(s, at, code, size)) {
      wchar_t wide[2];
      const int units =
          MultiByteToWideChar(GetACP(), 0, s.data() + at, static_cast<int>(size), wide, 2);
      CharLowerBuffW(wide, static_cast<DWORD>(units));
      // A lower case the code page cannot hold leaves the character as it was.
      if (!ToAnsi(std::wstring(wide, static_cast<std::size_t>(units)), lower, '?')) lower.clear();
    }
    if (lower.empty()) lower.assign(s, at, size);  // not a character here: the byte is kept
    out += lower;
    at += size;
  }
  return out;
}
