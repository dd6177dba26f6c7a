// Exceptions and string routines.
#pragma once

#include <exception>
#include <string>

#include "platform/Types.h"

// The root of the program's failures. The message is in the system's narrow charset.
class Exception : public std::exception {
 public:
  explicit Exception(AnsiString message) : message_(std::move(message)) {}
  const AnsiString& Message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  AnsiString message_;
};

class EStreamError : public Exception {
  using Exception::Exception;
};
class EFOpenError : public EStreamError {
  using EStreamError::EStreamError;
};
class EReadError : public EStreamError {
  using EStreamError::EStreamError;
};
// A layout resource that is missing or names something unknown.
class EResourceError : public Exception {
  using Exception::Exception;
};
class EClipboardException : public Exception {
  using Exception::Exception;
};
class EThread : public Exception {
  using Exception::Exception;
};
// Text that the narrow charset cannot hold exactly.
class EConvertError : public Exception {
  using Exception::Exception;
};

// The text the user is shown for failure, which may be null: an Exception's message as it is
// (it names what failed); a standard exception's what(), after context and ": " when context
// is not empty; anything else, context alone. context is what failed, e.g. a path, in the
// narrow charset. Any thread.
AnsiString ExceptionText(std::exception_ptr failure, const AnsiString& context);

// Sets the process's locale from the environment, as start-up does. Under the plain C/POSIX
// locale, whose charset is ASCII, characters are classified as UTF-8's (C.UTF-8, where the
// system has it), as current desktops do.
void SetLocaleFromEnvironment();

// The narrow charset, by its iconv name: the locale's, except where the locale's is ASCII (the
// plain C/POSIX locale): there it is UTF-8, whether or not C.UTF-8 could be set.
std::string NarrowCharset();
bool NarrowCharsetIsUtf8();

// Decodes the narrow-charset character that starts at s[at] into its Unicode value and its
// length in bytes. False, with size 1, when no character of the charset starts there.
// REQUIRES: at < s.size().
bool DecodeCharacter(const AnsiString& s, std::size_t at, char32_t& code, std::size_t& size);

// Text written in UTF-8 (the program's string literals) in the system's narrow charset;
// characters the charset cannot hold become '?'.
AnsiString Utf8ToAnsi(const std::string& utf8);

// The bytes a typed text (in the narrow charset) is hashed as: those of the charset the system
// types text in, where digests of such strings are taken. On Linux that is the narrow charset
// itself; on Windows, whose narrow strings are UTF-8, the ANSI code page (936 on a Chinese
// system), exactly as the system's own ANSI calls give. Throws EConvertError when that charset
// cannot hold a character exactly. Any thread.
AnsiString TypedTextBytes(const AnsiString& text);

// Removes leading and trailing characters whose codes are 32 or below.
AnsiString Trim(const AnsiString& s);

// Lower-cases s by the locale's rules (multibyte aware); bytes that do not decode in the
// locale's charset are kept as they are.
AnsiString AnsiLowerCase(const AnsiString& s);
