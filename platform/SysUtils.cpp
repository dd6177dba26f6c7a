#include "platform/SysUtils.h"

#include <climits>
#include <cstring>
#include <cwchar>
#include <cwctype>

AnsiString SystemErrorText(int errnum) {
  char buf[256];
  // GNU strerror_r returns the text, which may or may not be buf.
  const char* text = strerror_r(errnum, buf, sizeof buf);
  return text;
}

AnsiString Trim(const AnsiString& s) {
  std::size_t first = 0;
  std::size_t last = s.size();
  while (first < last && static_cast<unsigned char>(s[first]) <= 32) ++first;
  while (last > first && static_cast<unsigned char>(s[last - 1]) <= 32) --last;
  return s.substr(first, last - first);
}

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
