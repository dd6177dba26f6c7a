/*
 * Computes an MD5 digest and renders it as 32 uppercase hex digits. Init resets the state and bit
 * count. Update keeps a partial 64-byte block in buffer and hands whole blocks to TransformBlocks.
 * Final pads the data and appends its length. Render then writes the hex digits from state.
 * DigestString and DigestFile run these four steps in that order, and DigestFile feeds Update from
 * a file in 1 KiB reads while reporting them to a TDigestProgress, whose maximum ProgressScale
 * fits into an int.
 */
#include "engine/Xmd5.h"

#include <climits>
#include <cstring>

#include "platform/FileStream.h"

namespace {
// The shift amounts passed to the four rounds' steps, four per round, used in turn.
constexpr unsigned int S11 = 7;
constexpr unsigned int S12 = 12;
constexpr unsigned int S13 = 17;
constexpr unsigned int S14 = 22;
constexpr unsigned int S21 = 5;
constexpr unsigned int S22 = 9;
constexpr unsigned int S23 = 14;
constexpr unsigned int S24 = 20;
constexpr unsigned int S31 = 4;
constexpr unsigned int S32 = 11;
constexpr unsigned int S33 = 16;
constexpr unsigned int S34 = 23;
constexpr unsigned int S41 = 6;
constexpr unsigned int S42 = 10;
constexpr unsigned int S43 = 15;
constexpr unsigned int S44 = 21;

// DigestFile's read size and the unit ProgressScale counts in; it is not the 64-byte block the
// transform works on.
constexpr int kBlockSize = 1024;
}  // namespace

// The block count is halved until it fits an int. For example, 4 TiB is 2^32 blocks, which needs
// shift 2 to get 2^30, so the bar steps once per 4 reads. A zero or negative size gives {0, 0},
// and a trailing partial block is not counted.
TProgressScale ProgressScale(std::int64_t size) {
  std::uint64_t blocks = size > 0 ? static_cast<std::uint64_t>(size) / kBlockSize : 0;
  unsigned int shift = 0;
  while ((blocks >> shift) > static_cast<std::uint64_t>(INT_MAX)) ++shift;
  return {static_cast<int>(blocks >> shift), shift};
}

// Must run before the first Update; both digest methods call it themselves.
void TMD5Context::Init() {
  count[0] = count[1] = 0;
  state[0] = 0x67452301;
  state[1] = 0xEFCDAB89;
  state[2] = 0x98BADCFE;
  state[3] = 0x10325476;
}

void TMD5Context::Update(const unsigned char* input, unsigned int inputLen) {
  unsigned int i;
  // The bytes already waiting in buffer: the bit count divided by 8, modulo 64.
  unsigned int index = (count[0] >> 3) & 0x3F;

  // count holds a 64-bit bit count in two words: the low word takes inputLen*8 and carries on
  // wrapping. The next line adds the bits that the shift by 3 drops, so inputLen 2^29 adds exactly
  // 1 to count[1].
  if ((count[0] += inputLen << 3) < (inputLen << 3)) count[1]++;
  count[1] += inputLen >> 29;

  // Example: with 60 bytes buffered and inputLen 10, partLen is 4. Those 4 bytes complete the
  // buffer, which is hashed, no whole blocks follow, and the last 6 bytes start a new buffer at
  // index 0.
  unsigned int partLen = 64 - index;
  if (inputLen >= partLen) {
    // An empty buffer needs no copy: the first block is hashed where it lies.
    if (index == 0) {
      i = 0;
    } else {
      MemCopy(&buffer[index], input, partLen);
      Transform(buffer);
      i = partLen;
    }
    TransformBlocks(&input[i], (inputLen - i) / 64);
    i += (inputLen - i) / 64 * 64;
    index = 0;
  } else {
    i = 0;
  }
  // Fewer than 64 bytes are left, and they wait here for the next Update or for Final.
  MemCopy(&buffer[index], &input[i], inputLen - i);
}

void TMD5Context::Final() {
  unsigned char bits[8];
  // The length is captured before the padding's own Updates raise count.
  Encode(bits, count, 8);

  unsigned int index = (count[0] >> 3) & 0x3f;
  // Pads up to 56 bytes into a block so that the 8 length bytes end it exactly. Index 55 takes 1
  // byte, while index 56 takes 64, a whole extra block.
  unsigned int padLen = index < 56 ? 56 - index : 120 - index;
  Update(PADDING, padLen);
  Update(bits, 8);
}

void TMD5Context::Transform(const unsigned char block[64]) { TransformBlocks(block, 1); }

