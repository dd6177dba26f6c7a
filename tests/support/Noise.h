// Reproducible noise for file and string contents.
#pragma once

#include <cstddef>
#include <string>

namespace testing_support {

// n bytes of reproducible noise.
std::string RandomBytes(std::size_t n, unsigned seed);

}  // namespace testing_support
