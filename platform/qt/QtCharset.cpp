#include "platform/qt/QtCharset.h"

#include <iconv.h>

#include <QList>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/SysUtils.h"

namespace platform {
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

std::string CodePoint(char32_t code) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
  return name;
}

// The character of text that starts at UTF-8 offset at.
char32_t CharacterAt(const QString& text, std::size_t at) {
  QByteArray utf8 = text.toUtf8();
  QString rest = QString::fromUtf8(utf8.constData() + at, utf8.size() - static_cast<qsizetype>(at));
  return rest.isEmpty() ? 0 : rest.toUcs4().value(0);
}

[[noreturn]] void CannotHold(char32_t code, const std::string& charset) {
  throw EConvertError(
      Utf8ToAnsi("文本中的字符 " + CodePoint(code) + " 无法用字符集 " + charset + " 表示。"));
}

}  // namespace

QString ToQString(const AnsiString& bytes) {
  if (NarrowCharsetIsUtf8()) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  }
  std::string utf8 = Convert("UTF-8", NarrowCharset(), bytes, "\xEF\xBF\xBD", 0);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

AnsiString FromQString(const QString& text) {
  QByteArray utf8 = text.toUtf8();
  std::string in(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  if (NarrowCharsetIsUtf8()) return in;
  return Convert(NarrowCharset(), "UTF-8", in, "?", 1);
}

AnsiString FromQStringExact(const QString& text) {
  // A lone surrogate is no character in any charset; UTF-8 would turn it into another one.
  for (qsizetype i = 0; i < text.size(); ++i) {
    QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      ++i;
    } else if (c.isSurrogate()) {
      throw EConvertError(
          Utf8ToAnsi("文本中的 " + CodePoint(c.unicode()) + " 是半个字符，任何字符集都无法表示。"));
    }
  }
  QByteArray utf8 = text.toUtf8();
  std::string in(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  if (NarrowCharsetIsUtf8()) return in;
  const std::string charset = NarrowCharset();
  std::size_t failed_at = kNoError;
  std::string out = Convert(charset, "UTF-8", in, "", 0, &failed_at);
  if (failed_at != kNoError) CannotHold(CharacterAt(text, failed_at), charset);
  // Some converters map a character they lack to a near one without an error: only bytes
  // that decode to the very same text are exact.
  std::string back = Convert("UTF-8", charset, out, "", 0, &failed_at);
  if (failed_at != kNoError || back != in) {
    std::size_t differs = 0;
    while (differs < back.size() && differs < in.size() && back[differs] == in[differs]) ++differs;
    // Back up to the start of the character the two differ in.
    while (differs > 0 && (static_cast<unsigned char>(in[differs]) & 0xC0) == 0x80) --differs;
    CannotHold(CharacterAt(text, differs), charset);
  }
  return out;
}

}  // namespace platform

AnsiString Utf8ToAnsi(const std::string& utf8) {
  return platform::FromQString(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}
