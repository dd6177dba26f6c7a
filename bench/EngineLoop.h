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

// The engine over data in updates of kEngineUpdate bytes (len a multiple of it); the digest
// as 32 upper-case hex digits.
std::string EngineDigest(const unsigned char* data, std::uint64_t len);

// digest (16 bytes) as 32 upper-case hex digits.
std::string HexOf(const unsigned char* digest);

}  // namespace bench
