// The narrow charset on Windows is UTF-8: the backend takes every name and text from the
// system's wide calls and hands them back the same way, so none goes through the ANSI code
// page, whose best-fit stand-ins would spell another name. Only the bytes a typed text is
// hashed as are the code page's (TypedTextBytes).
#include "platform/Charset.h"

#include <clocale>
#include <string>

#include "platform/SysUtils.h"
#include "platform/win32/Win32Text.h"
// After the layer's headers: Win32Headers.h says why.
#include "platform/win32/Win32Headers.h"

void SetLocaleFromEnvironment() {
  // The C library's character classes follow the user's locale.
  std::setlocale(LC_ALL, "");
}

std::string NarrowCharset() { return "UTF-8"; }

bool NarrowCharsetIsUtf8() { return true; }

bool DecodeCharacter(const AnsiString& s, std::size_t at, char32_t& code, std::size_t& size) {
  // An unpaired surrogate of a name is kept as UTF-8 writes it; it is no character.
  return platform::DecodeUtf8(s, at, code, size, platform::Surrogates::kRefused);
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
