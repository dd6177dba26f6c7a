// The program's resources (packaging/windows/quillmere.rc), linked into this binary as into
// the program: every icon size, the version block, and the manifest's effects on the process.
#include <windows.h>
// After <windows.h>, which they need.
#include <gtest/gtest.h>
#include <shlwapi.h>
#include <winver.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The width a PNG's header gives, or 0 for anything else.
unsigned PngWidth(const unsigned char* data, DWORD size) {
  static const unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < 24 || std::memcmp(data, kSignature, sizeof kSignature) != 0) return 0;
  return (unsigned{data[16]} << 24) | (unsigned{data[17]} << 16) | (unsigned{data[18]} << 8) |
         data[19];
}

// A function of a system DLL by name, as type T; through void(*)(), the generic function pointer.
template <class T>
T Function(HMODULE module, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

const unsigned char* Resource(LPCSTR name, LPCSTR type, DWORD* size) {
  HRSRC found = FindResourceA(nullptr, name, type);
  if (!found) return nullptr;
  *size = SizeofResource(nullptr, found);
  return static_cast<const unsigned char*>(LockResource(LoadResource(nullptr, found)));
}

class MainIconSizes : public ::testing::TestWithParam<int> {};

TEST_P(MainIconSizes, HasAnImageDrawnAtThatSize) {
  const int size = GetParam();
  DWORD group_size = 0;
  const unsigned char* group = Resource("MAINICON", RT_GROUP_ICON, &group_size);
  ASSERT_NE(group, nullptr);
  const int id =
      LookupIconIdFromDirectoryEx(const_cast<PBYTE>(group), TRUE, size, size, LR_DEFAULTCOLOR);
  ASSERT_NE(id, 0);
  DWORD image_size = 0;
  const unsigned char* image = Resource(MAKEINTRESOURCEA(id), RT_ICON, &image_size);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(PngWidth(image, image_size), static_cast<unsigned>(size));
  HICON icon = CreateIconFromResourceEx(const_cast<PBYTE>(image), image_size, TRUE, 0x00030000,
                                        size, size, LR_DEFAULTCOLOR);
  EXPECT_NE(icon, nullptr);
  if (icon) DestroyIcon(icon);
}

INSTANTIATE_TEST_SUITE_P(Windows, MainIconSizes,
                         ::testing::Values(16, 20, 24, 32, 40, 48, 64, 256));

std::string VersionText(const std::vector<char>& block, const char* name) {
  char* text = nullptr;
  UINT length = 0;
  const std::string query = std::string("\\StringFileInfo\\040904B0\\") + name;
  if (!VerQueryValueA(block.data(), query.c_str(), reinterpret_cast<void**>(&text), &length) ||
      !text) {
    return "(none)";
  }
  return std::string(text);
}

TEST(VersionBlock, NamesTheProductItsVersionAndItsCopyright) {
  char module[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(nullptr, module, MAX_PATH), 0u);
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(module, &handle);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoA(module, 0, size, block.data()));

  EXPECT_EQ(VersionText(block, "ProductName"), "Quillmere");
  EXPECT_EQ(VersionText(block, "ProductVersion"), "1.0");
  EXPECT_EQ(VersionText(block, "OriginalFilename"), "quillmere.exe");
  EXPECT_EQ(VersionText(block, "LegalCopyright").rfind("Copyright (c) ", 0), 0u);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);  // 1.0
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

// Wine says what it is through an export of its ntdll; there, some answers differ from Windows'.
bool OnWine() {
  return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

// The manifest asks for the common controls' version 6, the side-by-side assembly, in place
// of the system's version 5.
TEST(Manifest, LoadsTheCommonControlsVersion6) {
  HMODULE controls = LoadLibraryA("comctl32.dll");
  ASSERT_NE(controls, nullptr);
  char path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(controls, path, MAX_PATH), 0u);
  EXPECT_NE(StrStrIA(path, "microsoft.windows.common-controls_6595b64144ccf1df_6."), nullptr)
      << path;
  // Wine's version 6 says it is 5.81.
  if (OnWine()) return;
  auto get_version = Function<DLLGETVERSIONPROC>(controls, "DllGetVersion");
  ASSERT_NE(get_version, nullptr);
  DLLVERSIONINFO info{};
  info.cbSize = sizeof info;
  ASSERT_EQ(get_version(&info), S_OK);
  EXPECT_EQ(info.dwMajorVersion, 6u);
}

// Per monitor, version 2 where the system has it (Windows 10 1703 on).
TEST(Manifest, MakesTheProcessPerMonitorDpiAware) {
  HMODULE user = GetModuleHandleA("user32.dll");
  using GetContext = HANDLE(WINAPI*)();
  using GetAwareness = int(WINAPI*)(HANDLE);
  using AreEqual = BOOL(WINAPI*)(HANDLE, HANDLE);
  auto get_context = Function<GetContext>(user, "GetThreadDpiAwarenessContext");
  auto get_awareness = Function<GetAwareness>(user, "GetAwarenessFromDpiAwarenessContext");
  auto are_equal = Function<AreEqual>(user, "AreDpiAwarenessContextsEqual");
  if (!get_context || !get_awareness || !are_equal) {
    GTEST_SKIP() << "no DPI awareness contexts on this system";
  }
  const int kPerMonitorAware = 2;
  EXPECT_EQ(get_awareness(get_context()), kPerMonitorAware);
  // Wine 8 reads PerMonitorV2 as per monitor, version 1.
  if (OnWine()) return;
  const HANDLE per_monitor_v2 = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4));
  EXPECT_TRUE(are_equal(get_context(), per_monitor_v2));
}

}  // namespace
