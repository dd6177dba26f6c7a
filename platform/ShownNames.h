// How a name (or any outside text) is shown on a result line, in the name box and in a message
// box, so that no two different names look the same and none reorders the text around it.
#pragma once

#include "platform/Types.h"

namespace platform {

// Whether the text holds something that is shown escaped: a byte that does not decode in the
// narrow charset, a character at which the result list breaks lines, a bidirectional control,
// an invisible format character (general category Cf, U+034F, the Hangul fillers) or a
// control character.
bool ShowsEscaped(const AnsiString& text);

// The text as md5sum writes an escaped name, extended: each backslash doubled, LF and CR as \n
// and \r, a byte that does not decode as \xFF, a C0 control or DEL as \x01, the list's other
// breaks, the controls and the invisible characters as \u200b (\U0001xxxx past U+FFFF). Every
// other character is kept as it is. The result decodes whole in the narrow charset.
AnsiString EscapedText(const AnsiString& text);

// The text as a name is shown: EscapedText when ShowsEscaped, else the text itself.
AnsiString ShownName(const AnsiString& text);

}  // namespace platform
