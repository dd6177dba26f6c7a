/*
 * libFuzzer entry point: each input goes to FuzzMd5, returning 0.
 */
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/FuzzMd5.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzMd5(data, size);
  return 0;
}
