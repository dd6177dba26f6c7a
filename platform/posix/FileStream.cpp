// The file stream on POSIX: open and read, read ahead by the layer's ring (platform/ReadAhead).
#include "platform/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/ReadAhead.h"
#include "platform/ShownNames.h"
#include "platform/posix/PosixError.h"

namespace {

// A signal interrupts a read now and then; a file system that fails every read with EINTR
// would keep a retry going for ever. After this many in a row, EINTR is the read's error.
constexpr int kInterruptedRetries = 100;

// One read through the seam, retried when a signal interrupts it.
TFileStream::ReadResult ReadOnce(int fd, void* buffer, unsigned long count) {
  const TFileStream::ReadFunction read = platform::CurrentReadFunction();
  for (int tries = 0;; ++tries) {
    const TFileStream::ReadResult got = read(fd, buffer, count);
    if (got.bytes >= 0 || got.error != EINTR || tries == kInterruptedRetries) return got;
  }
}

// One read of what the page cache already holds, never waiting on the disk: > 0 bytes read,
// 0 at the end, < 0 when the next bytes are not in memory (or the system cannot tell).
long CachedRead(int fd, void* buffer, unsigned long count) {
  iovec part{buffer, count};
  for (int tries = 0;; ++tries) {
    long n = ::preadv2(fd, &part, 1, -1, RWF_NOWAIT);
    if (n >= 0 || errno != EINTR || tries == kInterruptedRetries) return n;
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

// The system's side of one open file.
class PosixSource : public platform::FileSource {
 public:
  PosixSource(int fd, std::int64_t size) : fd_(fd), size_(size) {}
  ~PosixSource() override { ::close(fd_); }
  PosixSource(const PosixSource&) = delete;
  PosixSource& operator=(const PosixSource&) = delete;

  TFileStream::ReadResult Read(void* buffer, unsigned long count) override {
    return ReadOnce(fd_, buffer, count);
  }

  // What the page cache holds is read here, straight into the caller's cache; a file not
  // wholly in memory at its first read is read ahead from the start. A test's read seam
  // cannot tell what is in memory, so with one the reader starts at once.
  long ReadHere(void* buffer, unsigned long count, std::int64_t taken) override {
    if (taken == 0 && InPageCache(fd_, 0, size_) == 0) return kReadAhead;
    if (platform::CurrentReadFunction() != &TFileStream::SystemRead) return kReadAhead;
    const long n = CachedRead(fd_, buffer, count);
    return n >= 0 ? n : kReadAhead;
  }

  bool Shrunk(std::int64_t size) override { return ::Shrunk(fd_, size); }

  AnsiString ErrorText(std::int64_t error) override {
    return SystemErrorText(static_cast<int>(error));
  }

 private:
  const int fd_;
  const std::int64_t size_;
};

class StdRingSync : public platform::RingSync {
 public:
  void Lock() override { mutex_.lock(); }
  void Unlock() override { mutex_.unlock(); }
  void Wait(int condition) override {
    std::unique_lock<std::mutex> lock(mutex_, std::adopt_lock);
    conditions_[condition].wait(lock);
    lock.release();
  }
  void Wake(int condition) override { conditions_[condition].notify_one(); }

 private:
  std::mutex mutex_;
  std::condition_variable conditions_[2];
};

}  // namespace

std::unique_ptr<platform::RingSync> platform::NewRingSync() {
  return std::make_unique<StdRingSync>();
}

TFileStream::ReadResult TFileStream::SystemRead(SystemHandle file, void* buffer,
                                                unsigned long count) {
  const long n = ::read(static_cast<int>(file), buffer, count);
  return {n, n < 0 ? errno : 0};
}

std::unique_ptr<platform::ReadAheadStream> platform::OpenFileStream(const AnsiString& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw PosixError<EFOpenError>(platform::ShownName(path), errno);
  struct stat st {};
  int error = 0;
  if (::fstat(fd, &st) != 0) {
    error = errno;
  } else if (S_ISDIR(st.st_mode)) {
    error = EISDIR;
  }
  if (error != 0) {
    ::close(fd);
    throw PosixError<EFOpenError>(platform::ShownName(path), error);
  }
  const bool regular = S_ISREG(st.st_mode);
  const std::int64_t size = regular ? static_cast<std::int64_t>(st.st_size) : 0;
  if (regular) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  std::unique_ptr<PosixSource> source;
  try {
    source = std::make_unique<PosixSource>(fd, size);
  } catch (const std::bad_alloc&) {
    ::close(fd);
    throw PosixError<EFOpenError>(platform::ShownName(path), ENOMEM);
  }
  try {
    return std::make_unique<ReadAheadStream>(path, std::move(source), regular, size);
  } catch (const std::bad_alloc&) {
    throw PosixError<EFOpenError>(platform::ShownName(path), ENOMEM);
  }
}
