// The file stream's backend-neutral part: bytes handed out in order from a small fixed ring of
// buffers that a reader thread fills ahead of the caller. Each backend gives it the system's
// side of one open file (a FileSource) and the lock it waits with (NewRingSync).
// What each backend defines of it is listed, with its contract, in platform/Backend.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/FileStream.h"
#include "platform/Types.h"

namespace platform {

// The buffers: enough that the reader waits on the disk while the caller hashes the ones
// before, each large enough that the system call cost vanishes beside hashing; in all small
// enough to stay in a core's L2 cache, and 200 streams at once within 100 MiB.
constexpr int kReadBufferSize = 64 * 1024;
constexpr int kReadBuffers = 8;

// The read every stream makes: TFileStream::SystemRead, or a test's.
extern std::atomic<TFileStream::ReadFunction> g_read_function;
inline TFileStream::ReadFunction CurrentReadFunction() {
  return g_read_function.load(std::memory_order_relaxed);
}

// The system's side of one open file, which it closes when destroyed. Its calls come from one
// thread at a time: the caller's, or the reader's while the caller waits for it.
class FileSource {
 public:
  virtual ~FileSource() = default;
  // One read of up to count bytes at the file's offset, through CurrentReadFunction(). May
  // throw (a test's read function).
  virtual TFileStream::ReadResult Read(void* buffer, unsigned long count) = 0;
  // A read on the caller's thread, asked for as long as no reader has started: the bytes read
  // (0 at the end), or kReadAhead to read ahead on a thread of its own from now on. Throws the
  // read error when the system fails it.
  static constexpr long kReadAhead = -1;
  virtual long ReadHere(void* buffer, unsigned long count, std::int64_t taken) = 0;
  // Whether the file is now shorter than size (it was cut while being read).
  virtual bool Shrunk(std::int64_t size) = 0;
  // The system's text for the reason a read failed with.
  virtual AnsiString ErrorText(std::int64_t error) = 0;
};

// A lock with two conditions to wait on, in the form the system makes cheapest: a hand-over
// of a buffer that nobody waits for should not leave user space.
class RingSync {
 public:
  virtual ~RingSync() = default;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  // REQUIRES: locked. Waits on condition (0 or 1) with the lock released; may return early.
  virtual void Wait(int condition) = 0;
  // Wakes one waiter of condition, if any.
  virtual void Wake(int condition) = 0;
};
// Each backend's. Throws std::bad_alloc or std::system_error when it cannot be had.
std::unique_ptr<RingSync> NewRingSync();

class ReadAheadStream {
 public:
  // A file (regular) of size bytes may be read ahead; pipes and devices, which may never
  // deliver, are always read on the caller's thread. Throws std::bad_alloc.
  ReadAheadStream(const AnsiString& path, std::unique_ptr<FileSource> source, bool regular,
                  std::int64_t size);
  ~ReadAheadStream();
  ReadAheadStream(const ReadAheadStream&) = delete;
  ReadAheadStream& operator=(const ReadAheadStream&) = delete;

  std::int64_t Size() const { return size_; }
  bool SizeKnown() const { return regular_; }
  // As TFileStream::Read.
  int Read(void* buffer, int count);
  bool ReadsAhead() const { return reader_ != nullptr; }

 private:
  class Reader;
  bool NextBuffer();
  // Takes the n >= 0 bytes just read into own_: true when there were some, false at the end
  // (throws when the file got shorter than Size()).
  bool TakeOwnRead(long n);
  [[noreturn]] void ReadFailed(std::int64_t error);

  AnsiString path_;  // as messages name it (platform/ShownNames.h)
  std::unique_ptr<FileSource> source_;
  std::int64_t size_ = 0;
  std::int64_t taken_ = 0;  // bytes the system has given so far (read on this thread)
  bool regular_ = false;
  bool ahead_ = false;                    // read ahead from now on (by reader_, if one could start)
  std::unique_ptr<Reader> reader_;        // null: read on the caller's thread
  std::unique_ptr<unsigned char[]> own_;  // the buffer read into on the caller's thread
  const unsigned char* data_ = nullptr;   // the buffer being handed out
  int pos_ = 0;
  int len_ = 0;
  bool eof_ = false;
};

// Opens path for reading as TFileStream does: the backend's. Throws EFOpenError.
std::unique_ptr<ReadAheadStream> OpenFileStream(const AnsiString& path);

}  // namespace platform
