// The narrow charset on POSIX: the locale's, as the C library knows it.
#include "platform/Charset.h"

#include <langinfo.h>

#include <climits>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "platform/SysUtils.h"
#include "platform/posix/Iconv.h"

namespace {

// glibc names ASCII "ANSI_X3.4-1968"; other C libraries say "ASCII" or "US-ASCII".
bool LocaleCharsetIsAscii() {
  const char* codeset = nl_langinfo(CODESET);
  return std::strcmp(codeset, "ANSI_X3.4-1968") == 0 || std::strcmp(codeset, "ASCII") == 0 ||
         std::strcmp(codeset, "US-ASCII") == 0;
}

}  // namespace

void SetLocaleFromEnvironment() {
  std::setlocale(LC_ALL, "");
  if (LocaleCharsetIsAscii()) std::setlocale(LC_CTYPE, "C.UTF-8");
}

std::string NarrowCharset() {
  return LocaleCharsetIsAscii() ? std::string("UTF-8") : std::string(nl_langinfo(CODESET));
}

AnsiString Utf8ToAnsi(const std::string& utf8) { return platform::posix::Utf8ToNarrow(utf8); }

bool NarrowCharsetIsUtf8() {
  if (LocaleCharsetIsAscii()) return true;
  const char* codeset = nl_langinfo(CODESET);
  return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0;
}

bool DecodeCharacter(const AnsiString& s, std::size_t at, char32_t& code, std::size_t& size) {
  if (NarrowCharsetIsUtf8()) {
    return platform::DecodeUtf8(s, at, code, size, platform::Surrogates::kRefused);
  }
  // The C library's wchar_t is UCS-4 (__STDC_ISO_10646__), whatever the locale.
  std::mbstate_t state{};
  wchar_t wc = 0;
  std::size_t n = std::mbrtowc(&wc, s.data() + at, s.size() - at, &state);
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
