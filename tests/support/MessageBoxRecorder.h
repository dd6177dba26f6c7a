// Message boxes observed through the layer's seam instead of shown. Backend-neutral: the
// Windows test binary uses it too.
#pragma once

#include <vector>

#include "platform/Forms.h"

namespace testing_support {

// Every message box shown while it lives, answered at once with IDOK.
class MessageBoxRecorder {
 public:
  MessageBoxRecorder();
  ~MessageBoxRecorder();
  const std::vector<MessageBoxRequest>& Shown() const { return shown_; }
  void Clear() { shown_.clear(); }

 private:
  std::vector<MessageBoxRequest> shown_;
};

}  // namespace testing_support
