#include "platform/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace {
// The ring: enough buffers that the reader waits on the disk while the caller hashes the
// ones before, each large enough that the system call cost vanishes beside hashing; in all
// small enough to stay in a core's L2 cache, and 200 streams at once within 100 MiB.
constexpr int kBufferSize = 64 * 1024;
constexpr int kBuffers = 8;
// A reader that has filled the ring sleeps until this many buffers are free again, so that on
// a busy machine it is woken once per few buffers rather than for each.
constexpr int kRefill = kBuffers / 2;

long SystemRead(int fd, void* buffer, unsigned long count) { return ::read(fd, buffer, count); }
std::atomic<TFileStream::ReadFunction> g_read{&SystemRead};

// One system read, retried when a signal interrupts it.
long ReadOnce(int fd, void* buffer, unsigned long count) {
  for (;;) {
    long n = g_read.load(std::memory_order_relaxed)(fd, buffer, count);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// One read of what the page cache already holds, never waiting on the disk: > 0 bytes read,
// 0 at the end, < 0 when the next bytes are not in memory (or the system cannot tell).
long CachedRead(int fd, void* buffer, unsigned long count) {
  iovec part{buffer, count};
  for (;;) {
    long n = ::preadv2(fd, &part, 1, -1, RWF_NOWAIT);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// Whether the file from offset to its end is in the page cache, asked of the system
// (cachestat, Linux 6.5 on): 1 all of it, 0 not all, -1 the system cannot tell. A read with
// RWF_NOWAIT alone does not tell on a fast disk: the readahead it starts is done before the
// next read, and the caller's thread then pays for every page brought in.
int InPageCache(int fd, std::int64_t offset, std::int64_t size) {
  struct {
    std::uint64_t off, len;
  } range{static_cast<std::uint64_t>(offset), 0};  // 0: to the end
  struct {
    std::uint64_t nr_cache, nr_dirty, nr_writeback, nr_evicted, nr_recently_evicted;
  } stat{};
  constexpr long kCachestat = 451;  // the same number on every architecture
  if (::syscall(kCachestat, fd, &range, &stat, 0) != 0) return -1;
  const long page = ::sysconf(_SC_PAGESIZE);
  const std::uint64_t pages =
      size > offset ? static_cast<std::uint64_t>((size - offset + page - 1) / page) : 0;
  return stat.nr_cache >= pages ? 1 : 0;
}

// Asked of the file itself: some report a size they never deliver (sysfs), and those have
// not shrunk.
bool Shrunk(int fd, std::int64_t size) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < size;
}

AnsiString ShrunkMessage(const AnsiString& path) {
  return path + ": the file got shorter while it was read";
}

// Reads a file from its current offset to its end on a thread of its own, into a ring of
// kBuffers buffers, and hands them to the stream in order. The stream holds at most one
// buffer at a time; the reader fills the others meanwhile. An error or the end is reported
// after every buffer read before it.
class Reader {
 public:
  enum class Outcome { kData, kEnd, kFailed, kShrunk, kThrown };

  // Throws std::bad_alloc or std::system_error when it cannot be had; nothing is left then.
  // Reads from the file's current offset, taken bytes into it.
  Reader(int fd, std::int64_t size, std::int64_t taken) : fd_(fd), size_(size), taken_(taken) {
    memory_ = static_cast<unsigned char*>(std::malloc(std::size_t{kBuffers} * kBufferSize));
    if (!memory_) throw std::bad_alloc();
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (...) {
      std::free(memory_);
      throw;
    }
  }

  // Stops the reader and waits for it: at most the one system read under way is finished.
  ~Reader() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    space_.notify_one();
    thread_.join();
    std::free(memory_);
  }

  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Gives back the buffer handed out last and hands out the next one (kData), waiting for
  // it; then how the file ended, for good: kEnd, kFailed (*error is errno), kShrunk, or
  // kThrown (*thrown is what the read threw).
  Outcome Next(const unsigned char** data, int* len, int* error, std::exception_ptr* thrown) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (holding_) {
      holding_ = false;
      head_ = (head_ + 1) % kBuffers;
      --filled_;
      if (reader_waiting_ && filled_ <= kBuffers - kRefill) space_.notify_one();
    }
    filled_or_done_.wait(lock, [this] { return filled_ > 0 || done_; });
    if (filled_ > 0) {
      holding_ = true;
      *data = memory_ + std::size_t(head_) * kBufferSize;
      *len = lens_[head_];
      return Outcome::kData;
    }
    *error = error_;
    *thrown = thrown_;
    return outcome_;
  }

 private:
  void Run() {
    int tail = 0;
    std::int64_t taken = taken_;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (filled_ == kBuffers) {
          reader_waiting_ = true;
          space_.wait(lock, [this] { return stop_ || filled_ <= kBuffers - kRefill; });
          reader_waiting_ = false;
        }
        if (stop_) return;
      }
      // The buffer at tail is the reader's alone until it is counted as filled.
      unsigned char* buffer = memory_ + std::size_t(tail) * kBufferSize;
      long n = -1;
      std::exception_ptr thrown;
      try {
        n = ReadOnce(fd_, buffer, kBufferSize);
      } catch (...) {
        thrown = std::current_exception();  // the caller's to see, as a read on its thread
      }
      const int error = n < 0 ? errno : 0;
      Outcome outcome = Outcome::kData;
      if (thrown) {
        outcome = Outcome::kThrown;
      } else if (n < 0) {
        outcome = Outcome::kFailed;
      } else if (n == 0) {
        outcome = taken < size_ && Shrunk(fd_, size_) ? Outcome::kShrunk : Outcome::kEnd;
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (outcome == Outcome::kData) {
          lens_[tail] = static_cast<int>(n);
          ++filled_;
        } else {
          done_ = true;
          outcome_ = outcome;
          error_ = error;
          thrown_ = thrown;
        }
      }
      filled_or_done_.notify_one();
      if (outcome != Outcome::kData) return;
      taken += n;
      tail = (tail + 1) % kBuffers;
    }
  }

  const int fd_;
  const std::int64_t size_;
  const std::int64_t taken_;
  unsigned char* memory_ = nullptr;  // kBuffers buffers of kBufferSize bytes

  std::mutex mutex_;
  std::condition_variable space_;           // the reader waits here for a free buffer
  std::condition_variable filled_or_done_;  // the stream waits here for a filled one
  int lens_[kBuffers] = {};
  int head_ = 0;          // the next buffer the stream takes
  int filled_ = 0;        // buffers filled and not given back, the one held included
  bool holding_ = false;  // the stream holds the buffer at head_
  bool reader_waiting_ = false;
  bool done_ = false;  // the reader has ended; outcome_ and error_ say how
  Outcome outcome_ = Outcome::kEnd;
  int error_ = 0;
  std::exception_ptr thrown_;
  bool stop_ = false;

  std::thread thread_;  // last: it starts once everything above is ready
};

}  // namespace

