// The backend's own part of every window: the window classes it registers, what it keeps for
// each window, and the messages its window procedures answer. Included after the layer's
// headers, as <windows.h> turns their Win32-style names into macros.
#pragma once

#include "platform/Forms.h"
#include "platform/win32/Win32Text.h"

// After the layer's headers: Win32Headers.h says why.
#include "platform/win32/Win32Headers.h"
// After <windows.h>, which it needs.
#include <commctrl.h>

#include <functional>
#include <memory>
#include <vector>

namespace platform::win32 {

class LongEdit;

// Posted to a form: open the popup menu (WPARAM, a TPopupMenu*) at the screen point (LPARAM).
constexpr UINT kPopupMessage = WM_APP + 2;

// What the backend keeps for each window it creates, from creation to WM_NCDESTROY.
struct WindowData {
  TControl* control = nullptr;
  std::function<void()> on_command;                // a button's BN_CLICKED
  std::function<bool(LPARAM at)> on_context_menu;  // true: handled
  // A control's messages before its class sees them; true: handled, with result.
  std::function<bool(UINT, WPARAM, LPARAM, LRESULT& result)> on_message;
  std::shared_ptr<LongEdit> long_edit;             // an edit box's whole text, when long
  std::vector<std::function<void()>> after_frame;  // run by the frame timer
  int system_color = -1;                           // background: COLOR_* index, or -1
  bool tab_leaves = false;                         // Tab moves on, even from a multi-line box
  bool erase_face = false;                         // its background is the window's face
  HFONT font = nullptr;                            // a form's font, owned
  int dpi = 0;                                     // a form's DPI, its controls' too; 0: none
  HWND focus = nullptr;        // a form's control that had the focus when the form was last left
  WNDPROC original = nullptr;  // the class's procedure, for a control
};

// Registers the classes and makes the helper windows, once. REQUIRES: the UI thread.
void EnsureWindowClasses();
HINSTANCE Instance();
const wchar_t* FormClassName();
// The hidden window that controls live in until they are given a parent.
HWND ParkingWindow();
// The message-only window that wakes the UI thread and owns the clipboard.
HWND HelperWindow();
void SetUiThreadToThisThread();

// Layout numbers are at 96 dpi; the screen may have more. Scale(value) is at the system's DPI,
// which every window starts at; Scale(window, value) at the DPI of the form window is in, which
// follows its monitor (WM_DPICHANGED).
int SystemDpi();
int DpiOf(HWND window);
int Scale(int value);
int Scale(HWND window, int value);
// The frame a window of style and ex_style has around its client area at dpi.
RECT FrameAt(DWORD style, DWORD ex_style, int dpi);

// Gives the keyboard focus to the first control of form's tab order that can take it, and
// remembers it as the one to come back to.
void FocusFirstControl(TForm& form);

// A child window of a standard class for control, parented by its parent's window or the
// parking window, subclassed so that the backend sees its messages.
HWND CreateControlWindow(const wchar_t* window_class, DWORD style, DWORD ex_style,
                         TControl* control);
// The same window again with another style (for styles a class reads only at creation): the
// same parent, place, text, font and data. The caller destroys the old one.
HWND RecreateControlWindow(HWND old, DWORD style);
WindowData* DataOf(HWND window);
std::wstring WindowTextOf(HWND window);
HFONT FontOf(HWND window);

// Runs fn on the UI thread about one frame (~16 ms) from now, unless the window is gone first.
void CallAfterAFrame(HWND window, std::function<void()> fn);

// The busy cursor over every window of the program, or none (0).
void SetBusyCursor(HCURSOR cursor);

}  // namespace platform::win32
