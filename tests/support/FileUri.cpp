#include "tests/support/FileUri.h"

#include "tests/support/Hex.h"

namespace testing_support {

std::string FileUri(const std::string& path) {
  std::string uri = "file://";
  for (char ch : path) {
    auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
        c == '.' || c == '_' || c == '~' || c == '-') {
      uri += ch;
    } else {
      // Any other byte becomes %XX: a space gives %20, a UTF-8 é gives %C3%A9.
      uri += '%' + UpperHex(&c, 1);
    }
  }
  return uri;
}

}  // namespace testing_support
