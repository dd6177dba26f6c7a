#include "tests/windows/Win32TestSupport.h"

#undef WINAPI
#include <windows.h>

namespace testing_support {

bool WaitUntil(const std::function<bool()>& cond, int timeout_ms) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeout_ms);
  for (;;) {
    if (cond()) return true;
    if (GetTickCount64() >= deadline) return cond();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

MessageBoxRecorder::MessageBoxRecorder() {
  Application->SetMessageBoxHandler([this](const MessageBoxRequest& r) {
    shown_.push_back(r);
    return IDOK;
  });
}

MessageBoxRecorder::~MessageBoxRecorder() { Application->SetMessageBoxHandler(nullptr); }

}  // namespace testing_support
