// What the Windows test binary shares with the portable tests: the oracles, and waiting on the
// message loop instead of sleeping (tests/support/TestSupport.h is Qt's).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/Forms.h"

namespace testing_support {

std::string UpperHex(const unsigned char* bytes, size_t len);
// The system's MD5 (compat/openssl/evp.h), in upper-case hex.
std::string OpenSslMd5(const void* data, size_t len);
std::string OpenSslMd5(const std::string& bytes);
std::string OpenSslMd5(const std::vector<unsigned char>& bytes);

// Runs the message loop until cond holds or timeout_ms passes; returns cond's last value.
bool WaitUntil(const std::function<bool()>& cond, int timeout_ms = 20000);

// Every message box shown while it lives, answered at once with IDOK.
class MessageBoxRecorder {
 public:
  MessageBoxRecorder();
  ~MessageBoxRecorder();
  const std::vector<MessageBoxRequest>& Shown() const { return shown_; }

 private:
  std::vector<MessageBoxRequest> shown_;
};

}  // namespace testing_support
