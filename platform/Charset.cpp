#include "platform/Charset.h"

#include <cstdio>

namespace platform {

std::string CodePointText(char32_t code) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
  return name;
}

EConvertError CannotHold(char32_t code, const std::string& charset) {
  return EConvertError(
      Utf8ToAnsi("文本中的字符 " + CodePointText(code) + " 无法用" + charset + " 表示。"));
}

EConvertError CannotHold(const std::string& charset) {
  return EConvertError(Utf8ToAnsi("文本无法用" + charset + " 表示。"));
}

EConvertError HalfCharacter(char32_t surrogate) {
  return EConvertError(
      Utf8ToAnsi("文本中的 " + CodePointText(surrogate) + " 是半个字符，任何字符集都无法表示。"));
}

bool DecodeUtf8(const std::string& s, std::size_t at, char32_t& code, std::size_t& size,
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
  static const char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[n] || c > 0x10FFFF) return false;
  if (surrogates == Surrogates::kRefused && IsSurrogate(c)) return false;
  code = c;
  size = n;
  return true;
}

void AppendUtf8(std::string& out, char32_t code) {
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

}  // namespace platform
