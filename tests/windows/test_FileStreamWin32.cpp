// The file stream on Win32: the bytes of files of every size and of a pipe, the reasons given
// when a file cannot be opened or read, and reading while other handles write or delete it.
// The expected bytes are the ones written; the reasons are the system's own texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileStream.h"
#include "platform/SysUtils.h"
#include "platform/win32/Win32Error.h"

// After the layer's headers, as in the backend (platform/win32/FileStream.cpp).
#undef WINAPI
#include <windows.h>
#include <winioctl.h>

namespace {

constexpr int kBufferSize = 64 * 1024;  // the stream's buffer: larger files are read ahead
constexpr DWORD kErrorDirectoryNotSupported = 336;

std::vector<unsigned char> Pattern(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<unsigned char> bytes(size);
  for (auto& b : bytes) b = static_cast<unsigned char>(random());
  return bytes;
}

// A fresh folder under the user's temporary folder, removed with what the test put in it.
class TempFolder {
 public:
  TempFolder() {
    char temp[MAX_PATH + 1];
    const DWORD n = GetTempPathA(sizeof temp, temp);
    static std::atomic<int> next{0};
    path_ = std::string(temp, n) + "quillmere-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(next++);
    EXPECT_TRUE(CreateDirectoryA(path_.c_str(), nullptr)) << path_;
  }
  ~TempFolder() { Remove(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string Path(const std::string& name) const { return path_ + "\\" + name; }

 private:
  static void Remove(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          Remove(path);
        } else {
          DeleteFileA(path.c_str());
        }
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
  }

  std::string path_;
};

void WriteWhole(HANDLE file, const std::vector<unsigned char>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD part = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, bytes.data() + done, part, &written, nullptr));
    done += written;
  }
}

void WriteNewFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  WriteWhole(file, bytes);
  CloseHandle(file);
}

// Everything the stream gives, count bytes at a time.
std::vector<unsigned char> ReadToEnd(TFileStream& stream, int count) {
  std::vector<unsigned char> out;
  std::vector<unsigned char> part(static_cast<std::size_t>(count));
  for (;;) {
    const int n = stream.Read(part.data(), count);
    if (n == 0) break;
    out.insert(out.end(), part.begin(), part.begin() + n);
  }
  return out;
}

