// What the file stream and file digest tests share on every system: reproducible bytes, and
// the stream's read seam set for a scope, with a read that fails part way through a file.
// Header only; their folders are TempDir's.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "platform/FileStream.h"
#include "platform/SysUtils.h"
#include "tests/support/TempDir.h"
#ifdef _WIN32
#include "platform/win32/Win32Error.h"
#else
#include <cerrno>

#include "platform/posix/PosixError.h"
#endif

namespace testing_support {

// A read error as the system gives it, and the reason the stream gives for it.
#ifdef _WIN32
constexpr std::int64_t kReadFailure = 23;  // ERROR_CRC: the disk's data error
inline AnsiString ReadFailureReason() { return Win32ErrorText(kReadFailure); }
#else
constexpr std::int64_t kReadFailure = EIO;
inline AnsiString ReadFailureReason() { return SystemErrorText(EIO); }
#endif

// size bytes of reproducible noise.
inline std::vector<unsigned char> PatternBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<unsigned char> bytes(size);
  for (auto& b : bytes) b = static_cast<unsigned char>(random());
  return bytes;
}

// The same bytes as a string.
inline std::string PatternString(std::size_t size, unsigned seed) {
  const std::vector<unsigned char> bytes = PatternBytes(size, seed);
  return std::string(bytes.begin(), bytes.end());
}

// Everything the stream gives, count bytes at a time.
inline std::vector<unsigned char> ReadToEnd(TFileStream& stream, int count) {
  std::vector<unsigned char> out;
  std::vector<unsigned char> part(static_cast<std::size_t>(count));
  for (;;) {
    const int n = stream.Read(part.data(), count);
    if (n == 0) break;
    out.insert(out.end(), part.begin(), part.begin() + n);
  }
  return out;
}

// Every stream reads through read while it lives; TFileStream::SystemRead again after.
class ScopedReadFunction {
 public:
  explicit ScopedReadFunction(TFileStream::ReadFunction read) {
    TFileStream::SetReadFunctionForTesting(read);
  }
  ~ScopedReadFunction() { TFileStream::SetReadFunctionForTesting(nullptr); }
  ScopedReadFunction(const ScopedReadFunction&) = delete;
  ScopedReadFunction& operator=(const ScopedReadFunction&) = delete;
};

// While it lives, the system reads of every stream succeed reads times, then fail with
// kReadFailure: a disk going bad part way through a file. One at a time.
class FailingReads {
 public:
  explicit FailingReads(int reads) : seam_(&Read) { Left() = reads; }
  FailingReads(const FailingReads&) = delete;
  FailingReads& operator=(const FailingReads&) = delete;

 private:
  static std::atomic<int>& Left() {
    static std::atomic<int> left{0};
    return left;
  }
  static TFileStream::ReadResult Read(TFileStream::SystemHandle file, void* buffer,
                                      unsigned long count) {
    if (Left().fetch_sub(1) > 0) return TFileStream::SystemRead(file, buffer, count);
    return {-1, kReadFailure};
  }

  ScopedReadFunction seam_;
};

}  // namespace testing_support
