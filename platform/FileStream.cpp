#include "platform/FileStream.h"

#include "platform/ReadAhead.h"

TFileStream::TFileStream(const AnsiString& path, std::uint16_t mode) {
  if ((mode & 0x0003) != fmOpenRead) {
    throw EFOpenError(path + ": only reading is supported");
  }
  stream_ = platform::OpenFileStream(path).release();
}

TFileStream::~TFileStream() { delete stream_; }
std::int64_t TFileStream::Size() const { return stream_->Size(); }
int TFileStream::Read(void* buffer, int count) { return stream_->Read(buffer, count); }
bool TFileStream::ReadsAhead() const { return stream_->ReadsAhead(); }
