// The application object, the message loop and the UI thread on Win32.
#include <atomic>
#include <cstdio>

#include "platform/Forms.h"
#include "platform/UiThread.h"
#include "platform/win32/Win32Process.h"
#include "platform/win32/Win32Windows.h"

namespace {
std::atomic<DWORD> g_ui_thread{0};

bool IsFormWindow(HWND window) {
  wchar_t name[32] = {};
  return GetClassNameW(window, name, 32) > 0 &&
         lstrcmpW(name, platform::win32::FormClassName()) == 0;
}
}  // namespace

namespace platform {
bool IsUiThread() {
  DWORD ui = g_ui_thread.load(std::memory_order_acquire);
  return ui != 0 && ui == GetCurrentThreadId();
}
}  // namespace platform

namespace platform::win32 {
void SetUiThreadToThisThread() {
  g_ui_thread.store(GetCurrentThreadId(), std::memory_order_release);
}

// Not ExitProcess: it would stop the jobs' threads wherever they are and then run the DLLs'
// detach code, which can wait for a lock that a stopped thread held.
void EndProcessNow(int code) {
  std::fflush(nullptr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  ExitProcess(static_cast<UINT>(code));
}
}  // namespace platform::win32

void TApplication::Initialize() {
  if (initialized_) return;
  initialized_ = true;
  SetLocaleFromEnvironment();
  platform::win32::SetUiThreadToThisThread();
  platform::win32::EnsureWindowClasses();
}

void TApplication::SetTitle(const AnsiString& title) { title_ = title; }

void TApplication::Run() {
  if (!terminated_ && main_form_) {
    main_form_->Show();
    if (on_run_started_) platform::QueueOnUiThread(on_run_started_);
    MSG msg;
    while (!terminated_ && GetMessageW(&msg, nullptr, 0, 0) > 0) {
      // Tab, Space and Return among a form's controls, as in a dialog.
      HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
      if (root && IsFormWindow(root) && IsDialogMessageW(root, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  Shutdown();
}

void TApplication::Terminate() {
  terminated_ = true;
  if (platform::IsUiThread()) {
    PostQuitMessage(0);
  } else if (DWORD ui = g_ui_thread.load()) {
    PostThreadMessageW(ui, WM_QUIT, 0, 0);
  }
}
