// The handful of Win32-style names the program is written in, on any backend.
#pragma once

#include <cstdint>
#include <string>

// A byte string in the program's narrow charset (NarrowCharset in SysUtils.h): on Linux the
// locale's, UTF-8 under the plain C/POSIX locale; on Windows always UTF-8, so that it holds any
// name the system does. Bytes are kept as they are; nothing here assumes valid UTF-8.
using AnsiString = std::string;

using UINT = unsigned int;
using BOOL = int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LPSTR = char*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

struct HWND__;
using HWND = HWND__*;  // a window record of the layer; null when there is none
struct HDROP__;
using HDROP = HDROP__*;  // one drop's list of local file names
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;

#define WINAPI

// Window messages the program handles.
constexpr UINT WM_DROPFILES = 0x0233;

// Message box flags.
constexpr UINT MB_OK = 0x00;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONSTOP = 0x10;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
