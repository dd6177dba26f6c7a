#include "platform/posix/Iconv.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "platform/Charset.h"
#include "platform/SysUtils.h"

namespace platform::posix {
namespace {

constexpr std::size_t kNoError = static_cast<std::size_t>(-1);

// Converts in from one charset to another. On a byte sequence that does not convert: with
// failed_at null, appends replacement and skips one input byte (decoding) or one character
// (encoding); otherwise stops there and puts its offset in *failed_at.
std::string Convert(const std::string& to, const std::string& from, const std::string& in,
                    const std::string& replacement, std::size_t skip_on_error_utf8,
                    std::size_t* failed_at = nullptr) {
  if (failed_at) *failed_at = kNoError;
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return in;
  std::string out;
  out.resize(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  std::size_t written = 0;
  while (src_left > 0) {
    char* dst = &out[written];
    std::size_t dst_left = out.size() - written;
    std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    written = out.size() - dst_left;
    if (r != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    if (failed_at) {
      *failed_at = in.size() - src_left;
      break;
    }
    // EILSEQ or EINVAL: replace and go on.
    if (out.size() - written < replacement.size() + 16) out.resize(out.size() * 2);
    std::memcpy(&out[written], replacement.data(), replacement.size());
    written += replacement.size();
    std::size_t skip = 1;
    if (skip_on_error_utf8) {
      unsigned char lead = static_cast<unsigned char>(*src);
      skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      if (skip > src_left) skip = src_left;
    }
    src += skip;
    src_left -= skip;
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  iconv_close(cd);
  out.resize(written);
  return out;
}

// The character of utf8 that starts at offset at.
char32_t CharacterAt(const std::string& utf8, std::size_t at) {
  if (at >= utf8.size()) return 0;
  char32_t code = 0;
  std::size_t size = 1;
  return DecodeUtf8(utf8, at, code, size, Surrogates::kRefused) ? code : kReplacementCharacter;
}

}  // namespace

std::string NarrowToUtf8(AnsiString bytes) {
  if (NarrowCharsetIsUtf8()) return bytes;
  return Convert("UTF-8", NarrowCharset(), bytes, "\xEF\xBF\xBD", 0);
}

AnsiString Utf8ToNarrow(std::string utf8) {
  if (NarrowCharsetIsUtf8()) return utf8;
  return Convert(NarrowCharset(), "UTF-8", utf8, "?", 1);
}

AnsiString Utf8ToNarrowExact(std::string utf8) {
  if (NarrowCharsetIsUtf8()) return utf8;
  const std::string charset = NarrowCharset();
  std::size_t failed_at = kNoError;
  std::string out = Convert(charset, "UTF-8", utf8, "", 0, &failed_at);
  if (failed_at != kNoError) throw CannotHold(CharacterAt(utf8, failed_at), "字符集 " + charset);
  // Some converters map a character they lack to a near one without an error: only bytes
  // that decode to the very same text are exact.
  std::string back = Convert("UTF-8", charset, out, "", 0, &failed_at);
  if (failed_at != kNoError || back != utf8) {
    std::size_t differs = 0;
    while (differs < back.size() && differs < utf8.size() && back[differs] == utf8[differs]) {
      ++differs;
    }
    // Back up to the start of the character the two differ in.
    while (differs > 0 && (static_cast<unsigned char>(utf8[differs]) & 0xC0) == 0x80) --differs;
    throw CannotHold(CharacterAt(utf8, differs), "字符集 " + charset);
  }
  return out;
}

}  // namespace platform::posix
