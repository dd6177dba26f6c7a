/*
 * libFuzzer entry point: each input goes to FuzzDropNames, returning 0.
 */
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/FuzzDropNames.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzDropNames(data, size);
  return 0;
}
