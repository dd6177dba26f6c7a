#include "platform/ReadAhead.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <system_error>
#include <thread>

#include "platform/ShownNames.h"
#include "platform/SysUtils.h"

namespace platform {
namespace {

// The prefetch's one condition: it waits here until the caller has moved on.
constexpr int kCallerMoved = 0;

AnsiString ShrunkMessage(const AnsiString& path) {
  return path + ": " + Utf8ToAnsi("读取期间文件变短了，摘要不是这个文件的。");
}

class Held {
 public:
  explicit Held(RingSync& sync) : sync_(sync) { sync_.Lock(); }
  ~Held() { sync_.Unlock(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

 private:
  RingSync& sync_;
};

}  // namespace

// Asks the system, on a thread of its own, for the file's parts from where the caller is to
// kPrefetchAhead bytes past it, kPrefetchSize bytes at a time, and waits while it is that far
// ahead. It holds no part of the file itself; the caller's reads find what it asked for.
class ReadAheadStream::Prefetcher {
 public:
  // Throws std::bad_alloc or std::system_error when it cannot be had; nothing is left then.
  Prefetcher(TFileStream::SystemHandle file, std::int64_t size, std::int64_t from)
      : file_(file), size_(size), caller_(from), asked_(from), sync_(NewRingSync()) {
    thread_ = std::thread([this] { Run(); });
  }

  // Stops and waits for the thread: at most the one request under way is finished.
  ~Prefetcher() {
    {
      Held held(*sync_);
      stop_ = true;
    }
    sync_->Wake(kCallerMoved);
    thread_.join();
  }

  Prefetcher(const Prefetcher&) = delete;
  Prefetcher& operator=(const Prefetcher&) = delete;

  // The caller has had the file up to offset.
  void CallerAt(std::int64_t offset) {
    bool wake = false;
    {
      Held held(*sync_);
      caller_ = offset;
      wake = waiting_ && Wanted();
    }
    if (wake) sync_->Wake(kCallerMoved);
  }

 private:
  // REQUIRES: locked. A whole request fits within the distance ahead again, or the caller has
  // passed what was asked.
  bool Wanted() const { return asked_ + kPrefetchSize <= caller_ + kPrefetchAhead; }

  void Run() {
    for (;;) {
      std::int64_t at = 0;
      {
        Held held(*sync_);
        while (!stop_ && !Wanted()) {
          waiting_ = true;
          sync_->Wait(kCallerMoved);
          waiting_ = false;
        }
        if (stop_) return;
        // What the caller has read needs no asking for.
        asked_ = std::max(asked_, caller_);
        at = asked_;
      }
      if (at >= size_) return;  // what a file grows by is the caller's reads' own
      const std::int64_t count = std::min(kPrefetchSize, size_ - at);
      // The system that cannot be asked leaves the reads to the caller alone.
      if (!CurrentPrefetchFunction()(file_, at, count)) return;
      Held held(*sync_);
      asked_ = at + count;
    }
  }

  const TFileStream::SystemHandle file_;
  const std::int64_t size_;
  std::int64_t caller_;  // what the caller has had
  std::int64_t asked_;   // the system has been asked for the file up to here
  std::unique_ptr<RingSync> sync_;
  bool waiting_ = false;
  bool stop_ = false;

  std::thread thread_;  // last: it starts once everything above is ready
};

ReadAheadStream::ReadAheadStream(const AnsiString& path, std::unique_ptr<FileSource> source,
                                 bool regular, std::int64_t size)
    : path_(ShownName(path)),
      source_(std::move(source)),
      size_(regular ? size : 0),
      regular_(regular),
      own_(new unsigned char[kReadBufferSize]) {}

ReadAheadStream::~ReadAheadStream() = default;

// What the backend can read at once is read without more ado; from the first part that it
// cannot, the system is asked for the file ahead of the reads.
bool ReadAheadStream::NextBuffer() {
  if (regular_ && !ahead_) {
    const long n = source_->ReadHere(own_.get(), kReadBufferSize, taken_);
    if (n != FileSource::kReadAhead) return TakeOwnRead(n);
    // Without a thread to be had, or a handle to ask by, the file is read as it comes.
    ahead_ = true;
    const TFileStream::SystemHandle handle = source_->PrefetchHandle();
    if (handle != 0 && taken_ < size_) {
      try {
        prefetcher_ = std::make_unique<Prefetcher>(handle, size_, taken_);
      } catch (const std::bad_alloc&) {
      } catch (const std::system_error&) {
      }
    }
  }
  const TFileStream::ReadResult read = source_->Read(own_.get(), kReadBufferSize);
  if (read.bytes < 0) ReadFailed(read.error);
  const bool more = TakeOwnRead(read.bytes);
  if (more && prefetcher_) prefetcher_->CallerAt(taken_);
  return more;
}

void ReadAheadStream::ReadFailed(std::int64_t error) {
  throw EReadError(path_ + ": " + source_->ErrorText(error));
}

bool ReadAheadStream::TakeOwnRead(long n) {
  if (n > 0) {
    pos_ = 0;
    len_ = static_cast<int>(n);
    taken_ += n;
    return true;
  }
  eof_ = true;
  if (regular_ && taken_ < size_ && source_->Shrunk(size_)) {
    throw EReadError(ShrunkMessage(path_));
  }
  return false;
}

int ReadAheadStream::Read(void* buffer, int count) {
  if (count <= 0) return 0;
  auto* out = static_cast<unsigned char*>(buffer);
  int done = 0;
  while (done < count) {
    if (pos_ == len_) {
      if (eof_) break;
      // A read that failed fails for good: bytes after a gap are no part of the file's digest.
      if (failed_) std::rethrow_exception(failed_);
      bool more = false;
      try {
        more = NextBuffer();
      } catch (...) {
        failed_ = std::current_exception();
        throw;
      }
      if (!more) break;
    }
    int take = len_ - pos_;
    if (take > count - done) take = count - done;
    std::memcpy(out + done, own_.get() + pos_, static_cast<size_t>(take));
    pos_ += take;
    done += take;
  }
  return done;
}

}  // namespace platform
