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
  // Opens path (in the narrow charset; the exact bytes on POSIX, turned into the system's wide
  // name on Windows) for reading while others may go on reading and writing it. Only read modes are
  // supported. Throws EFOpenError naming the path and the system's reason when it cannot be opened,
  // and for anything that is not a file with contents to read: a folder is refused here.
  TFileStream(const AnsiString& path, std::uint16_t mode);
  ~TFileStream();
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  // The size in bytes when the stream was opened (0 for pipes and devices).
  std::int64_t Size() const;
  // Whether the system knows the size: a file's; not a pipe's or a device's.
  bool SizeKnown() const;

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

  // The open file as the system knows it: a POSIX descriptor or a Win32 HANDLE, held whole.
  using SystemHandle = std::intptr_t;
  // What one system read gave: bytes >= 0 read (0 at the end) and error 0, or bytes < 0 and
  // the system's code for the reason (an errno value on POSIX, a GetLastError() one on Win32).
  struct ReadResult {
    long bytes;
    std::int64_t error;
  };
  using ReadFunction = ReadResult (*)(SystemHandle file, void* buffer, unsigned long count);

  // Test seam: the system read that every stream uses from now on (null restores
  // SystemRead), so that a read failing part way through a file can be provoked. It is called
  // on the stream's reader thread for a file, on the caller's thread otherwise.
  static void SetReadFunctionForTesting(ReadFunction fn);
  // One read of count bytes at the file's offset by the system itself, not retried: for a
  // test's read function that goes on to the file. Any thread.
  static ReadResult SystemRead(SystemHandle file, void* buffer, unsigned long count);
  // For tests: whether this stream now reads ahead on a thread of its own.
  bool ReadsAhead() const;

 private:
  platform::ReadAheadStream* stream_;  // opened by the backend
};
