// The reference digest of the tests, from a library no one here wrote (OpenSSL's MD5; on
// Windows the system's, behind the same calls). Needs no window and no Qt.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/Hex.h"

namespace testing_support {

// Upper-case hex, as the program writes digests.
std::string OpenSslMd5(const std::string& bytes);
std::string OpenSslMd5(const void* data, size_t len);
std::string OpenSslMd5(const std::vector<unsigned char>& bytes);

// The result line the program writes for bytes, shown as shown: the reference digest, exactly as
// the program must write it, three spaces, then shown.
std::string ResultLine(const std::string& bytes, const std::string& shown);

}  // namespace testing_support
