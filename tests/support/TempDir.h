// A folder of its own under the system's temporary folder ($TMPDIR, or /tmp; %TEMP% on
// Windows), removed with everything in it, however long its paths have grown. Both test
// binaries and the benchmarks use it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// A path in the program's strings as the C++ library takes it: on Windows the program's strings
// are UTF-8, which std::filesystem would read in the ANSI code page.
inline std::filesystem::path FsPath(const std::string& path) {
#ifdef _WIN32
  return std::filesystem::u8path(path);
#else
  return std::filesystem::path(path);
#endif
}

class TempDir {
 public:
  // Throws std::runtime_error when the folder cannot be made.
  TempDir();
  // A folder left behind is reported (Failures.h).
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  // The full path of name inside the folder (with the system's separator).
  std::string File(const std::string& name) const;
  // Writes bytes into name inside the folder and returns the full path. Throws
  // std::runtime_error when the file cannot be written.
  std::string Write(const std::string& name, const std::string& bytes) const;
  std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) const;

 private:
  std::string path_;
};

}  // namespace testing_support
