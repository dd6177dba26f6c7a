// The narrow charset on Windows is UTF-8: the backend takes every name and text from the
// system's wide calls and hands them back the same way, so none goes through the ANSI code
// page, whose best-fit stand-ins would spell another name. Only the bytes a typed text is
// hashed as are the code page's (TypedTextBytes).
#include "platform/SysUtils.h"

// After the layer's headers, as in every file of this backend (FileStream.cpp says why).
#undef WINAPI
#include <windows.h>

#include <clocale>
#include <string>

#include "platform/win32/Win32Text.h"

void SetLocaleFromEnvironment() {
  // The C library's character classes follow the user's locale.
  std::setlocale(LC_ALL, "");
}

std::string NarrowCharset() { return "UTF-8"; }

bool NarrowCharsetIsUtf8() { return true; }

bool DecodeCharacter(const AnsiString& s, std::size_t at, char32_t& code, std::size_t& size) {
  size = 1;
  const auto lead = static_cast<unsigned char>(s[at]);
  if (lead < 0x80) {
    code = lead;
    return true;
  }
  const std::size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (n == 0 || lead > 0xF4 || n > s.size() - at) return false;
  char32_t c = lead & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) {
    const auto next = static_cast<unsigned char>(s[at + i]);
    if ((next & 0xC0) != 0x80) return false;
    c = (c << 6) | (next & 0x3F);
  }
  static const char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[n] || c > 0x10FFFF) return false;
  // An unpaired surrogate of a name is kept as UTF-8 writes it; it is no character.
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  code = c;
  size = n;
  return true;
}

AnsiString Utf8ToAnsi(const std::string& utf8) { return utf8; }

AnsiString TypedTextBytes(const AnsiString& text) { return platform::win32::ToCodePageExact(text); }

AnsiString AnsiLowerCase(const AnsiString& s) {
  AnsiString out;
  out.reserve(s.size());
  std::size_t at = 0;
  while (at < s.size()) {
    char32_t code = 0;
    std::size_t size = 1;
    if (DecodeCharacter(s, at, code, size) && code >= 0x80) {
      std::wstring wide = platform::win32::ToWide(s.substr(at, size));
      CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
      out += platform::win32::ToNarrow(wide);
    } else if (size == 1 && s[at] >= 'A' && s[at] <= 'Z') {
      out += static_cast<char>(s[at] - 'A' + 'a');
    } else {
      out.append(s, at, size);  // not a character: the bytes are kept
    }
    at += size;
  }
  return out;
}
