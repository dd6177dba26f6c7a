// TMD5Context against OpenSSL, over input that the fuzzer also cuts into Update calls.
//
// Input: byte 0 mod 16 is the plan's length k, the next k bytes the plan, the rest the
// message. The plan's bytes, in turn and over again, give the length of each Update.
#pragma once

#include <openssl/evp.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/Xmd5.h"
#include "tests/fuzz/FuzzCheck.h"

namespace qmfuzz {

// Below 0x80 the byte is the length, so 0 and the block edges come up often; above, a run
// of whole blocks one short, exact, one over or half a block over.
inline std::size_t Md5ChunkLength(std::uint8_t p) {
  if (p < 0x80) return p;
  std::size_t blocks = (p & 0x1Fu) + 1;
  static constexpr int kTail[4] = {-1, 0, 1, 32};
  return static_cast<std::size_t>(static_cast<long>(blocks * 64) + kTail[(p >> 5) & 3]);
}

class EvpMd5 {
 public:
  EvpMd5() : ctx_(EVP_MD_CTX_new()) {
    Check(ctx_ != nullptr && EVP_DigestInit_ex(ctx_, EVP_md5(), nullptr) == 1, "EVP init");
  }
  ~EvpMd5() { EVP_MD_CTX_free(ctx_); }
  EvpMd5(const EvpMd5&) = delete;
  EvpMd5& operator=(const EvpMd5&) = delete;

  void Update(const std::uint8_t* data, std::size_t len) {
    Check(EVP_DigestUpdate(ctx_, data, len) == 1, "EVP update");
  }
  // The digest of what was absorbed so far; the running context goes on.
  void DigestSoFar(unsigned char out[16]) const {
    EVP_MD_CTX* copy = EVP_MD_CTX_new();
    unsigned int len = 0;
    Check(copy != nullptr && EVP_MD_CTX_copy_ex(copy, ctx_) == 1 &&
              EVP_DigestFinal_ex(copy, out, &len) == 1 && len == 16,
          "EVP final");
    EVP_MD_CTX_free(copy);
  }

 private:
  EVP_MD_CTX* ctx_;
};

// Final on a copy, so that a digest can be taken between any two updates.
inline void Md5DigestSoFar(const TMD5Context& ctx, unsigned char out[16]) {
  TMD5Context copy = ctx;
  copy.Final();
  TMD5Context::Encode(out, copy.state, 16);
}

}  // namespace qmfuzz

inline void FuzzMd5(const std::uint8_t* data, std::size_t size) {
  using namespace qmfuzz;
  const std::size_t plan_len = size == 0 ? 0 : std::min<std::size_t>(data[0] % 16, size - 1);
  const std::uint8_t* plan = size == 0 ? data : data + 1;
  const std::uint8_t* msg = plan + plan_len;
  const std::size_t msg_len = size - static_cast<std::size_t>(msg - data);

  TMD5Context ctx;
  ctx.Init();
  EvpMd5 ref;
  std::size_t pos = 0;
  auto feed = [&](std::size_t n) {
    ctx.Update(msg + pos, static_cast<unsigned int>(n));
    ref.Update(msg + pos, n);
    pos += n;
    unsigned char got[16];
    unsigned char want[16];
    Md5DigestSoFar(ctx, got);
    ref.DigestSoFar(want);
    Check(std::memcmp(got, want, 16) == 0, "digest after an Update differs from OpenSSL's");
  };

  const bool plan_advances =
      std::any_of(plan, plan + plan_len, [](std::uint8_t p) { return Md5ChunkLength(p) > 0; });
  if (plan_advances) {
    std::size_t step = 0;
    while (pos < msg_len) feed(std::min(Md5ChunkLength(plan[step++ % plan_len]), msg_len - pos));
  } else {
    // A plan of zero lengths only (or none): each once, then the whole message.
    for (std::size_t i = 0; i < plan_len; ++i) feed(0);
    feed(msg_len);
  }

  unsigned char want[16];
  ref.DigestSoFar(want);
  char want_hex[33];
  for (int i = 0; i < 16; ++i) {
    want_hex[2 * i] = "0123456789ABCDEF"[want[i] >> 4];
    want_hex[2 * i + 1] = "0123456789ABCDEF"[want[i] & 0x0F];
  }
  want_hex[32] = '\0';

  // Exactly 33 bytes, so that the address sanitizer sees a write past them. The context is
  // the one used above: DigestString must start afresh.
  std::unique_ptr<char[]> out(new char[33]);
  char* returned = ctx.DigestString(msg, static_cast<unsigned int>(msg_len), out.get());
  Check(returned == out.get(), "DigestString returns its buffer");
  Check(std::memcmp(out.get(), want_hex, 33) == 0,
        "DigestString differs from the digest of the split updates");
}
