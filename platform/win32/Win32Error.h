// Win32 system errors as the program's errors, as PosixError does for errno on POSIX.
#pragma once

#include "platform/SysUtils.h"

// The system's message for a Win32 error code (GetLastError()), in the user's language, without
// the trailing line break; the program's own where the system has none. Any thread may call it.
AnsiString Win32ErrorText(unsigned long code);

// What a folder opened as a file gives, "An operation is not supported on a directory.": not in
// every SDK's headers. Win32ErrorText gives the program's own text for it.
constexpr unsigned long kErrorDirectoryNotSupported = 336;

// The context (for instance a path) followed by the system's reason.
// E must derive from Exception.
template <class E>
E Win32Error(const AnsiString& context, unsigned long code) {
  return E(context + ": " + Win32ErrorText(code));
}
