/*
 * Computes MD5 with OpenSSL's one-shot EVP_Digest and formats it through UpperHex. The string and
 * vector overloads forward to the pointer one, and ResultLine joins the digest, three spaces and
 * the shown text.
 */
#include "tests/support/ReferenceDigest.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace testing_support {

std::string OpenSslMd5(const void* data, size_t len) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int md_len = 0;
  // A failed call or a digest that is not 16 bytes long fails the test, but the hex of whatever
  // came back is still returned.
  EXPECT_EQ(EVP_Digest(data, len, md, &md_len, EVP_md5(), nullptr), 1);
  EXPECT_EQ(md_len, 16u);
  return UpperHex(md, md_len);
}

std::string OpenSslMd5(const std::string& bytes) { return OpenSslMd5(bytes.data(), bytes.size()); }

std::string OpenSslMd5(const std::vector<unsigned char>& bytes) {
  return OpenSslMd5(bytes.data(), bytes.size());
}

std::string ResultLine(const std::string& bytes, const std::string& shown) {
  return OpenSslMd5(bytes) + "   " + shown;
}

}  // namespace testing_support
