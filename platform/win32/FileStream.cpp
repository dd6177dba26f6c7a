// The file stream on Win32: CreateFileA and ReadFile, read ahead into a ring of buffers as on
// POSIX. The stream's descriptor is the file's handle: Windows keeps kernel handles within 32
// bits so that 32- and 64-bit processes can share them (HandleToLong / LongToHandle), and
// INVALID_HANDLE_VALUE is -1, as a closed descriptor is.
#include "platform/FileStream.h"

// After the layer's headers: their Win32-style names (TRUE, MB_OK, ...) are constants that
// <windows.h> would turn into macros first.
#undef WINAPI
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <system_error>
#include <thread>

#include "platform/win32/Win32Error.h"

namespace {
// The same ring as on POSIX: enough buffers that the reader waits on the disk while the caller
// hashes the ones before, small enough that 200 streams at once stay within 100 MiB.
constexpr int kBufferSize = 64 * 1024;
constexpr int kBuffers = 8;
// A reader that has filled the ring sleeps until this many buffers are free again.
constexpr int kRefill = kBuffers / 2;

// Not in every SDK's headers: "An operation is not supported on a directory."
constexpr DWORD kErrorDirectoryNotSupported = 336;

HANDLE FileHandle(int fd) { return LongToHandle(fd); }

// The system's slim lock, held for a scope. The ring hands over a buffer per 64 KiB: with the
// system's own lock and condition variables a hand-off stays in user space when no one waits
// (std::condition_variable on MinGW's winpthreads signals a semaphore each time, which Wine
// turns into a server call).
class SlimLock {
 public:
  explicit SlimLock(SRWLOCK* lock) : lock_(lock) { AcquireSRWLockExclusive(lock_); }
  ~SlimLock() { ReleaseSRWLockExclusive(lock_); }
  SlimLock(const SlimLock&) = delete;
  SlimLock& operator=(const SlimLock&) = delete;

 private:
  SRWLOCK* lock_;
};

// Waits on condition, with lock held, until done() holds.
template <class Done>
void WaitUntil(CONDITION_VARIABLE* condition, SRWLOCK* lock, Done done) {
  while (!done()) SleepConditionVariableSRW(condition, lock, INFINITE, 0);
}

// A read of count bytes at the file's offset: the bytes read, 0 at the end, -1 with the reason
// in GetLastError().
long SystemRead(int fd, void* buffer, unsigned long count) {
  DWORD got = 0;
  if (ReadFile(FileHandle(fd), buffer, count, &got, nullptr)) return static_cast<long>(got);
  const DWORD error = GetLastError();
  // A pipe whose writer has gone has ended, as a file does.
  if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return 0;
  SetLastError(error);
  return -1;
}
std::atomic<TFileStream::ReadFunction> g_read{&SystemRead};

TFileStream::ReadFunction CurrentRead() { return g_read.load(std::memory_order_relaxed); }

// One read through the seam, and the reason when it fails, taken before anything else can
// overwrite the thread's last error.
long ReadOnce(TFileStream::ReadFunction read, int fd, void* buffer, unsigned long count,
              DWORD* error) {
  const long n = read(fd, buffer, count);
  *error = n < 0 ? GetLastError() : ERROR_SUCCESS;
  return n;
}

// Asked of the file itself, when a read ends before the size it had at opening.
bool Shrunk(int fd, std::int64_t size) {
  LARGE_INTEGER now{};
  return GetFileSizeEx(FileHandle(fd), &now) && now.QuadPart < size;
}

AnsiString ShrunkMessage(const AnsiString& path) {
  return path + ": the file got shorter while it was read";
}

// CreateFileA refuses a folder with "access denied", which would send the user looking at
// permissions; the reason given is that it is a folder.
DWORD OpenError(const AnsiString& path, DWORD error) {
  if (error != ERROR_ACCESS_DENIED) return error;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return kErrorDirectoryNotSupported;
  }
  return error;
}
}  // namespace

using ReadFunction = TFileStream::ReadFunction;

// Reads a file from its current offset to its end on a thread of its own, into a ring of
// kBuffers buffers, and hands them to the stream in order. The stream holds at most one
// buffer at a time; the reader fills the others meanwhile. An error or the end is reported
// after every buffer read before it.
class Reader {
 public:
  enum class Outcome { kData, kEnd, kFailed, kShrunk, kThrown };

