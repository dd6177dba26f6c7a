/*
 * Windows versions of the oracles shared with the portable tests: MD5 through the compat EVP
 * calls, written as upper-case hex; the message-loop wait; and a recorder that takes over the
 * application's message boxes while it lives.
 */
#include <openssl/evp.h>

#include "tests/support/TestSupport.h"

#undef WINAPI
#include <windows.h>

namespace testing_support {

std::string UpperHex(const unsigned char* bytes, size_t len) {
  static const char* kHex = "0123456789ABCDEF";
  std::string hex;
  for (size_t i = 0; i < len; ++i) {
    // High nibble first: byte 0x3C becomes "3C".
    hex += kHex[bytes[i] >> 4];
    hex += kHex[bytes[i] & 15];
  }
  return hex;
}

std::string OpenSslMd5(const void* data, size_t len) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int md_len = 0;
  // A failure is recorded but does not stop the function; md_len then stays 0 and an empty string
  // is returned.
  EXPECT_EQ(EVP_Digest(data, len, md, &md_len, EVP_md5(), nullptr), 1);
  EXPECT_EQ(md_len, 16u);
  return UpperHex(md, md_len);
}

std::string OpenSslMd5(const std::string& bytes) { return OpenSslMd5(bytes.data(), bytes.size()); }

std::string OpenSslMd5(const std::vector<unsigned char>& bytes) {
  return OpenSslMd5(bytes.data(), bytes.size());
}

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
  // Each box is recorded and answered IDOK at once instead of being shown.
  Application->SetMessageBoxHandler([this](const MessageBoxRequest& r) {
    shown_.push_back(r);
    return IDOK;
  });
}

// Clears the handler rather than restoring an earlier one, so an outer recorder stops receiving
// boxes once an inner one is destroyed.
MessageBoxRecorder::~MessageBoxRecorder() { Application->SetMessageBoxHandler(nullptr); }

}  // namespace testing_support
