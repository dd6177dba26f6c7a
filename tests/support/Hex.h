// Bytes as upper-case hex, as the program writes digests. Needs no window, no Qt and no test
// framework, so that the tools and the benchmark use it too.
#pragma once

#include <cstddef>
#include <string>

namespace testing_support {

// Two digits a byte.
std::string UpperHex(const unsigned char* bytes, std::size_t len);

}  // namespace testing_support