// The state stays in registers from block to block: one load and one store for the whole run.
void TMD5Context::TransformBlocks(const unsigned char* blocks, unsigned int n) {
  uint32_t sa = state[0], sb = state[1], sc = state[2], sd = state[3];
  for (; n > 0; n--, blocks += 64) {
    uint32_t x[16];
    Decode(x, blocks, 64);
    // Working copies for the 64 steps. Their results are added into the running state once the
    // block is done.
    uint32_t a = sa, b = sb, c = sc, d = sd;

    // Round 1
    FF(a, b, c, d, x[0], S11, 0xd76aa478);  /* 1 */
    FF(d, a, b, c, x[1], S12, 0xe8c7b756);  /* 2 */
    FF(c, d, a, b, x[2], S13, 0x242070db);  /* 3 */
    FF(b, c, d, a, x[3], S14, 0xc1bdceee);  /* 4 */
    FF(a, b, c, d, x[4], S11, 0xf57c0faf);  /* 5 */
    FF(d, a, b, c, x[5], S12, 0x4787c62a);  /* 6 */
    FF(c, d, a, b, x[6], S13, 0xa8304613);  /* 7 */
    FF(b, c, d, a, x[7], S14, 0xfd469501);  /* 8 */
    FF(a, b, c, d, x[8], S11, 0x698098d8);  /* 9 */
    FF(d, a, b, c, x[9], S12, 0x8b44f7af);  /* 10 */
    FF(c, d, a, b, x[10], S13, 0xffff5bb1); /* 11 */
    FF(b, c, d, a, x[11], S14, 0x895cd7be); /* 12 */
    FF(a, b, c, d, x[12], S11, 0x6b901122); /* 13 */
    FF(d, a, b, c, x[13], S12, 0xfd987193); /* 14 */
    FF(c, d, a, b, x[14], S13, 0xa679438e); /* 15 */
    FF(b, c, d, a, x[15], S14, 0x49b40821); /* 16 */

    // Round 2
    GG(a, b, c, d, x[1], S21, 0xf61e2562);  /* 17 */
    GG(d, a, b, c, x[6], S22, 0xc040b340);  /* 18 */
    GG(c, d, a, b, x[11], S23, 0x265e5a51); /* 19 */
    GG(b, c, d, a, x[0], S24, 0xe9b6c7aa);  /* 20 */
    GG(a, b, c, d, x[5], S21, 0xd62f105d);  /* 21 */
    GG(d, a, b, c, x[10], S22, 0x02441453); /* 22 */
    GG(c, d, a, b, x[15], S23, 0xd8a1e681); /* 23 */
    GG(b, c, d, a, x[4], S24, 0xe7d3fbc8);  /* 24 */
    GG(a, b, c, d, x[9], S21, 0x21e1cde6);  /* 25 */
    GG(d, a, b, c, x[14], S22, 0xc33707d6); /* 26 */
    GG(c, d, a, b, x[3], S23, 0xf4d50d87);  /* 27 */
    GG(b, c, d, a, x[8], S24, 0x455a14ed);  /* 28 */
    GG(a, b, c, d, x[13], S21, 0xa9e3e905); /* 29 */
    GG(d, a, b, c, x[2], S22, 0xfcefa3f8);  /* 30 */
    GG(c, d, a, b, x[7], S23, 0x676f02d9);  /* 31 */
    GG(b, c, d, a, x[12], S24, 0x8d2a4c8a); /* 32 */

    // Round 3
    HH(a, b, c, d, x[5], S31, 0xfffa3942);  /* 33 */
    HH(d, a, b, c, x[8], S32, 0x8771f681);  /* 34 */
    HH(c, d, a, b, x[11], S33, 0x6d9d6122); /* 35 */
    HH(b, c, d, a, x[14], S34, 0xfde5380c); /* 36 */
    HH(a, b, c, d, x[1], S31, 0xa4beea44);  /* 37 */
    HH(d, a, b, c, x[4], S32, 0x4bdecfa9);  /* 38 */
    HH(c, d, a, b, x[7], S33, 0xf6bb4b60);  /* 39 */
    HH(b, c, d, a, x[10], S34, 0xbebfbc70); /* 40 */
    HH(a, b, c, d, x[13], S31, 0x289b7ec6); /* 41 */
    HH(d, a, b, c, x[0], S32, 0xeaa127fa);  /* 42 */
    HH(c, d, a, b, x[3], S33, 0xd4ef3085);  /* 43 */
    HH(b, c, d, a, x[6], S34, 0x04881d05);  /* 44 */
    HH(a, b, c, d, x[9], S31, 0xd9d4d039);  /* 45 */
    HH(d, a, b, c, x[12], S32, 0xe6db99e5); /* 46 */
    HH(c, d, a, b, x[15], S33, 0x1fa27cf8); /* 47 */
    HH(b, c, d, a, x[2], S34, 0xc4ac5665);  /* 48 */

    // Round 4
    II(a, b, c, d, x[0], S41, 0xf4292244);  /* 49 */
    II(d, a, b, c, x[7], S42, 0x432aff97);  /* 50 */
    II(c, d, a, b, x[14], S43, 0xab9423a7); /* 51 */
    II(b, c, d, a, x[5], S44, 0xfc93a039);  /* 52 */
    II(a, b, c, d, x[12], S41, 0x655b59c3); /* 53 */
    II(d, a, b, c, x[3], S42, 0x8f0ccc92);  /* 54 */
    II(c, d, a, b, x[10], S43, 0xffeff47d); /* 55 */
    II(b, c, d, a, x[1], S44, 0x85845dd1);  /* 56 */
    II(a, b, c, d, x[8], S41, 0x6fa87e4f);  /* 57 */
    II(d, a, b, c, x[15], S42, 0xfe2ce6e0); /* 58 */
    II(c, d, a, b, x[6], S43, 0xa3014314);  /* 59 */
    II(b, c, d, a, x[13], S44, 0x4e0811a1); /* 60 */
    II(a, b, c, d, x[4], S41, 0xf7537e82);  /* 61 */
    II(d, a, b, c, x[11], S42, 0xbd3af235); /* 62 */
    II(c, d, a, b, x[2], S43, 0x2ad7d2bb);  /* 63 */
    II(b, c, d, a, x[9], S44, 0xeb86d391);  /* 64 */

    sa += a;
    sb += b;
    sc += c;
    sd += d;
  }
  state[0] = sa;
  state[1] = sb;
  state[2] = sc;
  state[3] = sd;
}

