#include "platform/qt/QtCharset.h"

#include "platform/SysUtils.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0;
}

// Converts in from one charset to another; on a byte sequence that does not convert, appends
// replacement and skips one input byte (decoding) or one character (encoding).
std::string Convert(const char* to, const char* from, const std::string& in,
                    const std::string& replacement, std::size_t skip_on_error_utf8) {
  iconv_t cd = iconv_open(to, from);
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

}  // namespace

QString ToQString(const AnsiString& bytes) {
  if (LocaleIsUtf8()) return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  std::string utf8 = Convert("UTF-8", nl_langinfo(CODESET), bytes, "\xEF\xBF\xBD", 0);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

AnsiString FromQString(const QString& text) {
  QByteArray utf8 = text.toUtf8();
  std::string in(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  if (LocaleIsUtf8()) return in;
  return Convert(nl_langinfo(CODESET), "UTF-8", in, "?", 1);
}

}  // namespace platform

AnsiString Utf8ToAnsi(const std::string& utf8) {
  return platform::FromQString(
      QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}
