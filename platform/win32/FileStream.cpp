// The file stream on Win32: CreateFileW by the name as the system holds it, in its literal form
// (platform/win32/Win32LongPath), and ReadFile, read ahead by the layer's ring
// (platform/ReadAhead), as on POSIX.
#include "platform/FileStream.h"

#include "platform/ReadAhead.h"
#include "platform/ShownNames.h"

// The system's headers come in by Win32Headers.h, after the layer's: it says why.
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Headers.h"
#include "platform/win32/Win32LongPath.h"
#include "platform/win32/Win32Text.h"

namespace {

TFileStream::SystemHandle SystemHandleOf(HANDLE file) {
  return reinterpret_cast<TFileStream::SystemHandle>(file);
}

// Asked of the file itself, when a read ends before the size it had at opening.
bool Shrunk(HANDLE file, std::int64_t size) {
  LARGE_INTEGER now{};
  return GetFileSizeEx(file, &now) && now.QuadPart < size;
}

// CreateFileW refuses a folder with "access denied", which would send the user looking at
// permissions; the reason given is that it is a folder.
DWORD OpenError(const std::wstring& name, DWORD error) {
  if (error != ERROR_ACCESS_DENIED) return error;
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return kErrorDirectoryNotSupported;
  }
  return error;
}

// The system's side of one open file.
class Win32Source : public platform::FileSource {
 public:
  Win32Source(const AnsiString& path, HANDLE file, std::int64_t size)
      : path_(platform::ShownName(path)), file_(file), size_(size) {}
  ~Win32Source() override { CloseHandle(file_); }
  Win32Source(const Win32Source&) = delete;
  Win32Source& operator=(const Win32Source&) = delete;

  TFileStream::ReadResult Read(void* buffer, unsigned long count) override {
    return platform::CurrentReadFunction()(SystemHandleOf(file_), buffer, count);
  }

  // A file that fits in one buffer is read here; a larger one is read ahead from its first
  // read on, so that the disk is read while the caller hashes. With a test's read seam, every
  // read of a file is the reader's, as on POSIX.
  long ReadHere(void* buffer, unsigned long count, std::int64_t) override {
    const TFileStream::ReadFunction read = platform::CurrentReadFunction();
    if (size_ > platform::kReadBufferSize || read != &TFileStream::SystemRead) return kReadAhead;
    const TFileStream::ReadResult got = read(SystemHandleOf(file_), buffer, count);
    if (got.bytes < 0) throw Win32Error<EReadError>(path_, static_cast<unsigned long>(got.error));
    return got.bytes;
  }

  bool Shrunk(std::int64_t size) override { return ::Shrunk(file_, size); }

  AnsiString ErrorText(std::int64_t error) override {
    return Win32ErrorText(static_cast<unsigned long>(error));
  }

 private:
  const AnsiString path_;
  const HANDLE file_;
  const std::int64_t size_;
};

// The system's slim lock and condition variables: a hand-off stays in user space when no one
// waits (std::condition_variable on MinGW's winpthreads signals a semaphore each time, which
// Wine turns into a server call).
class SlimRingSync : public platform::RingSync {
 public:
  void Lock() override { AcquireSRWLockExclusive(&lock_); }
  void Unlock() override { ReleaseSRWLockExclusive(&lock_); }
  void Wait(int condition) override {
    SleepConditionVariableSRW(&conditions_[condition], &lock_, INFINITE, 0);
  }
  void Wake(int condition) override { WakeConditionVariable(&conditions_[condition]); }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE conditions_[2] = {CONDITION_VARIABLE_INIT, CONDITION_VARIABLE_INIT};
};

}  // namespace

std::unique_ptr<platform::RingSync> platform::NewRingSync() {
  return std::make_unique<SlimRingSync>();
}

TFileStream::ReadResult TFileStream::SystemRead(SystemHandle file, void* buffer,
                                                unsigned long count) {
  DWORD got = 0;
  if (ReadFile(reinterpret_cast<HANDLE>(file), buffer, count, &got, nullptr)) {
    return {static_cast<long>(got), 0};
  }
  const DWORD error = GetLastError();
  // A pipe whose writer has gone has ended, as a file does.
  if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return {0, 0};
  return {-1, static_cast<std::int64_t>(error)};
}

std::unique_ptr<platform::ReadAheadStream> platform::OpenFileStream(const AnsiString& path) {
  const std::optional<std::wstring> long_name =
      platform::win32::LongPathName(platform::win32::ToWide(path));
  if (!long_name) throw EFOpenError(path + ": " + platform::win32::kNotAFileButADevice);
  const std::wstring& name = *long_name;
  HANDLE file = CreateFileW(
      name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    throw Win32Error<EFOpenError>(platform::ShownName(path), OpenError(name, GetLastError()));
  }
  // A device (a console, a port, the null device, reached through a link) is no file: its read
  // may wait for ever, or end at once with nothing.
  const DWORD type = GetFileType(file);
  if (type == FILE_TYPE_CHAR) {
    CloseHandle(file);
    throw EFOpenError(path + ": " + platform::win32::kNotAFileButADevice);
  }
  // Pipes have no size and are read on the caller's thread.
  bool regular = false;
  std::int64_t size = 0;
  if (type == FILE_TYPE_DISK) {
    BY_HANDLE_FILE_INFORMATION info{};
    DWORD error = ERROR_SUCCESS;
    if (!GetFileInformationByHandle(file, &info)) {
      error = GetLastError();
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      error = kErrorDirectoryNotSupported;
    }
    if (error != ERROR_SUCCESS) {
      CloseHandle(file);
      throw Win32Error<EFOpenError>(platform::ShownName(path), error);
    }
    size = static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
    regular = true;
  }
  std::unique_ptr<Win32Source> source;
  try {
    source = std::make_unique<Win32Source>(path, file, size);
  } catch (const std::bad_alloc&) {
    CloseHandle(file);
    throw Win32Error<EFOpenError>(platform::ShownName(path), ERROR_NOT_ENOUGH_MEMORY);
  }
  try {
    return std::make_unique<ReadAheadStream>(path, std::move(source), regular, size);
  } catch (const std::bad_alloc&) {
    throw Win32Error<EFOpenError>(platform::ShownName(path), ERROR_NOT_ENOUGH_MEMORY);
  }
}
