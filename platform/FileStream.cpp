#include "platform/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {
// Large enough that the system call cost vanishes beside hashing, small enough to stay in L2.
constexpr int kAheadSize = 256 * 1024;

long SystemRead(int fd, void* buffer, unsigned long count) { return ::read(fd, buffer, count); }
std::atomic<TFileStream::ReadFunction> g_read{&SystemRead};
}  // namespace

void TFileStream::SetReadFunctionForTesting(ReadFunction fn) { g_read = fn ? fn : &SystemRead; }

TFileStream::TFileStream(const AnsiString& path, std::uint16_t mode) : path_(path) {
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
  size_ = S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : 0;
  if (S_ISREG(st.st_mode)) ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  ahead_ = static_cast<unsigned char*>(std::malloc(kAheadSize));
  if (!ahead_) {
    ::close(fd_);
    throw EFOpenError(path + ": " + SystemErrorText(ENOMEM));
  }
}

TFileStream::~TFileStream() {
  std::free(ahead_);
  if (fd_ >= 0) ::close(fd_);
}

bool TFileStream::Refill() {
  for (;;) {
    long n = g_read.load(std::memory_order_relaxed)(fd_, ahead_, kAheadSize);
    if (n > 0) {
      ahead_pos_ = 0;
      ahead_len_ = static_cast<int>(n);
      taken_ += n;
      return true;
    }
    if (n == 0) {
      eof_ = true;
      if (taken_ < size_ && Shrunk()) {
        throw EReadError(path_ + ": the file got shorter while it was read");
      }
      return false;
    }
    if (errno == EINTR) continue;
    throw PosixError<EReadError>(path_, errno);
  }
}

// Asked of the file itself: some report a size they never deliver (sysfs), and those have
// not shrunk.
bool TFileStream::Shrunk() const {
  struct stat st {};
  return ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < size_;
}

int TFileStream::Read(void* buffer, int count) {
  if (count <= 0) return 0;
  auto* out = static_cast<unsigned char*>(buffer);
  int done = 0;
  while (done < count) {
    if (ahead_pos_ == ahead_len_) {
      if (eof_ || !Refill()) break;
    }
    int take = ahead_len_ - ahead_pos_;
    if (take > count - done) take = count - done;
    std::memcpy(out + done, ahead_ + ahead_pos_, static_cast<size_t>(take));
    ahead_pos_ += take;
    done += take;
  }
  return done;
}
