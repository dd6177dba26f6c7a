/*
 * Checks the engine's MD5 context against the RFC 1321 test vectors and against OpenSSL as the
 * reference digest. Most tests feed bytes either through Init, Update and Final or through
 * DigestString in one call, then compare upper-case hex strings. StateHex reads the digest back
 * out of the state words once Final has run. Other tests reach into the public count words and the
 * static helpers (Encode, MemCopy, the round functions and ROTATE_LEFT) to pin down bit counting,
 * carries and exact buffer writes. Random inputs come from fixed-seed mt19937 generators, so every
 * run hashes the same bytes.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ios>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/Xmd5.h"
#include "tests/support/ReferenceDigest.h"

namespace {

using testing_support::OpenSslMd5;
using testing_support::UpperHex;

// Hashes len bytes in one DigestString call. out has room for 32 hex characters and the
// terminator, and the result is copied into a std::string before out goes out of scope.
std::string EngineMd5(const unsigned char* data, unsigned int len) {
  TMD5Context ctx;
  char out[33];
  return ctx.DigestString(data, len, out);
}

std::string EngineMd5(const std::vector<unsigned char>& data) {
  return EngineMd5(data.data(), static_cast<unsigned int>(data.size()));
}

std::string EngineMd5(const std::string& s) {
  return EngineMd5(reinterpret_cast<const unsigned char*>(s.data()),
                   static_cast<unsigned int>(s.size()));
}

// What a context holds after Final, rendered as callers do.
std::string StateHex(const TMD5Context& ctx) {
  // After Final the state words hold the digest, and Encode writes them out as the 16 digest bytes
  // that the hex is read from.
  unsigned char digest[16];
  TMD5Context::Encode(digest, ctx.state, 16);
  return UpperHex(digest, sizeof digest);
}

// Each byte is the low 8 bits of one generator output, so a given seed always yields the same
// message.
std::vector<unsigned char> RandomBytes(std::mt19937& rng, size_t len) {
  std::vector<unsigned char> data(len);
  for (auto& b : data) b = static_cast<unsigned char>(rng());
  return data;
}

struct RfcCase {
  const char* message;
  const char* digest;
};

void PrintTo(const RfcCase& c, std::ostream* os) { *os << '"' << c.message << '"'; }

class RfcSuite : public ::testing::TestWithParam<RfcCase> {};

TEST_P(RfcSuite, DigestStringMatchesTheRfc) {
  EXPECT_EQ(EngineMd5(std::string(GetParam().message)), GetParam().digest);
}

// The same vectors go through the streaming calls, with the whole message passed in a single
// Update.
TEST_P(RfcSuite, InitUpdateFinalMatchesTheRfc) {
  const std::string message = GetParam().message;
  TMD5Context ctx;
  ctx.Init();
  ctx.Update(reinterpret_cast<const unsigned char*>(message.data()),
             static_cast<unsigned int>(message.size()));
  ctx.Final();
  EXPECT_EQ(StateHex(ctx), GetParam().digest);
}

INSTANTIATE_TEST_SUITE_P(
    Rfc1321, RfcSuite,
    ::testing::Values(RfcCase{"", "D41D8CD98F00B204E9800998ECF8427E"},
                      RfcCase{"a", "0CC175B9C0F1B6A831C399E269772661"},
                      RfcCase{"abc", "900150983CD24FB0D6963F7D28E17F72"},
                      RfcCase{"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
                      RfcCase{"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
                      RfcCase{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                              "D174AB98D277D9F5A5611C2C9F419D9F"},
                      RfcCase{
                          "1234567890123456789012345678901234567890123456789012345678901234567890"
                          "1234567890",
                          "57EDF4A22BE3C955AC49DA2E2107B67A"}));

// Lengths around the points where Final needs one or two padding blocks.
class PaddingBoundary : public ::testing::TestWithParam<unsigned int> {};

// The length doubles as the seed. MD5 pads with one 0x80 byte and an 8-byte length. So 55 bytes
// fill one block exactly (55 + 1 + 8 = 64), while 56 to 63 spill into a second block; 119 to 121
// and 127 to 129 repeat those edges one block later.
TEST_P(PaddingBoundary, MatchesOpenssl) {
  std::mt19937 rng(GetParam());
  const auto data = RandomBytes(rng, GetParam());
  EXPECT_EQ(EngineMd5(data), OpenSslMd5(data));
}

INSTANTIATE_TEST_SUITE_P(Lengths, PaddingBoundary,
                         ::testing::Values(0u, 1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 121u,
                                           127u, 128u, 129u));

struct SplitCase {
  const char* name;
  std::vector<unsigned int> chunks;  // repeated until the message is used up
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitUpdates : public ::testing::TestWithParam<SplitCase> {};

// Feeds the same 10007 bytes in slices taken cyclically from chunks, with the last slice clipped
// to what remains. Since 10007 = 156 × 64 + 23, the message ends mid-block whatever the schedule.
TEST_P(SplitUpdates, EqualOneCall) {
  std::mt19937 rng(1321);
  const auto data = RandomBytes(rng, 10007);
  TMD5Context ctx;
  ctx.Init();
  size_t pos = 0;
  // A zero-length slice only advances i; the loop ends once pos reaches the message size.
  for (size_t i = 0; pos < data.size(); i++) {
    unsigned int n = GetParam().chunks[i % GetParam().chunks.size()];
    if (n > data.size() - pos) n = static_cast<unsigned int>(data.size() - pos);
    ctx.Update(data.data() + pos, n);
    pos += n;
  }
  ctx.Final();
  EXPECT_EQ(StateHex(ctx), EngineMd5(data));
  EXPECT_EQ(StateHex(ctx), OpenSslMd5(data));
}

// 200 slice lengths from 0 to 299, fixed by the seed, mixing empty updates, partial blocks and
// multi-block updates.
std::vector<unsigned int> RandomChunks() {
  std::mt19937 rng(7);
  std::vector<unsigned int> chunks(200);
  for (auto& n : chunks) n = rng() % 300;
  chunks.push_back(1);  // so that the schedule always advances
  return chunks;
}

INSTANTIATE_TEST_SUITE_P(Schedules, SplitUpdates,
                         ::testing::Values(SplitCase{"Bytes", {1}},
                                           SplitCase{"EmptyThenByte", {0, 1}},
                                           SplitCase{"Under", {63}}, SplitCase{"Block", {64}},
                                           SplitCase{"Over", {65}},
                                           SplitCase{"Mixed", {0, 1, 63, 64, 65, 0, 200}},
                                           SplitCase{"Random", RandomChunks()}),
                         [](const ::testing::TestParamInfo<SplitCase>& p) { return p.param.name; });

// Bytes with the top bit set must not be sign-extended anywhere.
TEST(Xmd5, HighBytesMatchOpenssl) {
  std::vector<unsigned char> all;
  // Each of the 128 high bytes alone, then all of them in one message, then 1000 bytes of 0xFF (15
  // full blocks plus 40 bytes).
  for (unsigned int b = 0x80; b <= 0xFF; b++) {
    const unsigned char one = static_cast<unsigned char>(b);
    EXPECT_EQ(EngineMd5(&one, 1), OpenSslMd5(&one, 1)) << "byte " << b;
    all.push_back(one);
  }
  EXPECT_EQ(EngineMd5(all), OpenSslMd5(all));
  const std::vector<unsigned char> ones(1000, 0xFF);
  EXPECT_EQ(EngineMd5(ones), OpenSslMd5(ones));
}

TEST(Xmd5, RandomMessagesMatchOpenssl) {
  std::mt19937 rng(20240521);
  for (int i = 0; i < 600; i++) {
    // 600 messages of 0 to 5000 bytes. The ASSERT stops at the first mismatch and reports its
    // index and length.
    const size_t len = rng() % 5001;
    const auto data = RandomBytes(rng, len);
    ASSERT_EQ(EngineMd5(data), OpenSslMd5(data)) << "message " << i << ", " << len << " bytes";
  }
}

// Past 512 MiB the bit count no longer fits its low word.
struct LongCase {
  const char* name;
  unsigned int chunk;
};

void PrintTo(const LongCase& c, std::ostream* os) { *os << c.name << " (" << c.chunk << " bytes)"; }

class LongMessage : public ::testing::TestWithParam<LongCase> {};

TEST_P(LongMessage, CarriesIntoTheHighCountWord) {
  // 512 MiB + 1000 bytes is 2^29 + 1000 bytes, or 2^32 + 8000 bits. After all the Updates the high
  // count word must therefore be 1 and the low word 8000, as the checks after the loop read back.
  const uint64_t total = (uint64_t{512} << 20) + 1000;
  const unsigned int chunk = GetParam().chunk;
  // Untouched anonymous pages read as zeros without costing memory; huge ones fault faster.
  void* mem = mmap(nullptr, chunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mem, MAP_FAILED);
  // Only a hint whose result is ignored, so the test runs the same without huge pages.
  madvise(mem, chunk, MADV_HUGEPAGE);
  const auto* zeros = static_cast<const unsigned char*>(mem);

  TMD5Context ctx;
  ctx.Init();
  // OpenSSL's EVP MD5 digests the same zero slices in step, serving as the reference for this
  // length.
  EVP_MD_CTX* oracle = EVP_MD_CTX_new();
  ASSERT_NE(oracle, nullptr);
  ASSERT_EQ(EVP_DigestInit_ex(oracle, EVP_md5(), nullptr), 1);
  for (uint64_t done = 0; done < total;) {
    // Each pass takes a full chunk or the remainder. With the Streamed chunk of 1 MiB + 7, slices
    // end 7 bytes past a block boundary, so they never line up with 64-byte blocks.
    const unsigned int n = static_cast<unsigned int>(std::min<uint64_t>(chunk, total - done));
    ctx.Update(zeros, n);
    ASSERT_EQ(EVP_DigestUpdate(oracle, zeros, n), 1);
    done += n;
  }
  EXPECT_EQ(ctx.count[1], 1u);
  EXPECT_EQ(ctx.count[0], 8000u);
  // Final adds the padding and length bits to count without clearing it, so the high word stays
  // set.
  ctx.Final();
  EXPECT_NE(ctx.count[1], 0u);

  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLen = 0;
  ASSERT_EQ(EVP_DigestFinal_ex(oracle, digest, &digestLen), 1);
  EVP_MD_CTX_free(oracle);
  munmap(mem, chunk);
  EXPECT_EQ(StateHex(ctx), UpperHex(digest, digestLen));
}

// Streamed crosses 2^32 bits over many Updates, so the carry comes from the low word overflowing.
// OneCall passes all 2^29 + 1000 bytes at once, so inputLen >> 29 is 1 and adds straight into the
// high word.
INSTANTIATE_TEST_SUITE_P(
    Chunks, LongMessage,
    ::testing::Values(LongCase{"Streamed", (1u << 20) + 7},
                      LongCase{"OneCall", (512u << 20) + 1000}),  // the inputLen >> 29 term
    [](const ::testing::TestParamInfo<LongCase>& p) { return p.param.name; });

struct CarryCase {
  uint32_t low, high;  // count before the update
  unsigned int len;    // bytes updated
  uint32_t newLow, newHigh;
};

void PrintTo(const CarryCase& c, std::ostream* os) {
  *os << "count {" << c.low << ", " << c.high << "} + " << c.len << " bytes";
}

class CountCarry : public ::testing::TestWithParam<CarryCase> {};

// Update adds len × 8 to a 64-bit bit count split into low and high words. Take {0xFFFFFFF8, 5}
// plus 2 bytes: 16 bits take the low word to 0x100000008, so it keeps 8 and the high word goes
// from 5 to 6. Likewise 200 bytes are 0x640 bits, and 0xFFFFFC00 + 0x640 leaves 0x240 with a carry
// of 1.
TEST_P(CountCarry, AddsInputBitsModulo2To64) {
  const CarryCase& c = GetParam();
  std::vector<unsigned char> data(c.len, 0x5A);
  TMD5Context ctx;
  ctx.Init();
  // Setting count directly after Init puts the counter next to the carry without hashing
  // gigabytes; only count is checked afterwards.
  ctx.count[0] = c.low;
  ctx.count[1] = c.high;
  ctx.Update(data.data(), c.len);
  EXPECT_EQ(ctx.count[0], c.newLow);
  EXPECT_EQ(ctx.count[1], c.newHigh);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, CountCarry,
    ::testing::Values(CarryCase{0xFFFFFFF8u, 0, 1, 0, 1}, CarryCase{0xFFFFFFF8u, 5, 2, 8, 6},
                      CarryCase{0xFFFFFC00u, 0, 200, 0x240u, 1},
                      CarryCase{0xFFFFFFF8u, 0xFFFFFFFFu, 1, 0, 0},  // wraps at 2^64 bits
                      CarryCase{0, 0, 0, 0, 0}, CarryCase{8, 0, 64, 520, 0}));

TEST(Xmd5, EmptyUpdateChangesNothing) {
  std::mt19937 rng(3);
  const auto data = RandomBytes(rng, 100);
  TMD5Context ctx;
  ctx.Init();
  ctx.Update(data.data(), 37);
  // A copy of the whole context taken after 37 bytes, which leaves a partial block buffered.
  // Neither empty update, even the one with a null pointer, may change any byte of it.
  TMD5Context before = ctx;
  ctx.Update(data.data() + 37, 0);
  ctx.Update(nullptr, 0);
  EXPECT_EQ(std::memcmp(&before, &ctx, sizeof ctx), 0);
}

// 3 bytes are 24 bits; 53 padding bytes (424 bits) and the 64-bit length complete one 512-bit
// block. Init must restore the starting state for reuse, and DigestString on an already finalized
// context must still give fresh digests.
TEST(Xmd5, FinalLeavesTheContextForInitToReset) {
  TMD5Context ctx;
  ctx.Init();
  ctx.Update(reinterpret_cast<const unsigned char*>("abc"), 3);
  ctx.Final();
  EXPECT_EQ(StateHex(ctx), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(ctx.count[0], 512u);  // the padded message, not reset

  ctx.Init();
  ctx.Update(reinterpret_cast<const unsigned char*>("a"), 1);
  ctx.Final();
  EXPECT_EQ(StateHex(ctx), "0CC175B9C0F1B6A831C399E269772661");

  char out[33];
  EXPECT_STREQ(ctx.DigestString(reinterpret_cast<const unsigned char*>("message digest"), 14, out),
               "F96B697D7CB7938D525A2F31AAF161D0");
  EXPECT_STREQ(ctx.DigestString(nullptr, 0, out), "D41D8CD98F00B204E9800998ECF8427E");
}

TEST(Xmd5, DigestStringWritesIntoOutAndReturnsIt) {
  TMD5Context ctx;
  char out[40];
  // Filling with '#' shows that exactly 32 hex characters and one terminator are written, since
  // out[33] must still be '#'.
  std::memset(out, '#', sizeof out);
  char* result = ctx.DigestString(reinterpret_cast<const unsigned char*>("abc"), 3, out);
  EXPECT_EQ(result, out);
  EXPECT_EQ(std::string(out), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(out[32], '\0');
  EXPECT_EQ(out[33], '#');  // nothing past the terminator
}

// src holds 1 to 10 and then zeros, and dst is pre-filled with 0xEE, so any write at dst[len]
// shows up. Lengths 0, 64 and 69 cover nothing copied, one whole block, and all but the last byte
// of dst.
TEST(Xmd5, MemCopyCopiesExactlyLen) {
  const unsigned char src[70] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  for (unsigned int len : {0u, 1u, 9u, 64u, 69u}) {
    unsigned char dst[70];
    std::memset(dst, 0xEE, sizeof dst);
    TMD5Context::MemCopy(dst, src, len);
    EXPECT_EQ(std::memcmp(dst, src, len), 0) << len;
    EXPECT_EQ(dst[len], 0xEE) << len;
  }
}

// The engine's round functions are rewritten for speed; they must stay the RFC's.
TEST(Xmd5, RoundFunctionsAreTheRfcs) {
  std::mt19937 rng(1321);
  // Six edge patterns plus 64 random words give 70 values. Each function is therefore compared
  // with its RFC formula on 70^3 = 343000 triples.
  std::vector<uint32_t> words = {0, 0xFFFFFFFFu, 0x80000000u, 1, 0xAAAAAAAAu, 0x55555555u};
  for (int i = 0; i < 64; i++) words.push_back(static_cast<uint32_t>(rng()));
  for (uint32_t x : words) {
    for (uint32_t y : words) {
      for (uint32_t z : words) {
        ASSERT_EQ(TMD5Context::F(x, y, z), (x & y) | (~x & z)) << x << " " << y << " " << z;
        ASSERT_EQ(TMD5Context::G(x, y, z), (x & z) | (y & ~z)) << x << " " << y << " " << z;
        ASSERT_EQ(TMD5Context::H(x, y, z), x ^ y ^ z) << x << " " << y << " " << z;
        ASSERT_EQ(TMD5Context::I(x, y, z), y ^ (x | ~z)) << x << " " << y << " " << z;
      }
    }
  }
}

struct RotateCase {
  uint32_t x;
  unsigned int n;
  uint32_t rotated;
};

void PrintTo(const RotateCase& c, std::ostream* os) {
  *os << std::hex << c.x << " by " << std::dec << c.n;
}

class RotateLeft : public ::testing::TestWithParam<RotateCase> {};

// The steps use shifts 4 to 23 only, so the tables above never reach the ends of the range.
TEST_P(RotateLeft, IsDefinedForEveryShiftOfTheRfc) {
  EXPECT_EQ(TMD5Context::ROTATE_LEFT(GetParam().x, GetParam().n), GetParam().rotated);
}

// Shifts 0 and 31 are the ends of the range. For example, 0x80000001 rotated by 1 gives
// 0x00000003: the top bit wraps round to bit 0 while bit 0 moves to bit 1.
INSTANTIATE_TEST_SUITE_P(Shifts, RotateLeft,
                         ::testing::Values(RotateCase{0x80000001u, 0, 0x80000001u},
                                           RotateCase{0x12345678u, 0, 0x12345678u},
                                           RotateCase{0x80000001u, 1, 0x00000003u},
                                           RotateCase{0x12345678u, 4, 0x23456781u},
                                           RotateCase{0x12345678u, 16, 0x56781234u},
                                           RotateCase{0x80000001u, 31, 0xC0000000u},
                                           RotateCase{0xFFFFFFFFu, 31, 0xFFFFFFFFu}));

}  // namespace
