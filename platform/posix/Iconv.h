// The narrow charset's bytes to and from UTF-8, by iconv: what the Qt backend's strings are
// converted through at the widget boundary.
#pragma once

#include <string>

#include "platform/Types.h"

namespace platform::posix {

// Each takes its text by value: under UTF-8 it is given back as it is, without a copy.

// Bytes that do not decode in the narrow charset become U+FFFD (under UTF-8, the reader
// replaces them).
std::string NarrowToUtf8(AnsiString bytes);
// Characters the narrow charset cannot hold become '?'.
AnsiString Utf8ToNarrow(std::string utf8);
// The exact bytes of well-formed UTF-8 text in the narrow charset. Throws EConvertError,
// naming the first character, when the charset cannot hold one of them.
AnsiString Utf8ToNarrowExact(std::string utf8);

}  // namespace platform::posix
