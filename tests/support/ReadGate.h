// Reads of chosen files held or failed through TFileStream's read seam. POSIX only.
#pragma once

#include <string>

#include "platform/FileStream.h"

namespace testing_support {

// Reads of chosen files through TFileStream's read seam, told apart by device and inode:
// held until released, or failed from an offset on. Other files read as usual. The seam is
// installed while a gate lives; at most one gate at a time.
class ReadGate {
 public:
  ReadGate();
  // Releases every held read and forgets every rule, then restores the system read.
  ~ReadGate();
  ReadGate(const ReadGate&) = delete;
  ReadGate& operator=(const ReadGate&) = delete;
  // Reads of path wait until Release(path).
  void Hold(const std::string& path);
  void Release(const std::string& path);
  // Reads of path from byte offset on wait until Release(path): its digest stops part way.
  void HoldFrom(const std::string& path, long long offset);
  // Reads of path fail with errnum once they reach byte offset (earlier reads stop there).
  void FailFrom(const std::string& path, long long offset, int errnum);
  // Some worker is waiting in a held read of path: its job has certainly started.
  bool Waiting(const std::string& path) const;
  // The gated system read itself, for a seam of a test's own that wraps the gate.
  static TFileStream::ReadResult Read(TFileStream::SystemHandle file, void* buffer,
                                      unsigned long count);
};

}  // namespace testing_support
