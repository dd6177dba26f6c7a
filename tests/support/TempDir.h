// A folder of its own under $TMPDIR (or /tmp), removed with everything in it. POSIX only.
#pragma once

#include <string>

namespace testing_support {

class TempDir {
 public:
  // Throws std::runtime_error when the folder cannot be made.
  TempDir();
  // A folder left behind is reported (Failures.h).
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  // The full path of name inside the folder.
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Writes bytes into name inside the folder and returns the full path.
  std::string Write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};

}  // namespace testing_support
