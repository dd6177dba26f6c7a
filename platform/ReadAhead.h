// The file stream's backend-neutral part: the caller reads the file itself, a buffer at a time,
// while a thread of the stream's own asks the system for the parts ahead of it, so that the
// disk is read while the caller hashes and the caller's reads find the file in memory. Each
// backend gives it the system's side of one open file (a FileSource), the lock its thread
// waits with (NewRingSync) and the system's prefetch (TFileStream::SystemPrefetch).
// What each backend defines of it is listed, with its contract, in platform/Backend.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>

#include "platform/FileStream.h"
#include "platform/Types.h"

namespace platform {

// The caller's read: large enough that the system call costs nothing beside hashing it, small
// enough to stay in a core's L2 cache while it is hashed.
constexpr int kReadBufferSize = 64 * 1024;
// What the system is asked for at once, and how far ahead of the caller it is asked for. A
// disk faster than the hash has the file in memory before the caller comes (the prefetch then
// waits for the caller); one slower than the hash has this much asked of it at any time, so
// that it never waits for the next request. The parts ahead are in the system's cache, not in
// the process: a stream's own memory is its one buffer.
constexpr std::int64_t kPrefetchSize = 2 * 1024 * 1024;
constexpr std::int64_t kPrefetchAhead = 32 * 1024 * 1024;

// The read and the prefetch every stream makes: the system's, or a test's.
extern std::atomic<TFileStream::ReadFunction> g_read_function;
extern std::atomic<TFileStream::PrefetchFunction> g_prefetch_function;
inline TFileStream::ReadFunction CurrentReadFunction() {
  return g_read_function.load(std::memory_order_relaxed);
}
inline TFileStream::PrefetchFunction CurrentPrefetchFunction() {
  return g_prefetch_function.load(std::memory_order_relaxed);
}

// The system's side of one open file, which it closes when destroyed. Its calls come from the
// caller's thread; only the handle PrefetchHandle gives is used on the stream's own thread.
class FileSource {
 public:
  virtual ~FileSource() = default;
  // One read of up to count bytes at the file's offset, through CurrentReadFunction(). May
  // throw (a test's read function).
  virtual TFileStream::ReadResult Read(void* buffer, unsigned long count) = 0;
  // A read of what the system can give at once, asked for until the stream reads ahead: the
  // bytes read (0 at the end), or kReadAhead to read ahead from now on, taken bytes into the
  // file (nothing read then). Throws the read error when the system fails it.
  static constexpr long kReadAhead = -1;
  virtual long ReadHere(void* buffer, unsigned long count, std::int64_t taken) = 0;
  // Called once, when the stream starts to read ahead: the handle the system is asked for the
  // parts ahead by, on the stream's own thread (owned by the source), or 0 when there is none.
  virtual TFileStream::SystemHandle PrefetchHandle() = 0;
  // Whether the file is now shorter than size (it was cut while being read).
  virtual bool Shrunk(std::int64_t size) = 0;
  // The system's text for the reason a read failed with.
  virtual AnsiString ErrorText(std::int64_t error) = 0;
};

// A lock with two conditions to wait on, in the form the system makes cheapest: a wake that
// nobody waits for should not leave user space.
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
  // deliver, are read as they give, with nothing asked ahead. Throws std::bad_alloc.
  ReadAheadStream(const AnsiString& path, std::unique_ptr<FileSource> source, bool regular,
                  std::int64_t size);
  ~ReadAheadStream();
  ReadAheadStream(const ReadAheadStream&) = delete;
  ReadAheadStream& operator=(const ReadAheadStream&) = delete;

  std::int64_t Size() const { return size_; }
  bool SizeKnown() const { return regular_; }
  // As TFileStream::Read.
  int Read(void* buffer, int count);
  bool ReadsAhead() const { return prefetcher_ != nullptr; }

 private:
  class Prefetcher;
  bool NextBuffer();
  // Takes the n >= 0 bytes just read into own_: true when there were some, false at the end
  // (throws when the file got shorter than Size()).
  bool TakeOwnRead(long n);
  [[noreturn]] void ReadFailed(std::int64_t error);

  AnsiString path_;  // as messages name it (platform/ShownNames.h)
  std::unique_ptr<FileSource> source_;
  std::int64_t size_ = 0;
  std::int64_t taken_ = 0;  // bytes the system has given so far
  bool regular_ = false;
  bool ahead_ = false;                      // read ahead from now on (prefetcher_, if it started)
  std::unique_ptr<Prefetcher> prefetcher_;  // after source_: stopped before the file closes
  std::unique_ptr<unsigned char[]> own_;    // the buffer the file is read into
  int pos_ = 0;
  int len_ = 0;
  bool eof_ = false;
  std::exception_ptr failed_;  // what the failed read threw, thrown again by every later Read
};

// Opens path for reading as TFileStream does: the backend's. Throws EFOpenError.
std::unique_ptr<ReadAheadStream> OpenFileStream(const AnsiString& path);

}  // namespace platform
