#include "platform/ReadAhead.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <system_error>
#include <thread>

#include "platform/ShownNames.h"
#include "platform/SysUtils.h"

namespace platform {
namespace {

// A reader that has filled the ring sleeps until this many buffers are free again, so that on
// a busy machine it is woken once per few buffers rather than for each.
constexpr int kRefill = kReadBuffers / 2;

// The ring's two conditions.
constexpr int kSpace = 0;         // the reader waits here for a free buffer
constexpr int kFilledOrDone = 1;  // the stream waits here for a filled one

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

// Reads a file from its current offset to its end on a thread of its own, into the ring, and
// hands the buffers to the stream in order. The stream holds at most one buffer at a time; the
// reader fills the others meanwhile. An error or the end is reported after every buffer read
// before it.
class ReadAheadStream::Reader {
 public:
  enum class Outcome { kData, kEnd, kFailed, kShrunk, kThrown };

  // Throws std::bad_alloc or std::system_error when it cannot be had; nothing is left then.
  // Reads from the file's current offset, taken bytes into it.
  Reader(FileSource& source, std::int64_t size, std::int64_t taken)
      : source_(source), size_(size), taken_(taken), sync_(NewRingSync()) {
    memory_ = static_cast<unsigned char*>(std::malloc(std::size_t{kReadBuffers} * kReadBufferSize));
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
      Held held(*sync_);
      stop_ = true;
    }
    sync_->Wake(kSpace);
    thread_.join();
    std::free(memory_);
  }

  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Gives back the buffer handed out last and hands out the next one (kData), waiting for it;
  // then how the file ended, for good: kEnd, kFailed (*error is the system's reason), kShrunk,
  // or kThrown (*thrown is what the read threw).
  Outcome Next(const unsigned char** data, int* len, std::int64_t* error,
               std::exception_ptr* thrown) {
    Held held(*sync_);
    if (holding_) {
      holding_ = false;
      head_ = (head_ + 1) % kReadBuffers;
      --filled_;
      if (reader_waiting_ && filled_ <= kReadBuffers - kRefill) sync_->Wake(kSpace);
    }
    if (filled_ == 0 && !done_) {
      stream_waiting_ = true;
      while (filled_ == 0 && !done_) sync_->Wait(kFilledOrDone);
      stream_waiting_ = false;
    }
    if (filled_ > 0) {
      holding_ = true;
      *data = memory_ + std::size_t(head_) * kReadBufferSize;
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
        Held held(*sync_);
        if (filled_ == kReadBuffers) {
          reader_waiting_ = true;
          while (!stop_ && filled_ > kReadBuffers - kRefill) sync_->Wait(kSpace);
          reader_waiting_ = false;
        }
        if (stop_) return;
      }
      // The buffer at tail is the reader's alone until it is counted as filled.
      unsigned char* buffer = memory_ + std::size_t(tail) * kReadBufferSize;
      TFileStream::ReadResult read{-1, 0};
      std::exception_ptr thrown;
      try {
        read = source_.Read(buffer, kReadBufferSize);
      } catch (...) {
        thrown = std::current_exception();  // the caller's to see, as a read on its thread
      }
      const long n = read.bytes;
      Outcome outcome = Outcome::kData;
      if (thrown) {
        outcome = Outcome::kThrown;
      } else if (n < 0) {
        outcome = Outcome::kFailed;
      } else if (n == 0) {
        outcome = taken < size_ && source_.Shrunk(size_) ? Outcome::kShrunk : Outcome::kEnd;
      }
      bool wake = false;
      {
        Held held(*sync_);
        wake = stream_waiting_;
        if (outcome == Outcome::kData) {
          lens_[tail] = static_cast<int>(n);
          ++filled_;
        } else {
          done_ = true;
          outcome_ = outcome;
          error_ = read.error;
          thrown_ = thrown;
        }
      }
      if (wake) sync_->Wake(kFilledOrDone);
      if (outcome != Outcome::kData) return;
      taken += n;
      tail = (tail + 1) % kReadBuffers;
    }
  }

  FileSource& source_;
  const std::int64_t size_;
  const std::int64_t taken_;
  std::unique_ptr<RingSync> sync_;
  unsigned char* memory_ = nullptr;  // kReadBuffers buffers of kReadBufferSize bytes

  int lens_[kReadBuffers] = {};
  int head_ = 0;          // the next buffer the stream takes
  int filled_ = 0;        // buffers filled and not given back, the one held included
  bool holding_ = false;  // the stream holds the buffer at head_
  bool reader_waiting_ = false;
  bool stream_waiting_ = false;
  bool done_ = false;  // the reader has ended; outcome_ and error_ say how
  Outcome outcome_ = Outcome::kEnd;
  std::int64_t error_ = 0;
  std::exception_ptr thrown_;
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

// What the backend can read at once is read here, on the caller's thread; from the first part
// that it cannot, the file is read ahead on a reader thread.
bool ReadAheadStream::NextBuffer() {
  if (regular_ && !reader_ && !ahead_) {
    const long n = source_->ReadHere(own_.get(), kReadBufferSize, taken_);
    if (n != FileSource::kReadAhead) return TakeOwnRead(n);
    // A file's reads end, so its reader can always be stopped and joined. Without one (no
    // thread to be had), the file goes on being read on this thread.
    ahead_ = true;
    try {
      reader_ = std::make_unique<Reader>(*source_, size_, taken_);
    } catch (const std::bad_alloc&) {
    } catch (const std::system_error&) {
    }
  }
  if (!reader_) {
    const TFileStream::ReadResult read = source_->Read(own_.get(), kReadBufferSize);
    if (read.bytes < 0) ReadFailed(read.error);
    return TakeOwnRead(read.bytes);
  }
  std::int64_t error = 0;
  std::exception_ptr thrown;
  switch (reader_->Next(&data_, &len_, &error, &thrown)) {
    case Reader::Outcome::kData:
      pos_ = 0;
      return true;
    case Reader::Outcome::kEnd:
      eof_ = true;
      return false;
    case Reader::Outcome::kFailed:
      ReadFailed(error);
    case Reader::Outcome::kShrunk:
      throw EReadError(ShrunkMessage(path_));
    case Reader::Outcome::kThrown:
      std::rethrow_exception(thrown);
  }
  return false;
}

void ReadAheadStream::ReadFailed(std::int64_t error) {
  throw EReadError(path_ + ": " + source_->ErrorText(error));
}

bool ReadAheadStream::TakeOwnRead(long n) {
  if (n > 0) {
    data_ = own_.get();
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

}  // namespace platform
