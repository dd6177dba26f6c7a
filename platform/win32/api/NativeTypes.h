// What a control of the layer holds on Win32: its window, a popup's menu, and a menu item's
// command. Only declared here, so that code which includes the layer's headers sees no
// Windows header.
#pragma once

#include <string>

struct HWND__;
struct HMENU__;

namespace platform {
using NativeWidget = HWND__;
using NativeMenu = HMENU__;

// A menu item as its menu shows it: the command it sends, its text and state.
struct NativeAction {
  unsigned int id = 0;
  std::wstring text;
  bool enabled = true;
  HMENU__* menu = nullptr;  // the menu it is in, once added
};
}  // namespace platform
