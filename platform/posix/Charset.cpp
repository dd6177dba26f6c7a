// The narrow charset on POSIX: the locale's, as the C library knows it.
#include <langinfo.h>

#include <climits>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "platform/SysUtils.h"

namespace {

// glibc names ASCII "ANSI_X3.4-1968"; other C libraries say "ASCII" or "US-ASCII".
bool LocaleCharsetIsAscii() {
  const char* codeset = nl_langinfo(CODESET);
  return std::strcmp(codeset, "ANSI_X3.4-1968") == 0 || std::strcmp(codeset, "ASCII") == 0 ||
         std::strcmp(codeset, "US-ASCII") == 0;
}

// One well-formed UTF-8 sequence (no overlong forms, no surrogates, nothing past U+10FFFF).
bool DecodeUtf8(const unsigned char* p, std::size_t left, char32_t& code, std::size_t& size) {
  size = 1;
  unsigned char lead = p[0];
  if (lead < 0x80) {
    code = lead;
    return true;
  }
  std::size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (n == 0 || lead > 0xF4 || n > left) return false;
  char32_t c = lead & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return false;
    c = (c << 6) | (p[i] & 0x3F);
  }
  static const char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  code = c;
  size = n;
  return true;
}

}  // namespace

void SetLocaleFromEnvironment() {
  std::setlocale(LC_ALL, "");
  if (LocaleCharsetIsAscii()) std::setlocale(LC_CTYPE, "C.UTF-8");
}

std::string NarrowCharset() {
  return LocaleCharsetIsAscii() ? std::string("UTF-8") : std::string(nl_langinfo(CODESET));
}

bool NarrowCharsetIsUtf8() {
  if (LocaleCharsetIsAscii()) return true;
  const char* codeset = nl_langinfo(CODESET);
  return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0;
}

bool DecodeCharacter(const AnsiString& s, std::size_t at, char32_t& code, std::size_t& size) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + at;
  std::size_t left = s.size() - at;
  if (NarrowCharsetIsUtf8()) return DecodeUtf8(p, left, code, size);
  // The C library's wchar_t is UCS-4 (__STDC_ISO_10646__), whatever the locale.
  std::mbstate_t state{};
  wchar_t wc = 0;
  std::size_t n = std::mbrtowc(&wc, s.data() + at, left, &state);
  if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
    size = 1;
    return false;
  }
  code = static_cast<char32_t>(wc);
  size = n == 0 ? 1 : n;
  return true;
}

// The narrow charset is the one text is typed in.
AnsiString TypedTextBytes(const AnsiString& text) { return text; }

AnsiString AnsiLowerCase(const AnsiString& s) {
  AnsiString out;
  out.reserve(s.size());
  std::mbstate_t in_state{};
  std::size_t i = 0;
  while (i < s.size()) {
    wchar_t wc = 0;
    std::size_t n = std::mbrtowc(&wc, s.data() + i, s.size() - i, &in_state);
    if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
      out.push_back(s[i]);  // not a character of this charset: keep the byte
      in_state = std::mbstate_t{};
      ++i;
      continue;
    }
    if (n == 0) n = 1;  // an embedded NUL
    char mb[MB_LEN_MAX];
    std::mbstate_t out_state{};
    std::size_t m = std::wcrtomb(mb, static_cast<wchar_t>(std::towlower(wc)), &out_state);
    if (m == static_cast<std::size_t>(-1)) {
      out.append(s, i, n);
    } else {
      out.append(mb, m);
    }
    i += n;
  }
  return out;
}