struct ReadCase {
  const char* name;
  std::size_t size;
  int count;
  bool reads_ahead;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class FileStreamReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(FileStreamReadTest, GivesTheFilesBytesInOrder) {
  const ReadCase& c = GetParam();
  TempFolder folder;
  const std::string path = folder.Path("file.bin");
  const auto bytes = Pattern(c.size, static_cast<unsigned>(c.size));
  WriteNewFile(path, bytes);

  TFileStream stream(path, fmOpenRead | fmShareDenyNone);
  EXPECT_EQ(stream.Size(), static_cast<std::int64_t>(c.size));
  EXPECT_TRUE(ReadToEnd(stream, c.count) == bytes);
  EXPECT_EQ(stream.ReadsAhead(), c.reads_ahead);
  unsigned char more = 0;
  EXPECT_EQ(stream.Read(&more, 1), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FileStreamReadTest,
    ::testing::Values(ReadCase{"Empty", 0, 1024, false}, ReadCase{"OneByte", 1, 1024, false},
                      ReadCase{"UnderOneKiB", 1023, 1024, false},
                      ReadCase{"OneBufferByBytes", kBufferSize, 1, false},
                      ReadCase{"OneBufferAndOneByte", kBufferSize + 1, 1024, true},
                      ReadCase{"RingTwiceAndSome", 16 * kBufferSize + 5, 1024, true},
                      ReadCase{"ReadsLongerThanABuffer", 3 * (1 << 20) + 7, 100000, true}),
    [](const ::testing::TestParamInfo<ReadCase>& row) { return std::string(row.param.name); });

struct OpenErrorCase {
  const char* name;
  std::string path;  // in the test's folder
  DWORD code;
};

void PrintTo(const OpenErrorCase& c, std::ostream* os) { *os << c.name; }

class FileStreamOpenErrorTest : public ::testing::TestWithParam<OpenErrorCase> {};

TEST_P(FileStreamOpenErrorTest, NamesThePathAndTheSystemsReason) {
  const OpenErrorCase& c = GetParam();
  TempFolder folder;
  ASSERT_TRUE(CreateDirectoryA(folder.Path("folder").c_str(), nullptr));
  const std::string path = folder.Path(c.path);
  try {
    TFileStream stream(path, fmOpenRead | fmShareDenyNone);
    FAIL() << "opened " << path;
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), path + ": " + Win32ErrorText(c.code));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, FileStreamOpenErrorTest,
    ::testing::Values(OpenErrorCase{"MissingFile", "missing.bin", ERROR_FILE_NOT_FOUND},
                      OpenErrorCase{"MissingFolder", "nowhere\\missing.bin", ERROR_PATH_NOT_FOUND},
                      // Not "access denied", which is what CreateFileA says of a folder.
                      OpenErrorCase{"Folder", "folder", kErrorDirectoryNotSupported},
                      OpenErrorCase{"InvalidName", "a<b", ERROR_INVALID_NAME}),
    [](const ::testing::TestParamInfo<OpenErrorCase>& row) { return std::string(row.param.name); });

TEST(FileStreamSharing, ReadsWhileOthersWriteAndDelete) {
  TempFolder folder;
  const std::string path = folder.Path("log.bin");
  const auto first = Pattern(3 * kBufferSize, 1);
  const auto appended = Pattern(1000, 2);
  // A writer that lets others only read, as a program writing a log does.
  HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  WriteWhole(writer, first);
  {
    TFileStream stream(path, fmOpenRead | fmShareDenyNone);
    CloseHandle(writer);
    // The stream lets a writer in, and the file be deleted, while it reads.
    writer = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE) << GetLastError();
    WriteWhole(writer, appended);
    CloseHandle(writer);
    EXPECT_TRUE(DeleteFileA(path.c_str())) << GetLastError();

    auto expected = first;
    expected.insert(expected.end(), appended.begin(), appended.end());
    EXPECT_TRUE(ReadToEnd(stream, 1024) == expected);
  }
  EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

// The test's read seam: the stream's descriptor is the file's handle; reads after the first
// g_reads_before_failure fail with ERROR_CRC.
std::atomic<int> g_reads_before_failure{0};

long FailingRead(int fd, void* buffer, unsigned long count) {
  if (g_reads_before_failure.fetch_sub(1) <= 0) {
    SetLastError(ERROR_CRC);
    return -1;
  }
  DWORD got = 0;
  if (!ReadFile(LongToHandle(fd), buffer, count, &got, nullptr)) return -1;
  return static_cast<long>(got);
}

class FileStreamReadErrorTest : public ::testing::TestWithParam<int> {
 protected:
  void TearDown() override { TFileStream::SetReadFunctionForTesting(nullptr); }
};

TEST_P(FileStreamReadErrorTest, IsAnErrorWhereverItHappens) {
  TempFolder folder;
  const std::string path = folder.Path("bad.bin");
  WriteNewFile(path, Pattern(20 * kBufferSize, 3));
  g_reads_before_failure = GetParam();
  TFileStream::SetReadFunctionForTesting(&FailingRead);
  TFileStream stream(path, fmOpenRead | fmShareDenyNone);
  std::int64_t delivered = 0;
  try {
    unsigned char part[1024];
    while (const int n = stream.Read(part, sizeof part)) delivered += n;
    FAIL() << "read to the end";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), path + ": " + Win32ErrorText(ERROR_CRC));
  }
  EXPECT_EQ(delivered, std::int64_t{GetParam()} * kBufferSize);
}

INSTANTIATE_TEST_SUITE_P(ReadsBefore, FileStreamReadErrorTest, ::testing::Values(0, 1, 9));

TEST(FileStreamShrink, AFileCutWhileReadIsAnError) {
  TempFolder folder;
  const std::string path = folder.Path("cut.bin");
  WriteNewFile(path, Pattern(40 * kBufferSize, 4));
  TFileStream stream(path, fmOpenRead | fmShareDenyNone);
  unsigned char part[1024];
  ASSERT_EQ(stream.Read(part, sizeof part), 1024);

  HANDLE cutter = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(cutter, INVALID_HANDLE_VALUE);
  LARGE_INTEGER at{};
  at.QuadPart = 5 * kBufferSize;
  ASSERT_TRUE(SetFilePointerEx(cutter, at, nullptr, FILE_BEGIN));
  ASSERT_TRUE(SetEndOfFile(cutter));
  CloseHandle(cutter);

  try {
    while (stream.Read(part, sizeof part) > 0) {
    }
    FAIL() << "read to the end";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), path + ": the file got shorter while it was read");
  }
}

// The first 4 GiB of the large file are a hole. Reading holes through the host's page cache
// costs seconds under Wine, so the seam stands in for the system there: it gives the hole's
// zeros and moves the handle past them, and the system reads the rest from 4 GiB on.
constexpr std::int64_t kHole = std::int64_t{4} << 30;

std::atomic<std::int64_t> g_hole_read{0};  // how much of the hole the seam has given

long HoleRead(int fd, void* buffer, unsigned long count) {
  const std::int64_t at = g_hole_read;
  if (at < kHole) {
    const auto n = static_cast<unsigned long>(std::min<std::int64_t>(count, kHole - at));
    std::memset(buffer, 0, n);
    g_hole_read = at + n;
    return static_cast<long>(n);
  }
  const HANDLE file = LongToHandle(fd);
  LARGE_INTEGER position{};
  position.QuadPart = kHole;
  LARGE_INTEGER now{};
  LARGE_INTEGER zero{};
  if (!SetFilePointerEx(file, zero, &now, FILE_CURRENT)) return -1;
  if (now.QuadPart < kHole && !SetFilePointerEx(file, position, nullptr, FILE_BEGIN)) return -1;
  DWORD got = 0;
  if (!ReadFile(file, buffer, count, &got, nullptr)) return -1;
  return static_cast<long>(got);
}

