/*
 * Joins digest and input; an escaped-shown input gets a leading backslash and escaping.
 */
#include "jobs/ResultLine.h"

#include "platform/ShownNames.h"

AnsiString ResultLine(const char* digest, const AnsiString& input) {
  if (!platform::ShowsEscaped(input)) return AnsiString(digest) + "   " + input;
  return "\\" + AnsiString(digest) + "   " + platform::EscapedText(input);
}
