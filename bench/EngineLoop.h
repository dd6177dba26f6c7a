// What the Linux and the Windows benchmark share, so that both builds' engines are timed on
// the same bytes by the same loop: the noise data and the 1 KiB update loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

// The size DigestFile feeds Update with.
constexpr unsigned int kEngineUpdate = 1024;

// Fills buffer with reproducible noise, so no layer can shortcut on zeros.
void FillNoise(unsigned char* buffer, std::size_t len, std::uint64_t seed);

// digest (16 bytes) as 32 upper-case hex digits.
std::string HexOf(const unsigned char* digest);

// Context's digest of data in updates of kEngineUpdate bytes (len a multiple of it), as 32
// upper-case hex digits. Context is the engine's class, or a copy of it built with other flags.
template <class Context>
std::string EngineDigestOf(const unsigned char* data, std::uint64_t len) {
  Context ctx;
  ctx.Init();
  for (std::uint64_t i = 0; i < len; i += kEngineUpdate) ctx.Update(data + i, kEngineUpdate);
  ctx.Final();
  unsigned char digest[16];
  Context::Encode(digest, ctx.state, 16);
  return HexOf(digest);
}

// The same for the engine as the program is built.
std::string EngineDigest(const unsigned char* data, std::uint64_t len);

}  // namespace bench
