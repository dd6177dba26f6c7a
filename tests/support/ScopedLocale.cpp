#include "tests/support/ScopedLocale.h"

#include <clocale>

namespace testing_support {

ScopedLocale::ScopedLocale(const char* name) {
  const char* current = std::setlocale(LC_ALL, nullptr);
  previous_ = current ? current : "C";
  ok_ = std::setlocale(LC_ALL, name) != nullptr;
}

ScopedLocale::~ScopedLocale() {
  if (ok_) std::setlocale(LC_ALL, previous_.c_str());
}

}  // namespace testing_support
