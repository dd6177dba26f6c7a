// The window titles that readers of the older title property see right in every locale.
#pragma once

#include <string>

namespace platform {

// The bytes and the type of a title as ICCCM's WM_NAME holds it, whatever the process's locale:
// STRING where Latin-1 holds the title; else COMPOUND_TEXT where Latin-1 and GB2312 together
// do; else UTF8_STRING, which current readers take.
struct LegacyTitle {
  enum class Type { kString, kCompoundText, kUtf8String } type;
  std::string bytes;
};
LegacyTitle LegacyTitleOf(const std::u32string& title);

// From now on, every top-level window's WM_NAME is written by LegacyTitleOf whenever Qt has
// written it (on X11; elsewhere nothing). REQUIRES: the QApplication exists.
void WriteLegacyTitles();

}  // namespace platform