TEST(FileStreamLarge, ReadsPastFourGiB) {
  TempFolder folder;
  const std::string path = folder.Path("large.bin");
  const auto tail = Pattern(3000, 5);
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD returned = 0;
  // Sparse where the file system can; on Wine the host's file system decides.
  DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  LARGE_INTEGER at{};
  at.QuadPart = kHole;
  ASSERT_TRUE(SetFilePointerEx(file, at, nullptr, FILE_BEGIN));
  WriteWhole(file, tail);
  CloseHandle(file);

  g_hole_read = 0;
  TFileStream::SetReadFunctionForTesting(&HoleRead);
  TFileStream stream(path, fmOpenRead | fmShareDenyNone);
  ASSERT_EQ(stream.Size(), kHole + static_cast<std::int64_t>(tail.size()));
  std::vector<unsigned char> part(1 << 20);
  const std::vector<unsigned char> zero_part(part.size(), 0);
  std::int64_t offset = 0;
  std::vector<unsigned char> last;
  bool zeros = true;
  try {
    while (const int n = stream.Read(part.data(), static_cast<int>(part.size()))) {
      const auto in_hole = static_cast<std::size_t>(std::clamp<std::int64_t>(kHole - offset, 0, n));
      zeros = zeros && std::memcmp(part.data(), zero_part.data(), in_hole) == 0;
      last.insert(last.end(), part.begin() + static_cast<std::ptrdiff_t>(in_hole),
                  part.begin() + n);
      offset += n;
    }
  } catch (const EReadError& e) {
    ADD_FAILURE() << e.Message();
  }
  TFileStream::SetReadFunctionForTesting(nullptr);
  EXPECT_EQ(offset, stream.Size());
  EXPECT_TRUE(zeros);
  EXPECT_TRUE(last == tail);
}

TEST(FileStreamPipe, IsReadOnTheCallersThreadToItsEnd) {
  const std::string name = "\\\\.\\pipe\\quillmere-test-" + std::to_string(GetCurrentProcessId());
  HANDLE server = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT,
                                   1, kBufferSize, kBufferSize, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  const auto bytes = Pattern(5 * kBufferSize + 17, 6);
  std::thread writer([&] {
    ConnectNamedPipe(server, nullptr);  // or already connected
    for (std::size_t done = 0; done < bytes.size();) {
      DWORD written = 0;
      const DWORD part = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 10000));
      if (!WriteFile(server, bytes.data() + done, part, &written, nullptr)) break;
      done += written;
    }
    FlushFileBuffers(server);  // until the stream has read it all
    CloseHandle(server);
  });
  {
    TFileStream stream(name, fmOpenRead | fmShareDenyNone);
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_TRUE(ReadToEnd(stream, 1024) == bytes);
    EXPECT_FALSE(stream.ReadsAhead());
  }
  writer.join();
}

// A name in the ANSI code page is passed to the system as it is; the Chinese locale's run has
// code page 936, which holds this one.
TEST(FileStreamNames, OpensANameInTheAnsiCodePage) {
  const wchar_t* wide_name = L"\u6458\u8981-\u4e2d\u6587.bin";  // 摘要-中文.bin
  char ansi[MAX_PATH];
  BOOL lossy = FALSE;
  const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide_name, -1, ansi, sizeof ansi,
                                    nullptr, &lossy);
  if (n == 0 || lossy) GTEST_SKIP() << "code page " << GetACP() << " cannot hold the name";
  TempFolder folder;
  const std::string path = folder.Path(ansi);
  wchar_t wide_path[MAX_PATH];
  ASSERT_GT(MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide_path, MAX_PATH), 0);
  const auto bytes = Pattern(2 * kBufferSize, 7);
  HANDLE file = CreateFileW(wide_path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  WriteWhole(file, bytes);
  CloseHandle(file);

  TFileStream stream(path, fmOpenRead | fmShareDenyNone);
  EXPECT_TRUE(ReadToEnd(stream, 1024) == bytes);
}

TEST(Win32ErrorText, IsTheSystemsTextOnOneLineOrTheCode) {
  const AnsiString known = Win32ErrorText(ERROR_FILE_NOT_FOUND);
  ASSERT_FALSE(known.empty());
  EXPECT_EQ(known.find_first_of("\r\n"), AnsiString::npos);
  EXPECT_NE(known.back(), ' ');
  EXPECT_EQ(known.find("system error"), AnsiString::npos);
  EXPECT_EQ(Win32ErrorText(99999), "system error 99999");
}

}  // namespace