class TFileStream::Impl {
 public:
  Impl(const AnsiString& path, std::uint16_t mode);
  ~Impl();
  std::int64_t Size() const { return size_; }
  int Read(void* buffer, int count);
  bool ReadsAhead() const { return reader_ != nullptr; }

 private:
  bool NextBuffer();
  bool Refill();
  // Takes the n >= 0 bytes just read into own_: true when there were some, false at the end
  // (throws when the file got shorter than Size()).
  bool TakeOwnRead(long n);

  AnsiString path_;
  int fd_ = -1;
  std::int64_t size_ = 0;
  std::int64_t taken_ = 0;               // bytes the system has given so far (read on this thread)
  bool regular_ = false;                 // a file, which may be read ahead
  bool ahead_ = false;                   // read ahead from now on (by reader_, if one could start)
  Reader* reader_ = nullptr;             // null: read on the caller's thread
  unsigned char* own_ = nullptr;         // the buffer read into on the caller's thread
  const unsigned char* data_ = nullptr;  // the buffer being handed out
  int pos_ = 0;
  int len_ = 0;
  bool eof_ = false;
};

void TFileStream::SetReadFunctionForTesting(ReadFunction fn) { g_read = fn ? fn : &SystemRead; }

TFileStream::Impl::Impl(const AnsiString& path, std::uint16_t mode) : path_(path) {
  if ((mode & 0x0003) != fmOpenRead) {
    throw EFOpenError(path + ": only reading is supported");
  }
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw PosixError<EFOpenError>(path, errno);
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    int err = errno;
    ::close(fd_);
    throw PosixError<EFOpenError>(path, err);
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd_);
    throw PosixError<EFOpenError>(path, EISDIR);
  }
  if (S_ISREG(st.st_mode)) {
    size_ = static_cast<std::int64_t>(st.st_size);
    regular_ = true;
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  own_ = static_cast<unsigned char*>(std::malloc(kBufferSize));
  if (!own_) {
    ::close(fd_);
    throw EFOpenError(path + ": " + SystemErrorText(ENOMEM));
  }
}

