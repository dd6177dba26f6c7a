// Read access to a file, sized for hashing files of any length in constant memory.
#pragma once

#include <cstdint>

#include "platform/SysUtils.h"

namespace platform {
class ReadAheadStream;
}

constexpr std::uint16_t fmOpenRead = 0x0000;
constexpr std::uint16_t fmShareDenyNone = 0x0040;

class TFileStream {
 public:
  // Opens path (narrow charset bytes, passed to the system unchanged) for reading while
  // others may go on reading and writing it. Only read modes are supported.
  // Throws EFOpenError naming the path and the system's reason when it cannot be opened,
  // and for anything that is not a file with contents to read: a folder is refused here.
  TFileStream(const AnsiString& path, std::uint16_t mode);
  ~TFileStream();
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  // The size in bytes when the stream was opened (0 for pipes and devices).
  std::int64_t Size() const;

  // Copies up to count bytes into buffer and returns how many; 0 at the end of the file.
  // Reads ahead in a fixed-size buffer, so small reads cost no system call each. What the
  // page cache holds is read on the caller's thread; from the first part of a file that is not
  // in memory on, the file is read ahead of the caller on a thread of its own, into a small
  // fixed ring of buffers, so that the disk is read while the caller works on what came
  // before. Pipes and devices, which may never deliver, are always read on the caller's thread.
  // Throws EReadError naming the path and the reason when the system fails a read, and
  // when the file ends early because it was cut shorter than Size() while being read (the
  // bytes read by then may be no content the file ever had).
  int Read(void* buffer, int count);

  // Test seam: the system read that every stream uses from now on (null restores the
  // system's), so that a read failing part way through a file can be provoked. It is called on
  // the stream's reader thread for a file, on the caller's thread otherwise. It reports a
  // failure as the system's read does: -1, with the reason in errno.
  using ReadFunction = long (*)(int fd, void* buffer, unsigned long count);
  static void SetReadFunctionForTesting(ReadFunction fn);
  // For tests: whether this stream now reads ahead on a thread of its own.
  bool ReadsAhead() const;

 private:
  platform::ReadAheadStream* stream_;  // opened by the backend
};
