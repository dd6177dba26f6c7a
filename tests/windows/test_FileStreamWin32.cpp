// The file stream on Win32: the reasons given when a file cannot be opened, reading while
// other handles write or delete it, past 4 GiB, a pipe, names outside the code page, names a
// plain path takes for devices or trims, paths past MAX_PATH, and the system's texts. The cases
// every system runs are in tests/test_FileStream.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileStream.h"
#include "platform/ReadAhead.h"
#include "platform/SysUtils.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32LongPath.h"
#include "tests/support/FileTestSupport.h"
#include "tests/windows/Win32TestSupport.h"

// After the layer's headers: platform/win32/Win32Headers.h says why.
#include "platform/win32/Win32Headers.h"
// After <windows.h>, which it needs.
#include <winioctl.h>

namespace {

using testing_support::PatternBytes;
using testing_support::ReadToEnd;
using testing_support::ScopedReadFunction;
using testing_support::TempDir;
using testing_support::Utf8;
using testing_support::Wide;

constexpr int kBufferSize = platform::kReadBufferSize;

// The system's name for a UTF-8 path of any length (the tests' own calls, not the stream's).
std::wstring Long(const std::string& utf8) { return L"\\\\?\\" + Wide(utf8); }

void WriteWhole(HANDLE file, const std::vector<unsigned char>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD part = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, bytes.data() + done, part, &written, nullptr));
    done += written;
  }
}

struct OpenErrorCase {
  const char* name;
  std::string path;  // in the test's folder
  DWORD code;
};

void PrintTo(const OpenErrorCase& c, std::ostream* os) { *os << c.name; }

class FileStreamOpenErrorTest : public ::testing::TestWithParam<OpenErrorCase> {};

TEST_P(FileStreamOpenErrorTest, NamesThePathAndTheSystemsReason) {
  const OpenErrorCase& c = GetParam();
  TempDir folder;
  ASSERT_TRUE(CreateDirectoryA(folder.File("folder").c_str(), nullptr));
  const std::string path = folder.File(c.path);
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
                      // Not "access denied", which is what CreateFileW says of a folder.
                      OpenErrorCase{"Folder", "folder", kErrorDirectoryNotSupported},
                      OpenErrorCase{"InvalidName", "a<b", ERROR_INVALID_NAME}),
    [](const ::testing::TestParamInfo<OpenErrorCase>& row) { return std::string(row.param.name); });

