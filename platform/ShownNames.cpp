#include "platform/ShownNames.h"

#include <cstdio>

#include "platform/Controls.h"
#include "platform/SysUtils.h"

namespace platform {
namespace {

// The bidirectional controls: each reorders the text around it, so a name holding one can
// read as another (invoice<U+202E>fdp.exe as invoiceexe.pdf).
bool ReordersText(char32_t code) {
  return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) ||
         code == 0x200E || code == 0x200F || code == 0x061C;
}

// General category Cf (Unicode 15), by range.
struct Range {
  char32_t first, last;
};
constexpr Range kFormatCharacters[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
    {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
    {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

// Drawn as nothing, or as blank space no wider than a letter: a name holding one reads as the
// same name without it.
bool Invisible(char32_t code) {
  for (const Range& r : kFormatCharacters) {
    if (code >= r.first && code <= r.last) return true;
  }
  // The combining grapheme joiner and the Hangul fillers, which are letters drawn as nothing.
  return code == 0x034F || code == 0x115F || code == 0x1160 || code == 0x3164 || code == 0xFFA0;
}

// C0, DEL and C1: all drawn alike, as a box or as nothing.
bool Control(char32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

bool Escaped(char32_t code) {
  return TMemo::BreaksLineAt(code) || ReordersText(code) || Invisible(code) || Control(code);
}

void AppendHex(AnsiString& out, const char* format, unsigned value) {
  char escape[16];
  std::snprintf(escape, sizeof escape, format, value);
  out += escape;
}

}  // namespace

bool ShowsEscaped(const AnsiString& text) {
  char32_t code = 0;
  std::size_t size = 1;
  for (std::size_t at = 0; at < text.size(); at += size) {
    if (!DecodeCharacter(text, at, code, size) || Escaped(code)) return true;
  }
  return false;
}

AnsiString EscapedText(const AnsiString& text) {
  AnsiString shown;
  shown.reserve(text.size() + 16);
  char32_t code = 0;
  std::size_t size = 1;
  for (std::size_t at = 0; at < text.size(); at += size) {
    if (!DecodeCharacter(text, at, code, size)) {
      AppendHex(shown, "\\x%02x", static_cast<unsigned char>(text[at]));
    } else if (code == U'\\') {
      shown += "\\\\";
    } else if (code == U'\n') {
      shown += "\\n";
    } else if (code == U'\r') {
      shown += "\\r";
    } else if (Escaped(code) && (code < 0x20 || code == 0x7F) && !TMemo::BreaksLineAt(code)) {
      // A C0 control is one byte in every charset: \x as the byte it is.
      AppendHex(shown, "\\x%02x", static_cast<unsigned>(code));
    } else if (Escaped(code)) {
      // C1 controls too, so that U+0080 never reads as the stray byte \x80.
      AppendHex(shown, code > 0xFFFF ? "\\U%08x" : "\\u%04x", static_cast<unsigned>(code));
    } else {
      shown.append(text, at, size);
    }
  }
  return shown;
}

AnsiString ShownName(const AnsiString& text) {
  return ShowsEscaped(text) ? EscapedText(text) : text;
}

}  // namespace platform
