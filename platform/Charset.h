// The character-set work every backend shares: UTF-8 and UTF-16 read and written a code point at
// a time, and the messages that name a character a charset cannot hold. The narrow charset's
// calls (SysUtils.h) are each backend's Charset.cpp, which keeps only its system's conversions:
// the locale and iconv (posix/Iconv.h) on POSIX, with Qt's strings at the widgets; the code page
// calls on Windows (win32/Win32Text.h).
#pragma once

#include <cstddef>
#include <string>

#include "platform/SysUtils.h"

namespace platform {

constexpr char32_t kReplacementCharacter = 0xFFFD;

constexpr bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr bool IsSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// How a message names a character: "U+1F600", at least four hexadecimal digits.
std::string CodePointText(char32_t code);

// The refusal of text that holds code, which charset cannot hold: charset as the user knows it
// ("字符集 GBK", "本系统的代码页 936"). The message is in the narrow charset.
EConvertError CannotHold(char32_t code, const std::string& charset);
// The refusal of text that charset cannot hold as a whole, though it holds each character.
EConvertError CannotHold(const std::string& charset);
// The refusal of text that holds half a character (an unpaired surrogate).
EConvertError HalfCharacter(char32_t surrogate);

// Whether a UTF-8 reader takes the three-byte forms of U+D800..U+DFFF. Well-formed UTF-8 has
// none; a Windows name can hold an unpaired surrogate, and its UTF-8 keeps it (AppendUtf8).
enum class Surrogates { kRefused, kKept };

// Decodes the UTF-8 sequence that starts at s[at] into its code point and its length in bytes.
// False, with size 1, when none starts there: a stray byte, an overlong form, a sequence cut
// short, past U+10FFFF. REQUIRES: at < s.size().
inline bool DecodeUtf8(const std::string& s, std::size_t at, char32_t& code, std::size_t& size,
                       Surrogates surrogates) {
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
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[n] || c > 0x10FFFF) return false;
  if (surrogates == Surrogates::kRefused && IsSurrogate(c)) return false;
  code = c;
  size = n;
  return true;
}

// Appends code as UTF-8 writes it; a surrogate in the same three-byte form as its neighbours.
inline void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The code point of the UTF-16 text that starts at units[at], and at moved past it: a pair's,
// else the unit itself, an unpaired surrogate included. REQUIRES: at < size.
template <class Unit>
char32_t NextUtf16(const Unit* units, std::size_t size, std::size_t& at) {
  const char32_t unit = units[at++];
  if (IsHighSurrogate(unit) && at < size && IsLowSurrogate(units[at])) {
    return 0x10000 + ((unit - 0xD800) << 10) + (static_cast<char32_t>(units[at++]) - 0xDC00);
  }
  return unit;
}

// Appends code to UTF-16 text: a pair past U+FFFF, else one unit.
template <class Utf16String>
void AppendUtf16(Utf16String& out, char32_t code) {
  using Unit = typename Utf16String::value_type;
  if (code >= 0x10000) {
    out += static_cast<Unit>(0xD800 + ((code - 0x10000) >> 10));
    out += static_cast<Unit>(0xDC00 + ((code - 0x10000) & 0x3FF));
  } else {
    out += static_cast<Unit>(code);
  }
}

}  // namespace platform
