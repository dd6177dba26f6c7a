// platform::LocalPathsFromUriList on any text: every path is absolute and NUL-free, and
// escaping each of its bytes gives back, through the function, the same path.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/DropNames.h"
#include "tests/fuzz/FuzzCheck.h"

inline void FuzzDropNames(const std::uint8_t* data, std::size_t size) {
  using namespace qmfuzz;
  const std::string list(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> paths = platform::LocalPathsFromUriList(list, "host");
  const std::size_t lines =
      1 + static_cast<std::size_t>(std::count(list.begin(), list.end(), '\n'));
  Check(paths.size() <= lines, "more paths than lines");

  // Host names in any case: they are case-insensitive.
  static const char* const kPrefixes[] = {
      "file:/",       "file:///",    "file://localhost/", "file://LocalHost/",
      "file://host/", "file://HOST/"};
  for (const std::string& path : paths) {
    Check(!path.empty() && path[0] == '/', "a path that does not start with '/'");
    Check(path.find('\0') == std::string::npos, "a path with a NUL");
    // The leading '/' stays as it is: it is what makes the URI's path absolute. Upper and
    // lower case hex digits alternate, since both are valid.
    std::string escaped;
    for (std::size_t i = 1; i < path.size(); ++i) {
      const char* digits = i % 2 != 0 ? "0123456789ABCDEF" : "0123456789abcdef";
      unsigned char b = static_cast<unsigned char>(path[i]);
      escaped += '%';
      escaped += digits[b >> 4];
      escaped += digits[b & 0x0F];
    }
    for (const char* prefix : kPrefixes) {
      const std::vector<std::string> again =
          platform::LocalPathsFromUriList(prefix + escaped + "\r\n", "host");
      Check(again.size() == 1 && again[0] == path,
            "a path, every byte escaped, does not decode to itself");
    }
  }
}
