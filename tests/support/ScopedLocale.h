// The process's locale switched for a while.
#pragma once

#include <string>

namespace testing_support {

// Switches the whole process to locale name (setlocale LC_ALL) while it lives. Only while no
// worker runs. Ok() is false, and nothing changed, when the locale is not installed.
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name);
  ~ScopedLocale();
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;
  bool Ok() const { return ok_; }

 private:
  std::string previous_;
  bool ok_ = false;
};

}  // namespace testing_support