// Writes each word low byte first. len is a byte count, a multiple of 4: 8 for the bit count and
// 16 for the digest.
void TMD5Context::Encode(unsigned char* output, const uint32_t* input, unsigned int len) {
  for (unsigned int i = 0, j = 0; j < len; i++, j += 4) {
    output[j] = static_cast<unsigned char>(input[i] & 0xff);
    output[j + 1] = static_cast<unsigned char>((input[i] >> 8) & 0xff);
    output[j + 2] = static_cast<unsigned char>((input[i] >> 16) & 0xff);
    output[j + 3] = static_cast<unsigned char>((input[i] >> 24) & 0xff);
  }
}

// On little-endian hosts the words are the bytes as they lie; a plain copy lets the compiler
// load them directly, where the shifts below get vectorised into byte shuffles.
void TMD5Context::Decode(uint32_t* output, const unsigned char* input, unsigned int len) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(output, input, len);
#else
  for (unsigned int i = 0, j = 0; j < len; i++, j += 4) {
    output[i] = static_cast<uint32_t>(input[j]) | (static_cast<uint32_t>(input[j + 1]) << 8) |
                (static_cast<uint32_t>(input[j + 2]) << 16) |
                (static_cast<uint32_t>(input[j + 3]) << 24);
  }
#endif
}

// A plain byte loop; len 0 copies nothing.
void TMD5Context::MemCopy(unsigned char* dst, const unsigned char* src, unsigned int len) {
  for (unsigned int i = 0; i < len; i++) dst[i] = src[i];
}

// v must be below 16: 0 to 9 become digits and 10 to 15 become 'A' to 'F', so 11 gives 'B'.
char TMD5Context::HexDigit(unsigned int v) {
  return static_cast<char>(v < 10 ? '0' + v : 'A' + (v - 10));
}

// out needs room for 33 chars, each byte's high nibble first and then a NUL. It reads only state,
// so it must follow Final.
void TMD5Context::Render(char* out) const {
  unsigned char digest[16];
  Encode(digest, state, 16);
  for (unsigned char byte : digest) {
    *out++ = HexDigit(byte >> 4);
    *out++ = HexDigit(byte & 0x0f);
  }
  *out = '\0';
}

char* TMD5Context::DigestString(const unsigned char* data, unsigned int len, char* out) {
  Init();
  Update(data, len);
  Final();
  Render(out);
  return out;
}

// The file's size picks the scale before any read. A stream of unknown size gets StartUnsized
// instead, with the bar busy rather than measured.
char* TMD5Context::DigestFile(const char* path, char* out, TDigestProgress& progress) {
  Init();
  {
    TFileStream stream(path, fmOpenRead | fmShareDenyNone);
    TProgressScale scale = ProgressScale(stream.Size());
    if (stream.SizeKnown()) {
      progress.Start(scale.max);
    } else {
      progress.StartUnsized();
    }

    // Past 2 TiB the bar moves once every 2^shift blocks, so its maximum fits an int.
    const std::uint64_t stepMask = (std::uint64_t{1} << scale.shift) - 1;
    std::uint64_t blocks = 0;
    unsigned char block[kBlockSize];
    for (;;) {
      int n = stream.Read(block, kBlockSize);
      // A count of zero or less ends the loop, and the digest covers only what was read until
      // then.
      if (n <= 0) break;
      Update(block, static_cast<unsigned int>(n));
      if ((++blocks & stepMask) == 0) progress.Step(1);
    }
    // Runs inside the scope, before the stream is closed; Final and Render come after it.
    progress.Finish();
  }
  Final();
  Render(out);
  return out;
}
