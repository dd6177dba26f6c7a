/*
 * Converts between the program's narrow-charset bytes and Qt's strings by way of UTF-8, skipping
 * the iconv step when the narrow charset is UTF-8 itself. The exact variant scans the whole text
 * for unpaired surrogates before any conversion, then lets the exact iconv conversion throw on
 * characters the charset lacks.
 */
#include "platform/qt/QtCharset.h"

#include "platform/Charset.h"
#include "platform/SysUtils.h"
#include "platform/posix/Iconv.h"

namespace platform {
namespace {

std::string Utf8Of(const QString& text) {
  QByteArray utf8 = text.toUtf8();
  return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

}  // namespace

QString ToQString(const AnsiString& bytes) {
  // A UTF-8 locale needs no conversion: the bytes decode as they are.
  if (NarrowCharsetIsUtf8()) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  }
  std::string utf8 = posix::NarrowToUtf8(bytes);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

AnsiString FromQString(const QString& text) { return posix::Utf8ToNarrow(Utf8Of(text)); }

AnsiString FromQStringExact(const QString& text) {
  // A lone surrogate is no character in any charset; UTF-8 would turn it into another one.
  const auto* units = text.utf16();
  const auto size = static_cast<std::size_t>(text.size());
  // NextUtf16 advances at past each character, so the loop ends at size.
  for (std::size_t at = 0; at < size;) {
    const char32_t code = NextUtf16(units, size, at);
    if (IsSurrogate(code)) throw HalfCharacter(code);
  }
  return posix::Utf8ToNarrowExact(Utf8Of(text));
}

}  // namespace platform
