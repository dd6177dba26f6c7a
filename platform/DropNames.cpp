/*
 * Turns a text/uri-list into local file paths and answers DragQueryFileA-style queries over a
 * drop's names. LocalPathsFromUriList splits the list into lines, trims them and skips blank and
 * '#' lines. It hands each URI to LocalPath, which checks the file: scheme and the host. Decode
 * then turns the percent-escapes into raw bytes. AnswerDragQuery works over any list of names
 * reached through a callback, so each backend can keep its names its own way.
 */
#include "platform/DropNames.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// Returns -1 for anything that is not a hex digit, which Decode treats as a malformed escape.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only s is folded to lower case, so prefix must already be lower case: "FILE:/x" matches "file:".
bool StartsWithNoCase(const std::string& s, const char* prefix) {
  std::size_t i = 0;
  for (; prefix[i]; ++i) {
    if (i >= s.size()) return false;
    char a = s[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != prefix[i]) return false;
  }
  return true;
}

// Each '%' needs two more characters, so "/a%2" (i=2, size 4) fails while "/a%20b" gives "/a b".
// An empty result also fails.
bool Decode(const std::string& in, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out.push_back(in[i]);
      continue;
    }
    if (i + 2 >= in.size()) return false;
    int hi = HexValue(in[i + 1]);
    int lo = HexValue(in[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  // A NUL would cut the path short wherever it is used.
  return !out.empty() && out.find('\0') == std::string::npos;
}

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

bool LocalPath(const std::string& uri, const std::string& local_host, std::string& path) {
  if (!StartsWithNoCase(uri, "file:")) return false;
  std::string rest = uri.substr(5);
  if (rest.compare(0, 2, "//") == 0) {
    std::size_t slash = rest.find('/', 2);
    if (slash == std::string::npos) return false;
    // Host names are case-insensitive (RFC 3986, 3.2.2).
    std::string host = Lower(rest.substr(2, slash - 2));
    if (!host.empty() && host != "localhost" && (local_host.empty() || host != Lower(local_host))) {
      return false;
    }
    rest = rest.substr(slash);
  }
  if (rest.empty() || rest[0] != '/') return false;
  return Decode(rest, path);
}

}  // namespace

// The loop stops after the line that reaches the end of the text, so a last line without '\n' is
// still read. A trailing '\n' only adds an empty line, and empty input gives no paths.
std::vector<std::string> LocalPathsFromUriList(const std::string& uri_list,
                                               const std::string& local_host) {
  std::vector<std::string> paths;
  std::size_t start = 0;
  while (start <= uri_list.size()) {
    std::size_t end = uri_list.find('\n', start);
    if (end == std::string::npos) end = uri_list.size();
    std::string line = uri_list.substr(start, end - start);
    // Drops the '\r' of CRLF line ends and any trailing blanks.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
      line.pop_back();
    }
    // A line of only blanks gives npos and is skipped, as is a '#' comment after leading blanks.
    std::size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line[first] != '#') {
      std::string path;
      if (LocalPath(line.substr(first), local_host, path)) paths.push_back(std::move(path));
    }
    if (end == uri_list.size()) break;
    start = end + 1;
  }
  return paths;
}

// Index 0xFFFFFFFF asks for the count, and an out-of-range index gives 0. A null buffer asks for
// the name's length without its terminator. Otherwise at most size-1 bytes are copied and
// NUL-terminated: "abc" with size 3 copies "ab" and returns 2.
UINT AnswerDragQuery(UINT count, const std::function<std::string(UINT)>& name_at, UINT index,
                     char* buffer, UINT size) {
  if (index == 0xFFFFFFFFu) return count;
  if (index >= count) return 0;
  const std::string name = name_at(index);
  if (!buffer) return static_cast<UINT>(name.size());
  // A zero-size buffer cannot even hold the terminator, so nothing is written.
  if (size == 0) return 0;
  const std::size_t copied = std::min<std::size_t>(name.size(), size - 1);
  std::memcpy(buffer, name.data(), copied);
  buffer[copied] = '\0';
  return static_cast<UINT>(copied);
}

}  // namespace platform
