/*
 * Implements the Windows test binary's helpers: UTF-8 and UTF-16 conversion through the system's
 * own converter, making the program's two windows once, pumping the Win32 message loop while
 * waiting on a condition, and flattening a layout tree into the controls it places. Tests call
 * MakeProgramWindows before touching FormMain or FormMD5Cmp, and Collect before comparing the live
 * controls with their layout.
 */
#include "tests/windows/Win32TestSupport.h"

#include "ui/frmMD5Cmp.h"
#include "ui/frmMain.h"

// After the layer's headers: platform/win32/Win32Headers.h says why.
#include "platform/win32/Win32Headers.h"

namespace testing_support {

std::wstring Wide(const std::string& utf8) {
  // The first call, with no buffer, only measures the result in UTF-16 units; the second fills a
  // string of exactly that size. Passing the length means no terminating null is counted or
  // written.
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
  return w;
}

std::string Utf8(const std::wstring& w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                      nullptr);
  return s;
}

void MakeProgramWindows() {
  // Each test's SetUp may call this, but the windows are made only on the first call.
  if (FormMain) return;
  Application->Initialize();
  Application->SetTitle("Quillmere!");
  Application->CreateForm(FormMain);
  Application->CreateForm(FormMD5Cmp);
}

bool WaitUntil(const std::function<bool()>& cond, int timeout_ms) {
  // The condition is tested before each wait and once more at the deadline, so a change made by
  // the last batch of messages still counts.
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeout_ms);
  for (;;) {
    if (cond()) return true;
    if (GetTickCount64() >= deadline) return cond();
    // Sleeps up to 10 ms or until any input or message arrives, then dispatches every queued
    // message before testing again.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

void Collect(const platform::LayoutObject& parent, std::vector<Placed>& out) {
  for (const auto& child : parent.children) {
    // Skipping here also skips the whole subtree, so nothing under a menu is collected.
    if (child.class_name == "TPopupMenu" || child.class_name == "TMenuItem") continue;
    // Depth-first, parent before its children; the pointers stay valid only while the layout they
    // came from is alive and unchanged.
    out.push_back({&child, &parent});
    Collect(child, out);
  }
}

}  // namespace testing_support
