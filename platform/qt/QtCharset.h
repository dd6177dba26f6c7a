// Conversion between the program's narrow-charset bytes and Qt's Unicode, at the widget
// boundary only.
#pragma once

#include <QString>

#include "platform/Types.h"

namespace platform {

// Bytes that do not decode in the locale's charset become U+FFFD.
QString ToQString(const AnsiString& bytes);
// Characters the locale's charset cannot hold become '?'.
AnsiString FromQString(const QString& text);
// The text's exact bytes in the locale's charset. Throws EConvertError, naming the first
// character, when the charset cannot hold one of them.
AnsiString FromQStringExact(const QString& text);
// Layout resources hold UTF-8, whatever the locale.
inline QString FromUtf8(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace platform
