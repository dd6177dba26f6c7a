// A job's result line: the digest text, three spaces, then the job's input, on one line of the
// result list whatever the input holds.
#pragma once

#include "platform/Types.h"

// An input with a line break in it (a character at which the list starts a new line) or a
// bidirectional control (which would reorder what the line shows) is written as md5sum writes
// a name with a line break: the line starts with a backslash, each backslash is doubled, LF and
// CR show as \n and \r, the list's other breaks and the controls as \uXXXX. Any other input,
// and every other byte, is kept as it is.
AnsiString ResultLine(const char* digest, const AnsiString& input);
