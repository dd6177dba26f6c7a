/*
 * TFileStream owns a backend ReadAheadStream. The constructor refuses non-read modes and opens the
 * file through OpenFileStream, and every query and read is forwarded to that stream.
 * g_read_function holds the read function that the test seam swaps.
 */
#include "platform/FileStream.h"

#include "platform/ReadAhead.h"
#include "platform/ShownNames.h"

namespace platform {
std::atomic<TFileStream::ReadFunction> g_read_function{&TFileStream::SystemRead};
}

TFileStream::TFileStream(const AnsiString& path, std::uint16_t mode) {
  // Only the two access bits are tested, so share flags pass: fmOpenRead | fmShareDenyNone is
  // 0x0040, and 0x0040 & 3 is 0.
  if ((mode & 0x0003) != fmOpenRead) {
    throw EFOpenError(platform::ShownName(path) + ": 只能以读取方式打开。");
  }
  // The pointer is released into stream_, which the destructor deletes.
  stream_ = platform::OpenFileStream(path).release();
}

TFileStream::~TFileStream() { delete stream_; }
std::int64_t TFileStream::Size() const { return stream_->Size(); }
bool TFileStream::SizeKnown() const { return stream_->SizeKnown(); }
int TFileStream::Read(void* buffer, int count) { return stream_->Read(buffer, count); }
bool TFileStream::ReadsAhead() const { return stream_->ReadsAhead(); }

void TFileStream::SetReadFunctionForTesting(ReadFunction fn) {
  platform::g_read_function = fn ? fn : &SystemRead;
}
