// The name the system is given for a path: the \\?\ form, which it takes literally. A plain name
// is parsed for DOS devices ("NUL.txt" is the null device, "aux.log" a serial port), loses a
// trailing dot or space, and stops at MAX_PATH; GetFullPathNameW does all three, so it is not
// used on a name that is already absolute.
#pragma once

#include <optional>
#include <string>

namespace platform::win32 {

// path, made absolute if it is relative (against the current folder, or the current folder of
// its drive for "D:name"), in the form \\?\C:\... or \\?\UNC\server\share\...: '/' becomes '\',
// repeated separators one, "." and ".." are resolved as the system resolves them (never above
// the drive or the share), and every other character is kept, trailing dots and spaces too.
// A name already in the literal form (\\?\, \??\) is given back as it is; an empty one too.
// Nothing for a name in the device namespace (\\.\..., and \\?\ spelt with '/'), which names a
// device, never a file. Any thread may call it.
std::optional<std::wstring> LongPathName(const std::wstring& path);

// The reason given when a name or an open handle is a device, not a file.
extern const char kNotAFileButADevice[];

}  // namespace platform::win32
