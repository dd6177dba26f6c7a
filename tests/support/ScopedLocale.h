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

// Why this system cannot have locale name ("zh_CN.GBK"), or "" when it can: wherever localedef
// and the locale's sources (its definition and its charmap) are installed, the set-up
// (scripts/install-deps.sh) generates every locale the tests use.
std::string WhyLocaleCannotBe(const std::string& name);

}  // namespace testing_support

// In a test whose locale name is missing: a failure where the set-up should have made it, a
// skip that says why where the system cannot have it (CTest lists the skip in its summary).
#define QM_MISSING_LOCALE(name)                                                               \
  do {                                                                                        \
    const std::string qm_why = testing_support::WhyLocaleCannotBe(name);                      \
    if (qm_why.empty()) {                                                                     \
      FAIL() << "locale " << (name) << " is not installed: scripts/install-deps.sh makes it"; \
    }                                                                                         \
    GTEST_SKIP() << qm_why;                                                                   \
  } while (false)
