/*
 * Writes each byte as two upper-case hex digits, high nibble first: 0x3A gives "3A".
 */
#include "tests/support/Hex.h"

namespace testing_support {

std::string UpperHex(const unsigned char* bytes, std::size_t len) {
  static const char* kHex = "0123456789ABCDEF";
  std::string hex;
  for (std::size_t i = 0; i < len; ++i) {
    hex += kHex[bytes[i] >> 4];
    hex += kHex[bytes[i] & 15];
  }
  return hex;
}

}  // namespace testing_support
