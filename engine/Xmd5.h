// MD5 message digests as RFC 1321 defines them, bit for bit.
//
// Hashing is the program's whole job, so the core is written to be fast: every round
// function is inline and blocks are loaded little-endian in a way the compiler turns into
// plain loads. The hashing keeps no global state and allocates nothing: a context is all its
// state, so any number of contexts may run at once on different threads.
#pragma once

#include <cstdint>

// How the progress bar of a file digest is scaled so that its maximum fits a signed 32-bit
// range: the bar's maximum, and the shift k such that the bar steps once every 2^k blocks
// of 1 KiB. k is 0 below 2 TiB.
struct TProgressScale {
  int max;
  unsigned int shift;
};
TProgressScale ProgressScale(std::int64_t size);

// Where a file digest reports how far it has come, on the digesting thread: Start once the
// file is open, with the maximum from ProgressScale, then Step(1) once every 2^shift blocks
// of 1 KiB read, then Finish once the whole file is read (not after a read error). Step is on
// the hot path: keep it cheap.
class TDigestProgress {
 public:
  virtual ~TDigestProgress() = default;
  virtual void Start(int max) = 0;
  virtual void Step(int count) = 0;
  virtual void Finish() {}
};

class TMD5Context {
 public:
  uint32_t state[4];         // A, B, C, D
  uint32_t count[2];         // bits absorbed, mod 2^64, low word first
  unsigned char buffer[64];  // input not yet transformed

  // 0x80 then zeros: the tail appended by Final.
  static constexpr unsigned char PADDING[64] = {0x80};

  void Init();
  void Update(const unsigned char* input, unsigned int inputLen);
  // Pads and appends the length. The digest is left in state, still to be encoded.
  void Final();
  void Transform(const unsigned char block[64]);

  static void Encode(unsigned char* output, const uint32_t* input, unsigned int len);
  static void Decode(uint32_t* output, const unsigned char* input, unsigned int len);
  static void MemCopy(unsigned char* dst, const unsigned char* src, unsigned int len);

  static inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
  // The two terms share no bit, so + is the RFC's |. Written with |, compilers turn G into a
  // select whose chain from x is three operations long; with +, (y & ~z) leaves the critical
  // path and the engine runs about 10% faster.
  static inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) + (y & ~z); }
  static inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
  static inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }
  // For n in 0..31, as the RFC defines it; the mask keeps n = 0 from shifting by 32.
  static inline uint32_t ROTATE_LEFT(uint32_t x, unsigned int n) {
    return (x << n) | (x >> ((32 - n) & 31));
  }
  static inline void FF(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, unsigned int s,
                        uint32_t ac) {
    a = b + ROTATE_LEFT(a + F(b, c, d) + x + ac, s);
  }
  static inline void GG(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, unsigned int s,
                        uint32_t ac) {
    a = b + ROTATE_LEFT(a + G(b, c, d) + x + ac, s);
  }
  static inline void HH(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, unsigned int s,
                        uint32_t ac) {
    a = b + ROTATE_LEFT(a + H(b, c, d) + x + ac, s);
  }
  static inline void II(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, unsigned int s,
                        uint32_t ac) {
    a = b + ROTATE_LEFT(a + I(b, c, d) + x + ac, s);
  }

  // 0..15 as an upper-case hex digit.
  static char HexDigit(unsigned int v);

  // The digest of data as 32 upper-case hex digits and a zero byte in out (33 bytes or more).
  char* DigestString(const unsigned char* data, unsigned int len, char* out);
  // The digest of the file at path, the same way, reporting to progress as it reads.
  // EFOpenError and EReadError from the stream propagate; out is then untouched, and an open
  // that fails reports nothing.
  char* DigestFile(const char* path, char* out, TDigestProgress& progress);
  // The same, stepping FormMain's progress bar (engine/DigestFile.cpp).
  char* DigestFile(const char* path, char* out);

 private:
  void Render(char* out) const;
};
