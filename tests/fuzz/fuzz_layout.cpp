#include <cstddef>
#include <cstdint>

#include "tests/fuzz/FuzzLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzLayout(data, size);
  return 0;
}
