// A job's result line: the digest text, three spaces, then the job's input, on one line of the
// result list whatever the input holds.
#pragma once

#include "platform/Types.h"

// An input that holds something shown escaped (platform/ShownNames.h: a line break, a
// bidirectional control, an invisible character, a control, a byte the charset does not decode)
// is written as md5sum writes a name with a line break: the line starts with a backslash and
// the input follows escaped. Any other input is kept as it is.
AnsiString ResultLine(const char* digest, const AnsiString& input);
