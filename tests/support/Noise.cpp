/*
 * Fills n bytes from mt19937 seeded with seed, one byte per draw, so the same seed gives the same
 * bytes.
 */
#include "tests/support/Noise.h"

#include <random>

namespace testing_support {

std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& ch : s) ch = static_cast<char>(rng());
  return s;
}

}  // namespace testing_support
