#include "platform/win32/Win32LongPath.h"

#include <vector>

// After the layer's headers: Win32Headers.h says why.
#include "platform/win32/Win32Headers.h"

namespace platform::win32 {

const char kNotAFileButADevice[] = "这是设备，不是文件。";

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }
bool IsLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }
bool StartsWith(const std::wstring& s, const wchar_t* head) { return s.rfind(head, 0) == 0; }
bool HasDrive(const std::wstring& p) { return p.size() >= 2 && IsLetter(p[0]) && p[1] == L':'; }

// \\.\ (and \\?\ written with a '/', which the system reads as \\.\): the devices' namespace.
bool InDeviceNamespace(const std::wstring& p) {
  return p.size() >= 3 && IsSeparator(p[0]) && IsSeparator(p[1]) &&
         (p[2] == L'.' || p[2] == L'?') && (p.size() == 3 || IsSeparator(p[3]));
}

// A folder the system names, as a plain absolute path (the system's own long form unwrapped).
std::wstring Plain(std::wstring folder) {
  if (StartsWith(folder, L"\\\\?\\UNC\\")) return L"\\\\" + folder.substr(8);
  if (StartsWith(folder, L"\\\\?\\")) return folder.substr(4);
  return folder;
}

std::wstring CurrentFolder() {
  const DWORD n = GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return std::wstring();
  std::wstring folder(n, L'\0');
  const DWORD got = GetCurrentDirectoryW(n, folder.data());
  folder.resize(got < n ? got : 0);
  return Plain(folder);
}

// The current folder of drive ("D:"), which the system keeps for each drive. A bare drive holds
// no name to rewrite, so the system's full path of it is safe to ask.
std::wstring CurrentFolderOf(const std::wstring& drive) {
  const DWORD n = GetFullPathNameW(drive.c_str(), 0, nullptr, nullptr);
  if (n == 0) return drive + L"\\";
  std::wstring folder(n, L'\0');
  const DWORD got = GetFullPathNameW(drive.c_str(), n, folder.data(), nullptr);
  folder.resize(got < n ? got : 0);
  return Plain(folder);
}

// Where a path's root ends: after "C:\", or after "\\server\share\" (or "\\server" alone).
std::size_t RootLength(const std::wstring& p) {
  if (HasDrive(p)) return p.size() > 2 && IsSeparator(p[2]) ? 3 : 2;
  if (p.size() >= 2 && IsSeparator(p[0]) && IsSeparator(p[1])) {
    std::size_t at = 2;
    for (int part = 0; part < 2 && at < p.size(); ++part) {
      while (at < p.size() && !IsSeparator(p[at])) ++at;
      if (at < p.size()) ++at;
    }
    return at;
  }
  return 0;
}

// The absolute path a relative one stands for, as the system would make it.
std::wstring Absolute(const std::wstring& p) {
  if (HasDrive(p)) {
    if (p.size() > 2 && IsSeparator(p[2])) return p;
    // "D:name": in the current folder of drive D.
    return CurrentFolderOf(p.substr(0, 2)) + L"\\" + p.substr(2);
  }
  if (p.size() >= 2 && IsSeparator(p[0]) && IsSeparator(p[1])) return p;
  const std::wstring current = CurrentFolder();
  // "\name": at the root of the current folder's drive or share.
  if (!p.empty() && IsSeparator(p[0])) return current.substr(0, RootLength(current)) + p;
  return current + L"\\" + p;
}

}  // namespace

std::optional<std::wstring> LongPathName(const std::wstring& path) {
  if (path.empty() || StartsWith(path, L"\\\\?\\") || StartsWith(path, L"\\??\\")) return path;
  if (InDeviceNamespace(path)) return std::nullopt;
  const std::wstring full = Absolute(path);
  if (InDeviceNamespace(full)) return std::nullopt;
  // No current folder to put a relative name in: the system is given the name as it is.
  const bool share = full.size() >= 2 && IsSeparator(full[0]) && IsSeparator(full[1]);
  if (!HasDrive(full) && !share) return path;

  const std::size_t root_length = RootLength(full);
  std::wstring root;
  if (HasDrive(full)) {
    root = L"\\\\?\\" + full.substr(0, 2) + L"\\";
  } else {
    // \\server\share: the separators after the two leading ones made '\'.
    root = L"\\\\?\\UNC\\";
    for (std::size_t i = 2; i < root_length; ++i) root += IsSeparator(full[i]) ? L'\\' : full[i];
    if (root.back() != L'\\') root += L'\\';
  }

  // The names after the root: "." is this folder, ".." the one above, never above the root.
  std::vector<std::wstring> names;
  std::size_t at = root_length;
  while (at < full.size()) {
    std::size_t end = at;
    while (end < full.size() && !IsSeparator(full[end])) ++end;
    const std::wstring name = full.substr(at, end - at);
    if (name == L"..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != L".") {
      names.push_back(name);
    }
    at = end + 1;
  }
  std::wstring out = root;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += L'\\';
    out += names[i];
  }
  // A folder's name written with its separator keeps it, as the system's full path does.
  if (!names.empty() && IsSeparator(full.back())) out += L'\\';
  return out;
}

}  // namespace platform::win32
