// errno values as the program's errors, as Win32Error.h does for GetLastError() on Win32.
#pragma once

#include "platform/SysUtils.h"

// The C library's text for errnum, in the narrow charset.
AnsiString SystemErrorText(int errnum);

// The context (for instance a path, in the narrow charset) followed by the system's reason for
// errnum. E must derive from Exception.
template <class E>
E PosixError(const AnsiString& context, int errnum) {
  return E(context + ": " + SystemErrorText(errnum));
}