TEST(FileStreamSharing, ReadsWhileOthersWriteAndDelete) {
  TempDir folder;
  const std::string path = folder.File("log.bin");
  const auto first = PatternBytes(3 * kBufferSize, 1);
  const auto appended = PatternBytes(1000, 2);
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

// The first 4 GiB of the large file are a hole. Reading holes through the host's page cache
// costs seconds under Wine, so the seam stands in for the system there: it gives the hole's
// zeros and moves the handle past them, and the system reads the rest from 4 GiB on.
constexpr std::int64_t kHole = std::int64_t{4} << 30;

std::atomic<std::int64_t> g_hole_read{0};  // how much of the hole the seam has given

TFileStream::ReadResult HoleRead(TFileStream::SystemHandle handle, void* buffer,
                                 unsigned long count) {
  const std::int64_t at = g_hole_read;
  if (at < kHole) {
    const auto n = static_cast<unsigned long>(std::min<std::int64_t>(count, kHole - at));
    std::memset(buffer, 0, n);
    g_hole_read = at + n;
    return {static_cast<long>(n), 0};
  }
  const HANDLE file = reinterpret_cast<HANDLE>(handle);
  LARGE_INTEGER position{};
  position.QuadPart = kHole;
  LARGE_INTEGER now{};
  LARGE_INTEGER zero{};
  if (!SetFilePointerEx(file, zero, &now, FILE_CURRENT) ||
      (now.QuadPart < kHole && !SetFilePointerEx(file, position, nullptr, FILE_BEGIN))) {
    return {-1, static_cast<std::int64_t>(GetLastError())};
  }
  return TFileStream::SystemRead(handle, buffer, count);
}

TEST(FileStreamLarge, ReadsPastFourGiB) {
  TempDir folder;
  const std::string path = folder.File("large.bin");
  const auto tail = PatternBytes(3000, 5);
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
  ScopedReadFunction seam(&HoleRead);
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
  EXPECT_EQ(offset, stream.Size());
  EXPECT_TRUE(zeros);
  EXPECT_TRUE(last == tail);
}

TEST(FileStreamPipe, IsReadOnTheCallersThreadToItsEnd) {
  const std::string pipe = "pipe\\quillmere-test-" + std::to_string(GetCurrentProcessId());
  // The stream takes the literal form; the devices' namespace (\\.\) it refuses.
  const std::string name = "\\\\?\\" + pipe;
  HANDLE server =
      CreateNamedPipeA(("\\\\.\\" + pipe).c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT,
                       1, kBufferSize, kBufferSize, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  const auto bytes = PatternBytes(5 * kBufferSize + 17, 6);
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

void WriteNew(const std::string& utf8_path, const std::vector<unsigned char>& bytes) {
  HANDLE file = CreateFileW(Long(utf8_path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << utf8_path << ": " << GetLastError();
  WriteWhole(file, bytes);
  CloseHandle(file);
}

// A name opens as the system holds it, on every code page: never the file that the code page's
// best fit for it spells (the decoy beside it, with other bytes), never "invalid name".
struct NameCase {
  const char* row;
  const char* name;   // UTF-8
  const char* decoy;  // its best fit in code page 1252 or 936, or ""
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.row; }

class FileStreamNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileStreamNames, OpensTheFileNamedNotItsLookAlike) {
  const NameCase& c = GetParam();
  TempDir folder;
  ASSERT_TRUE(CreateDirectoryW(Wide(folder.File("a")).c_str(), nullptr));
  const auto bytes = PatternBytes(3 * kBufferSize + 5, 7);
  WriteNew(folder.File(c.name), bytes);
  if (*c.decoy) WriteNew(folder.File(c.decoy), PatternBytes(100, 8));
  try {
    TFileStream stream(folder.File(c.name), fmOpenRead | fmShareDenyNone);
    EXPECT_TRUE(ReadToEnd(stream, 1024) == bytes) << "read another file than " << c.name;
  } catch (const EFOpenError& e) {
    ADD_FAILURE() << e.Message();
  }
}

INSTANTIATE_TEST_SUITE_P(
    OutsideTheCodePage, FileStreamNames,
    ::testing::Values(
        NameCase{"Polish", u8"\u0141\u00f3d\u017a.txt", u8"L\u00f3dz.txt"},
        NameCase{"FullWidth", u8"\uff46\uff55\uff4c\uff4c.txt", "full.txt"},
        NameCase{"FullWidthBackslash", u8"a\uff3cb.txt", "a\\b.txt"},
        NameCase{"FullWidthParentheses", u8"report\uff08final\uff09.txt", "report(final).txt"},
        NameCase{"Chinese", u8"\u4e2d\u6587.txt", ""},
        NameCase{"Korean", u8"\ud55c\uad6d\uc5b4.txt", ""},
        NameCase{"Emoji", u8"\U0001F600.bin", ""},
        NameCase{"HalfWidthKatakana", u8"\u30c6\u30b9\u30c8\uff76\uff80\uff76\uff85.txt",
                 u8"\u30c6\u30b9\u30c8\u30ab\u30bf\u30ab\u30ca.txt"}),
    [](const ::testing::TestParamInfo<NameCase>& row) { return std::string(row.param.row); });

// What reading path through the stream gave, on a thread of its own: a read that waits on a
// device would otherwise hold the test for ever, where it must fail it.
struct ReadOutcome {
  bool ended = false;
  std::vector<unsigned char> bytes;
  std::string error;  // the exception's message, when the stream threw
};

ReadOutcome ReadThroughStream(const std::string& path) {
  struct Shared {
    std::mutex lock;
    std::condition_variable done;
    ReadOutcome outcome;
  };
  auto shared = std::make_shared<Shared>();
  std::thread([shared, path] {
    ReadOutcome outcome;
    try {
      TFileStream stream(path, fmOpenRead | fmShareDenyNone);
      outcome.bytes = ReadToEnd(stream, 1024);
    } catch (const Exception& e) {
      outcome.error = e.Message();
    }
    outcome.ended = true;
    std::lock_guard<std::mutex> hold(shared->lock);
    shared->outcome = std::move(outcome);
    shared->done.notify_all();
  }).detach();
  std::unique_lock<std::mutex> hold(shared->lock);
  // Not a measure of speed: a bound on "for ever", far above any read of a small file.
  shared->done.wait_for(hold, std::chrono::seconds(60), [&] { return shared->outcome.ended; });
  return shared->outcome;
}

// A name that a plain path would take for a DOS device (in any case, with any extension, or
// bare) is the file of that name, in a short path and in one past MAX_PATH.
struct DeviceNameCase {
  const char* row;
  const char* name;
  std::size_t length;  // of the whole path, about; 0 for the test's folder
};
void PrintTo(const DeviceNameCase& c, std::ostream* os) { *os << c.row; }

class FileStreamDeviceNames : public ::testing::TestWithParam<DeviceNameCase> {};

TEST_P(FileStreamDeviceNames, OpenTheFileNotTheDevice) {
  const DeviceNameCase& c = GetParam();
  TempDir folder;
  std::string path = folder.File("");
  path.pop_back();
  while (path.size() + 1 + std::strlen(c.name) < c.length) {
    const std::size_t left = c.length - path.size() - 1 - std::strlen(c.name);
    path += "\\" + std::string(std::clamp<std::size_t>(left - 1, 1, 60), 'd');
    ASSERT_TRUE(CreateDirectoryW(Long(path).c_str(), nullptr)) << GetLastError();
  }
  path += std::string("\\") + c.name;
  ASSERT_GE(Wide(path).size(), c.length);
  const auto bytes = PatternBytes(2048 + std::strlen(c.name), 11);
  WriteNew(path, bytes);

  const ReadOutcome got = ReadThroughStream(path);
  ASSERT_TRUE(got.ended) << path << ": the read waits on a device";
  EXPECT_EQ(got.error, "");
  EXPECT_TRUE(got.bytes == bytes) << path << ": read " << got.bytes.size() << " bytes of another "
                                  << "than the file's " << bytes.size();
}

INSTANTIATE_TEST_SUITE_P(LookLikeDevices, FileStreamDeviceNames,
                         ::testing::Values(DeviceNameCase{"NulTxt", "NUL.txt", 0},
                                           DeviceNameCase{"NulTarGz", "nul.tar.gz", 0},
                                           DeviceNameCase{"ConTxt", "CON.txt", 0},
                                           DeviceNameCase{"AuxLog", "aux.log", 0},
                                           DeviceNameCase{"Com1Txt", "COM1.txt", 0},
                                           DeviceNameCase{"Lpt1Txt", "LPT1.txt", 0},
                                           DeviceNameCase{"ConinTxt", "CONIN$.txt", 0},
                                           DeviceNameCase{"BareAux", "AUX", 0},
                                           DeviceNameCase{"NulTxtAtTheEndOf300", "NUL.txt", 300}),
                         [](const ::testing::TestParamInfo<DeviceNameCase>& row) {
                           return std::string(row.param.row);
                         });

// A plain path loses a name's trailing dots and spaces: "report.txt." would be "report.txt".
// Each of these names, side by side in one folder, is its own file.
class FileStreamTrailingDotsAndSpaces : public ::testing::TestWithParam<const char*> {};

TEST_P(FileStreamTrailingDotsAndSpaces, OpenTheFileNamed) {
  const std::string names[] = {"report.txt", "report.txt.", "report.txt ", "report.txt. "};
  TempDir folder;
  for (std::size_t i = 0; i < std::size(names); ++i) {
    WriteNew(folder.File(names[i]), PatternBytes(1500 + i, static_cast<unsigned>(20 + i)));
  }
  const std::string name = GetParam();
  const std::size_t i = static_cast<std::size_t>(
      std::find(std::begin(names), std::end(names), name) - std::begin(names));
  ASSERT_LT(i, std::size(names));
  const ReadOutcome got = ReadThroughStream(folder.File(name));
  ASSERT_TRUE(got.ended);
  EXPECT_EQ(got.error, "");
  EXPECT_TRUE(got.bytes == PatternBytes(1500 + i, static_cast<unsigned>(20 + i)))
      << "'" << name << "' read " << got.bytes.size() << " bytes of another file";
}

INSTANTIATE_TEST_SUITE_P(BesideThePlainName, FileStreamTrailingDotsAndSpaces,
                         ::testing::Values("report.txt", "report.txt.", "report.txt ",
                                           "report.txt. "),
                         [](const ::testing::TestParamInfo<const char*>& row) {
                           const std::string name = row.param;
                           if (name == "report.txt") return std::string("Plain");
                           if (name == "report.txt.") return std::string("TrailingDot");
                           if (name == "report.txt ") return std::string("TrailingSpace");
                           return std::string("TrailingDotAndSpace");
                         });

// The devices' own namespace names a device whatever follows: refused before it is opened,
// with the program's reason, even where a server waits behind the name (a pipe's).
TEST(FileStreamDeviceNamespace, IsRefusedInChinese) {
  const std::string pipe = "quillmere-test-ns-" + std::to_string(GetCurrentProcessId());
  HANDLE server =
      CreateNamedPipeA(("\\\\.\\pipe\\" + pipe).c_str(), PIPE_ACCESS_OUTBOUND,
                       PIPE_TYPE_BYTE | PIPE_WAIT, 1, kBufferSize, kBufferSize, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  const std::vector<std::string> paths = {"\\\\.\\NUL", "\\\\.\\CON", "\\\\.\\COM1",
                                          "//./NUL",    "//?/NUL",    "\\\\.\\pipe\\" + pipe};
  for (const std::string& path : paths) {
    const ReadOutcome got = ReadThroughStream(path);
    ASSERT_TRUE(got.ended) << path << ": the read waits on a device";
    EXPECT_EQ(got.error, path + u8": 这是设备，不是文件。");
  }
  CloseHandle(server);
}

// A device reached by a name the system takes literally is a device too: no file, no digest.
TEST(FileStreamDeviceNamespace, ADeviceOpenedIsRefused) {
  // (A console's CONIN$ is another such device, but the tests run without a console.)
  const std::string path = "\\\\?\\NUL";
  const ReadOutcome got = ReadThroughStream(path);
  ASSERT_TRUE(got.ended) << path << ": the read waits on a device";
  EXPECT_EQ(got.error, path + u8": 这是设备，不是文件。");
}

// The forms the system is given, against its own full path of the same name where that name
// holds nothing it would rewrite, and against the literal form where it would.
struct FormCase {
  const char* row;
  const wchar_t* path;
  const wchar_t* want;  // nullptr: the system's full path in its long form; L"": refused
};
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.row; }

std::wstring SystemsLongForm(const std::wstring& path) {
  std::wstring full(32768, L'\0');
  full.resize(
      GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

class LongPathNames : public ::testing::TestWithParam<FormCase> {};

TEST_P(LongPathNames, AreTheSystemsLiteralForm) {
  const FormCase& c = GetParam();
  TempDir folder;
  wchar_t before[MAX_PATH + 1];
  GetCurrentDirectoryW(MAX_PATH + 1, before);
  ASSERT_TRUE(SetCurrentDirectoryW(Wide(folder.File("")).c_str()));
  const std::optional<std::wstring> got = platform::win32::LongPathName(c.path);
  const std::wstring want = c.want ? std::wstring(c.want) : SystemsLongForm(c.path);
  SetCurrentDirectoryW(before);
  if (want.empty()) {
    EXPECT_FALSE(got) << Utf8(*got);
  } else {
    ASSERT_TRUE(got);
    EXPECT_EQ(Utf8(*got), Utf8(want));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, LongPathNames,
    ::testing::Values(FormCase{"Plain", L"C:\\a\\b.txt", nullptr},
                      FormCase{"Slashes", L"C:/a/b/c.txt", nullptr},
                      FormCase{"DotsAndDotDots", L"C:\\a\\.\\b\\..\\c.txt", nullptr},
                      FormCase{"AboveTheDrive", L"C:\\..\\..\\a.txt", nullptr},
                      FormCase{"RepeatedSeparators", L"C:\\a\\\\b//c.txt", nullptr},
                      FormCase{"FolderWithItsSeparator", L"C:\\a\\b\\", nullptr},
                      FormCase{"Share", L"\\\\server\\share\\a\\..\\b.txt", nullptr},
                      FormCase{"AboveTheShare", L"\\\\server\\share\\..\\..\\b.txt", nullptr},
                      FormCase{"ShareWithSlashes", L"//server/share/a/b.txt", nullptr},
                      FormCase{"Relative", L"a\\..\\b\\c.txt", nullptr},
                      FormCase{"RelativeWithDots", L".\\a\\.\\c.txt", nullptr},
                      FormCase{"AtTheRootOfTheDrive", L"\\a\\c.txt", nullptr},
                      FormCase{"Device", L"C:\\a\\NUL.txt", L"\\\\?\\C:\\a\\NUL.txt"},
                      FormCase{"BareDevice", L"C:/a/../aux", L"\\\\?\\C:\\aux"},
                      FormCase{"TrailingDotAndSpace", L"C:\\a\\b.txt. ", L"\\\\?\\C:\\a\\b.txt. "},
                      FormCase{"FolderWithTrailingDot", L"C:\\a.\\b", L"\\\\?\\C:\\a.\\b"},
                      FormCase{"ShareDevice", L"\\\\server\\share\\con.txt",
                               L"\\\\?\\UNC\\server\\share\\con.txt"},
                      FormCase{"Literal", L"\\\\?\\C:\\a\\..\\b.", L"\\\\?\\C:\\a\\..\\b."},
                      FormCase{"LiteralShare", L"\\\\?\\UNC\\s\\x\\.\\y",
                               L"\\\\?\\UNC\\s\\x\\.\\y"},
                      FormCase{"DeviceNamespace", L"\\\\.\\NUL", L""},
                      FormCase{"DeviceNamespaceFile", L"\\\\.\\C:\\a.txt", L""},
                      FormCase{"DeviceNamespacePipe", L"\\\\.\\pipe\\p", L""},
                      FormCase{"DeviceNamespaceWithSlashes", L"//./C:/a.txt", L""},
                      FormCase{"LiteralWithSlashes", L"//?/C:/a.txt", L""},
                      FormCase{"DeviceNamespaceAlone", L"\\\\.", L""}),
    [](const ::testing::TestParamInfo<FormCase>& row) { return std::string(row.param.row); });

// "D:name" is in the current folder of its drive, which the system keeps apart from the
// process's current folder.
TEST(LongPathNamesOfADrive, AreInThatDrivesCurrentFolder) {
  TempDir folder;
  ASSERT_TRUE(CreateDirectoryW(Wide(folder.File("sub")).c_str(), nullptr));
  wchar_t before[MAX_PATH + 1];
  GetCurrentDirectoryW(MAX_PATH + 1, before);
  ASSERT_TRUE(SetCurrentDirectoryW(Wide(folder.File("sub")).c_str()));
  const std::wstring drive = Wide(folder.File("")).substr(0, 2);
  const std::optional<std::wstring> got = platform::win32::LongPathName(drive + L"NUL.txt");
  SetCurrentDirectoryW(before);
  ASSERT_TRUE(got);
  EXPECT_EQ(Utf8(*got), Utf8(L"\\\\?\\" + Wide(folder.File("sub\\NUL.txt"))));
}

// Paths of MAX_PATH characters and more open (Wine stops at the host's PATH_MAX of 4,096 bytes,
// below the system's 32,767 characters), however they are
// written: with '/' or ".." in them, or relative to the current folder.
struct LongPathCase {
  const char* row;
  std::size_t length;  // characters of the path, about
  bool slashes;        // written with '/' and a "..\x\"
  bool relative;
};
void PrintTo(const LongPathCase& c, std::ostream* os) { *os << c.row; }

class FileStreamLongPaths : public ::testing::TestWithParam<LongPathCase> {};

TEST_P(FileStreamLongPaths, Open) {
  const LongPathCase& c = GetParam();
  TempDir folder;
  std::string path = folder.File("");
  path.pop_back();
  std::string written = path;
  const std::string part(60, 'd');
  int depth = 0;
  while (path.size() + 20 < c.length) {
    path += "\\" + part + std::to_string(depth);
    written += c.slashes
                   ? "/" + part + std::to_string(depth) + "/../" + part + std::to_string(depth)
                   : "\\" + part + std::to_string(depth);
    ASSERT_TRUE(CreateDirectoryW(Long(path).c_str(), nullptr)) << GetLastError();
    ++depth;
  }
  path += u8"\\\u4e2d\u6587-\U0001F600.bin";
  written += c.slashes ? u8"/\u4e2d\u6587-\U0001F600.bin" : u8"\\\u4e2d\u6587-\U0001F600.bin";
  const auto bytes = PatternBytes(kBufferSize + 3, 9);
  WriteNew(path, bytes);
  ASSERT_GE(Wide(path).size(), MAX_PATH);
  wchar_t before[MAX_PATH + 1];
  GetCurrentDirectoryW(MAX_PATH + 1, before);
  if (c.relative) {
    ASSERT_TRUE(SetCurrentDirectoryW(Wide(folder.File("")).c_str()));
    written = written.substr(folder.File("").size());
  }
  try {
    TFileStream stream(written, fmOpenRead | fmShareDenyNone);
    EXPECT_TRUE(ReadToEnd(stream, 1024) == bytes);
  } catch (const EFOpenError& e) {
    ADD_FAILURE() << e.Message();
  }
  SetCurrentDirectoryW(before);
  // A missing file of such a path is named whole, with the system's reason.
  const std::string missing = path + ".missing";
  try {
    TFileStream stream(missing, fmOpenRead | fmShareDenyNone);
    ADD_FAILURE() << "opened " << missing;
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), missing + ": " + Win32ErrorText(ERROR_FILE_NOT_FOUND));
  }
}

INSTANTIATE_TEST_SUITE_P(PastMaxPath, FileStreamLongPaths,
                         ::testing::Values(LongPathCase{"Just", 300, false, false},
                                           LongPathCase{"SixHundred", 600, false, false},
                                           LongPathCase{"ThreeThousand", 3000, false, false},
                                           LongPathCase{"WithSlashesAndDots", 600, true, false},
                                           LongPathCase{"Relative", 600, false, true}),
                         [](const ::testing::TestParamInfo<LongPathCase>& row) {
                           return std::string(row.param.row);
                         });

// The system's reasons in the system's language, read by the wide call (the oracle), so they
// read on every code page; where the system has no text, the program's own, in Chinese.
TEST(Win32ErrorText, IsTheSystemsOwnTextOrTheProgramsChinese) {
  for (DWORD code : {DWORD{ERROR_FILE_NOT_FOUND}, DWORD{ERROR_ACCESS_DENIED},
                     kErrorDirectoryNotSupported, DWORD{99999}}) {
    wchar_t* text = nullptr;
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                           FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring system = n > 0 && text ? std::wstring(text, n) : std::wstring();
    if (text) LocalFree(text);
    while (!system.empty() &&
           (system.back() == L' ' || system.back() == L'\r' || system.back() == L'\n'))
      system.pop_back();
    const AnsiString shown = Win32ErrorText(code);
    if (!system.empty()) {
      EXPECT_EQ(shown, Utf8(system)) << code;
    } else if (code == kErrorDirectoryNotSupported) {
      EXPECT_EQ(shown, u8"这是文件夹，不是文件。");
    } else {
      EXPECT_EQ(shown, u8"系统错误 " + std::to_string(code) + u8"（系统没有说明）。");
    }
  }
}

TEST(Win32ErrorText, IsTheSystemsTextOnOneLineOrTheCode) {
  const AnsiString known = Win32ErrorText(ERROR_FILE_NOT_FOUND);
  ASSERT_FALSE(known.empty());
  EXPECT_EQ(known.find_first_of("\r\n"), AnsiString::npos);
  EXPECT_NE(known.back(), ' ');
  EXPECT_EQ(known.find(u8"系统错误"), AnsiString::npos);
}

}  // namespace