  // Throws std::bad_alloc or std::system_error when it cannot be had; nothing is left then.
  Reader(int fd, std::int64_t size, std::int64_t taken, ReadFunction read)
      : fd_(fd), size_(size), taken_(taken), read_(read) {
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
      SlimLock lock(&mutex_);
      stop_ = true;
    }
    WakeConditionVariable(&space_);
    thread_.join();
    std::free(memory_);
  }

  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Gives back the buffer handed out last and hands out the next one (kData), waiting for
  // it; then how the file ended, for good: kEnd, kFailed (*error is the Win32 code), kShrunk,
  // or kThrown (*thrown is what the read threw).
  Outcome Next(const unsigned char** data, int* len, DWORD* error, std::exception_ptr* thrown) {
    SlimLock lock(&mutex_);
    if (holding_) {
      holding_ = false;
      head_ = (head_ + 1) % kBuffers;
      --filled_;
      if (reader_waiting_ && filled_ <= kBuffers - kRefill) WakeConditionVariable(&space_);
    }
    if (filled_ == 0 && !done_) {
      stream_waiting_ = true;
      WaitUntil(&filled_or_done_, &mutex_, [this] { return filled_ > 0 || done_; });
      stream_waiting_ = false;
    }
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
        SlimLock lock(&mutex_);
        if (filled_ == kBuffers) {
          reader_waiting_ = true;
          WaitUntil(&space_, &mutex_, [this] { return stop_ || filled_ <= kBuffers - kRefill; });
          reader_waiting_ = false;
        }
        if (stop_) return;
      }
      // The buffer at tail is the reader's alone until it is counted as filled.
      unsigned char* buffer = memory_ + std::size_t(tail) * kBufferSize;
      long n = -1;
      DWORD error = ERROR_SUCCESS;
      std::exception_ptr thrown;
      try {
        n = ReadOnce(read_, fd_, buffer, kBufferSize, &error);
      } catch (...) {
        thrown = std::current_exception();  // the caller's to see, as a read on its thread
      }
      Outcome outcome = Outcome::kData;
      if (thrown) {
        outcome = Outcome::kThrown;
      } else if (n < 0) {
        outcome = Outcome::kFailed;
      } else if (n == 0) {
        outcome = taken < size_ && Shrunk(fd_, size_) ? Outcome::kShrunk : Outcome::kEnd;
      }
      bool wake = false;
      {
        SlimLock lock(&mutex_);
        wake = stream_waiting_;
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
      if (wake) WakeConditionVariable(&filled_or_done_);
      if (outcome != Outcome::kData) return;
      taken += n;
      tail = (tail + 1) % kBuffers;
    }
  }

  const int fd_;
  const std::int64_t size_;
  const std::int64_t taken_;
  const ReadFunction read_;
  unsigned char* memory_ = nullptr;  // kBuffers buffers of kBufferSize bytes

  SRWLOCK mutex_ = SRWLOCK_INIT;
  CONDITION_VARIABLE space_ = CONDITION_VARIABLE_INIT;           // the reader waits here
  CONDITION_VARIABLE filled_or_done_ = CONDITION_VARIABLE_INIT;  // and the stream here

  int lens_[kBuffers] = {};
  int head_ = 0;          // the next buffer the stream takes
  int filled_ = 0;        // buffers filled and not given back, the one held included
  bool holding_ = false;  // the stream holds the buffer at head_
  bool reader_waiting_ = false;
  bool stream_waiting_ = false;
  bool done_ = false;  // the reader has ended; outcome_ and error_ say how
  Outcome outcome_ = Outcome::kEnd;
  DWORD error_ = ERROR_SUCCESS;
  std::exception_ptr thrown_;
  bool stop_ = false;

  std::thread thread_;  // last: it starts once everything above is ready
};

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
  HANDLE file = CreateFileA(
      path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    throw Win32Error<EFOpenError>(path, OpenError(path, GetLastError()));
  }
  fd_ = HandleToLong(file);
  // Pipes and devices opened by name have no size and are read on the caller's thread.
  if (GetFileType(file) == FILE_TYPE_DISK) {
    BY_HANDLE_FILE_INFORMATION info{};
    DWORD error = ERROR_SUCCESS;
    if (!GetFileInformationByHandle(file, &info)) {
      error = GetLastError();
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      error = kErrorDirectoryNotSupported;
    }
    if (error != ERROR_SUCCESS) {
      CloseHandle(file);
      fd_ = -1;
      throw Win32Error<EFOpenError>(path, error);
    }
    size_ =
        static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
    regular_ = true;
  }
  own_ = static_cast<unsigned char*>(std::malloc(kBufferSize));
  if (!own_) {
    CloseHandle(file);
    fd_ = -1;
    throw Win32Error<EFOpenError>(path, ERROR_NOT_ENOUGH_MEMORY);
  }
}

TFileStream::Impl::~Impl() {
  delete reader_;
  std::free(own_);
  if (fd_ != -1) CloseHandle(FileHandle(fd_));
}

// A file that fits in one buffer is read here, on the caller's thread; a larger one is read
// ahead on a reader thread from its first read on, so that the disk is read while the caller
// hashes. With a test's read seam, every read of a file is the reader's, as on POSIX.
bool TFileStream::Impl::NextBuffer() {
  const ReadFunction read = CurrentRead();
  if (regular_ && !reader_ && !ahead_) {
    if (size_ > kBufferSize || read != &SystemRead) {
      // Without a thread to be had, the file goes on being read on this thread.
      ahead_ = true;
      try {
        reader_ = new Reader(fd_, size_, taken_, read);
      } catch (const std::bad_alloc&) {
      } catch (const std::system_error&) {
      }
    }
  }
  if (!reader_) return Refill();
  DWORD error = ERROR_SUCCESS;
  std::exception_ptr thrown;
  switch (reader_->Next(&data_, &len_, &error, &thrown)) {
    case Reader::Outcome::kData:
      pos_ = 0;
      return true;
    case Reader::Outcome::kEnd:
      eof_ = true;
      return false;
    case Reader::Outcome::kFailed:
      throw Win32Error<EReadError>(path_, error);
    case Reader::Outcome::kShrunk:
      throw EReadError(ShrunkMessage(path_));
    case Reader::Outcome::kThrown:
      std::rethrow_exception(thrown);
  }
  return false;
}

bool TFileStream::Impl::Refill() {
  DWORD error = ERROR_SUCCESS;
  const long n = ReadOnce(CurrentRead(), fd_, own_, kBufferSize, &error);
  if (n < 0) throw Win32Error<EReadError>(path_, error);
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
  if (regular_ && taken_ < size_ && Shrunk(fd_, size_)) throw EReadError(ShrunkMessage(path_));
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
