// <windows.h> as every file of the Win32 backend includes it: with the same definitions, and
// after the layer's headers, whose Win32-style names (TRUE, MB_OK, ...) are constants that
// <windows.h> would turn into macros first, and whose MessageBox its macro would rename. The
// build defines the same for every file; the guards let either come first.
#pragma once

#include "platform/Types.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
// std::min and std::max, not the system's macros.
#ifndef NOMINMAX
#define NOMINMAX
#endif
// Windows Vista's calls and up.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0600
#endif

// The layer's empty stand-in gives way to the system's calling convention.
#undef WINAPI
#include <windows.h>
