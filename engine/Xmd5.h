// MD5 message digests as RFC 1321 defines them, bit for bit.
//
// Hashing is the program's whole job, so the core is written to be fast. One MD5 stream is a
// single chain of 64 dependent steps a block; with each step's additions ordered so that only
// the round function's last operations, the rotation and one add wait on the step before
// (F 5, G 4, H 4, I 5 cycles), it cannot go below 4.5 cycles a byte, and the engine aims for
// that whatever flags it is compiled with. Blocks are loaded little-endian in a way the
// compiler turns into plain loads, and a run of blocks keeps the state in registers. The hashing
// keeps no global state and allocates nothing: a context is all its state, so any number of
// contexts may run at once on different threads.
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
// the hot path: keep it cheap. A file whose size the system does not know (a pipe, a device)
// starts with StartUnsized instead, and is then stepped in the same way.
class TDigestProgress {
 public:
  virtual ~TDigestProgress() = default;
  virtual void Start(int max) = 0;
  virtual void StartUnsized() { Start(0); }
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

  // The RFC's (x & y) | (~x & z), in a form with one operation fewer after x, which each step
  // has just computed.
  static inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
  // The two terms share no bit, so + is the RFC's |; GG adds the term without x early.
  static inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) + (y & ~z); }
  static inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ (y ^ z); }
  static inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }
  // For n in 0..31, as the RFC defines it; the mask keeps n = 0 from shifting by 32.
  static inline uint32_t ROTATE_LEFT(uint32_t x, unsigned int n) {
    return (x << n) | (x >> ((32 - n) & 31));
  }

  // b is the word the step before computed: a + x + ac, and whatever else does not wait on b,
  // is summed first, off the chain, and what waits on b comes last. Early holds that order:
  // GCC tuned for Zen 3 otherwise adds F through a 3-part LEA (2 cycles) on the chain, and the
  // engine runs 20–30% slower.
  static inline void FF(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, unsigned int s,
                        uint32_t ac) {
    a = b + ROTATE_LEFT(Early(a + x + ac) + F(b, c, d), s);
  }
  static inline void GG(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, unsigned int s,
                        uint32_t ac) {
    a = b + ROTATE_LEFT(Early(a + x + ac + (c & ~d)) + (b & d), s);
  }
  static inline void HH(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, unsigned int s,
                        uint32_t ac) {
    a = b + ROTATE_LEFT(Early(a + x + ac) + H(b, c, d), s);
  }
  static inline void II(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, unsigned int s,
                        uint32_t ac) {
    a = b + ROTATE_LEFT(Early(a + x + ac) + I(b, c, d), s);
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
  // An empty asm makes v opaque, so no later addition is folded into its sum; other
  // compilers get the plain value.
  static inline uint32_t Early(uint32_t v) {
#if defined(__GNUC__)
    __asm__("" : "+r"(v));
#endif
    return v;
  }
  // Transform of each of n blocks in a row.
  void TransformBlocks(const unsigned char* blocks, unsigned int n);
  void Render(char* out) const;
};
