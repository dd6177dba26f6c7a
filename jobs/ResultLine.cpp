#include "jobs/ResultLine.h"

#include <cstdio>

#include "platform/Controls.h"
#include "platform/SysUtils.h"

namespace {

// The bidirectional controls: each reorders the text around it, so a name holding one can
// read as another (invoice<U+202E>fdp.exe as invoiceexe.pdf).
bool ReordersText(char32_t code) {
  return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) ||
         code == 0x200E || code == 0x200F || code == 0x061C;
}

bool ShownEscaped(char32_t code) { return TMemo::BreaksLineAt(code) || ReordersText(code); }

bool NeedsEscaping(const AnsiString& input) {
  char32_t code = 0;
  std::size_t size = 1;
  for (std::size_t at = 0; at < input.size(); at += size) {
    if (DecodeCharacter(input, at, code, size) && ShownEscaped(code)) return true;
  }
  return false;
}

AnsiString Escaped(const AnsiString& input) {
  AnsiString shown;
  shown.reserve(input.size() + 16);
  char32_t code = 0;
  std::size_t size = 1;
  for (std::size_t at = 0; at < input.size(); at += size) {
    if (!DecodeCharacter(input, at, code, size)) {
      shown += input[at];
    } else if (code == U'\\') {
      shown += "\\\\";
    } else if (code == U'\n') {
      shown += "\\n";
    } else if (code == U'\r') {
      shown += "\\r";
    } else if (ShownEscaped(code)) {
      char escape[16];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(code));
      shown += escape;
    } else {
      shown.append(input, at, size);
    }
  }
  return shown;
}

}  // namespace

AnsiString ResultLine(const char* digest, const AnsiString& input) {
  if (!NeedsEscaping(input)) return AnsiString(digest) + "   " + input;
  return "\\" + AnsiString(digest) + "   " + Escaped(input);
}