TFileStream::Impl::~Impl() {
  delete reader_;
  std::free(own_);
  if (fd_ >= 0) ::close(fd_);
}

// What the page cache holds is read here, on the caller's thread, straight into its cache; from
// the first part that is not in memory on, the file is read ahead on a reader thread. A test's
// read seam cannot tell what is in memory, so with one the reader starts at once.
bool TFileStream::Impl::NextBuffer() {
  if (regular_ && !reader_) {
    // At the first read: a file not wholly in memory is read ahead from the start.
    if (!ahead_ && taken_ == 0 && InPageCache(fd_, 0, size_) == 0) ahead_ = true;
    if (!ahead_ && g_read.load(std::memory_order_relaxed) == &SystemRead) {
      const long n = CachedRead(fd_, own_, kBufferSize);
      if (n >= 0) return TakeOwnRead(n);
    }
    // A file's reads end, so its reader can always be stopped and joined. Without one (no
    // thread to be had), the file goes on being read on this thread.
    ahead_ = true;
    try {
      reader_ = new Reader(fd_, size_, taken_);
    } catch (const std::bad_alloc&) {
    } catch (const std::system_error&) {
    }
  }
  if (!reader_) return Refill();
  int error = 0;
  std::exception_ptr thrown;
  switch (reader_->Next(&data_, &len_, &error, &thrown)) {
    case Reader::Outcome::kData:
      pos_ = 0;
      return true;
    case Reader::Outcome::kEnd:
      eof_ = true;
      return false;
    case Reader::Outcome::kFailed:
      throw PosixError<EReadError>(path_, error);
    case Reader::Outcome::kShrunk:
      throw EReadError(ShrunkMessage(path_));
    case Reader::Outcome::kThrown:
      std::rethrow_exception(thrown);
  }
  return false;
}

bool TFileStream::Impl::Refill() {
  const long n = ReadOnce(fd_, own_, kBufferSize);
  if (n < 0) throw PosixError<EReadError>(path_, errno);
  return TakeOwnRead(n);
}

bool TFileStream::Impl::TakeOwnRead(long n) {
  if (n > 0) {
    data_ = own_;
    pos_ = 0;
    len_ = static_cast<int>(n);
    taken_ += n;
    return true;
  }
  eof_ = true;
  if (taken_ < size_ && Shrunk(fd_, size_)) throw EReadError(ShrunkMessage(path_));
  return false;
}

int TFileStream::Impl::Read(void* buffer, int count) {
  if (count <= 0) return 0;
  auto* out = static_cast<unsigned char*>(buffer);
  int done = 0;
  while (done < count) {
    if (pos_ == len_) {
      if (eof_ || !NextBuffer()) break;
    }
    int take = len_ - pos_;
    if (take > count - done) take = count - done;
    std::memcpy(out + done, data_ + pos_, static_cast<size_t>(take));
    pos_ += take;
    done += take;
  }
  return done;
}

TFileStream::TFileStream(const AnsiString& path, std::uint16_t mode)
    : impl_(new Impl(path, mode)) {}
TFileStream::~TFileStream() { delete impl_; }
std::int64_t TFileStream::Size() const { return impl_->Size(); }
int TFileStream::Read(void* buffer, int count) { return impl_->Read(buffer, count); }
bool TFileStream::ReadsAhead() const { return impl_->ReadsAhead(); }
