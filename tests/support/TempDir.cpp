#include "tests/support/TempDir.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

#include "tests/support/Failures.h"

namespace testing_support {

TempDir::TempDir() {
  std::error_code error;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  if (error) throw std::runtime_error("no temporary folder: " + error.message());
  // Seeded from the clock XORed with random_device, so processes that start together still try
  // different names.
  std::mt19937 random(static_cast<unsigned>(
      std::chrono::steady_clock::now().time_since_epoch().count() ^ std::random_device{}()));
  for (;;) {
    std::filesystem::path folder = temp / ("quillmere-test-" + std::to_string(random()));
    // create_directory returns false with no error when the folder already exists, so the loop
    // tries another number; a real error ends it with an exception.
    if (std::filesystem::create_directory(folder, error)) {
      // make_preferred turns separators into the system's, matching the separator File joins with.
      path_ = folder.make_preferred().u8string();
      return;
    }
    if (error) throw std::runtime_error(folder.u8string() + ": " + error.message());
  }
}

TempDir::~TempDir() {
#ifdef _WIN32
  std::error_code error;
  std::filesystem::remove_all(FsPath("\\\\?\\" + path_), error);
  if (error) ReportFailure("could not remove " + path_ + ": " + error.message());
#else
  // Tests take permissions away from what they made, and make paths longer than PATH_MAX.
  const std::string cmd = "chmod -R u+rwx '" + path_ + "' 2>/dev/null; rm -rf '" + path_ + "'";
  // This runs in a destructor, so a folder rm could not remove is reported rather than thrown.
  if (std::system(cmd.c_str()) != 0) ReportFailure("could not remove " + path_);
#endif
}

std::string TempDir::File(const std::string& name) const {
  return path_ + static_cast<char>(std::filesystem::path::preferred_separator) + name;
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
  const std::string path = File(name);
  // trunc makes a second write to the same name replace the earlier bytes.
  std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // flush returns the stream, whose state also reflects a failed open or write, so either ends in
  // the exception.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
  return path;
}

std::string TempDir::Write(const std::string& name, const std::vector<unsigned char>& bytes) const {
  return Write(name, std::string(bytes.begin(), bytes.end()));
}

}  // namespace testing_support
