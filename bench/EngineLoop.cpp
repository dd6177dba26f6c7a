/*
 * Supplies the benchmark's shared noise bytes, the built engine's digest through the common update
 * loop, and a 16-byte digest as hex.
 */
#include "bench/EngineLoop.h"

#include <cstring>

#include "engine/Xmd5.h"
#include "tests/support/Hex.h"

namespace bench {

void FillNoise(unsigned char* buffer, std::size_t len, std::uint64_t seed) {
  // A seed of 0 still starts from 1, since an all-zero xorshift state stays zero.
  std::uint64_t s = seed * 0x9E3779B97F4A7C15ull + 1;
  for (std::size_t i = 0; i < len; i += 8) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    // Copies only the tail when len isn't a multiple of 8: len 10 gives 8, then 2 bytes.
    std::size_t n = len - i < 8 ? len - i : 8;
    std::memcpy(buffer + i, &s, n);
  }
}

std::string EngineDigest(const unsigned char* data, std::uint64_t len) {
  return EngineDigestOf<TMD5Context>(data, len);
}

std::string HexOf(const unsigned char* digest) { return testing_support::UpperHex(digest, 16); }

}  // namespace bench
