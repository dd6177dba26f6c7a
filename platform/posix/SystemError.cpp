#include <cstring>

#include "platform/posix/PosixError.h"

AnsiString SystemErrorText(int errnum) {
  char buf[256];
  // GNU strerror_r returns the text, which may or may not be buf.
  const char* text = strerror_r(errnum, buf, sizeof buf);
  return text;
}
