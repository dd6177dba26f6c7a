/*
 * Runs md5sum through a shell pipe (popen) and reshapes its output into what the tests compare
 * against: a bare upper-case digest, or a result line laid out as the program lays it out. Each
 * path or name goes into the command through ShellQuoted, so spaces and shell characters reach
 * md5sum unchanged.
 */
#include "tests/support/Md5sum.h"

#include <cctype>
#include <cstdio>

namespace testing_support {
namespace {

// Wraps text in single quotes and turns each single quote inside into quote, backslash-quote,
// quote, so it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string Upper(std::string hex) {
  for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return hex;
}

}  // namespace

std::string Md5sumOfFile(const std::string& path) {
  // md5sum reads the file on standard input, so its output starts with the 32 hex digits and
  // carries no file name. When the shell cannot open the file, nothing is written and the result
  // is empty.
  FILE* p = popen(("md5sum < " + ShellQuoted(path)).c_str(), "r");
  if (!p) return "";
  char buf[64] = {};
  size_t n = fread(buf, 1, 32, p);
  pclose(p);
  return Upper(std::string(buf, n));
}

std::string Md5sumLine(const std::string& dir, const std::string& name) {
  // The cd makes md5sum print name exactly as given, and -- keeps a name that begins with a dash
  // from being taken as an option.
  FILE* p = popen(("cd " + ShellQuoted(dir) + " && md5sum -- " + ShellQuoted(name)).c_str(), "r");
  if (!p) return "";
  std::string out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  // md5sum puts a backslash before the digest when it escaped the name; that backslash is kept at
  // the front of the result.
  size_t hex_at = !out.empty() && out[0] == '\\' ? 1 : 0;
  if (out.size() < hex_at + 34) return "";
  // The two characters md5sum writes after the digest become three spaces, so "\abc…  a\nb" gives
  // "\ABC…   a\nb".
  return out.substr(0, hex_at) + Upper(out.substr(hex_at, 32)) + "   " + out.substr(hex_at + 34);
}

}  // namespace testing_support
