// The file digest tests' fixture, shared by the cases every system runs
// (tests/test_DigestFile.cpp) and the Linux binary's own (tests/test_DigestFilePosix.cpp).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine/Xmd5.h"
#include "tests/support/FileTestSupport.h"

namespace testing_support {

// What a digest reported, for the tests that need no window.
class TRecordedProgress : public TDigestProgress {
 public:
  void Start(int maximum) override {
    ++starts;
    max = maximum;
    steps = 0;
  }
  void Step(int count) override { steps += count; }
  void Finish() override { ++finishes; }

  int starts = 0;
  int max = -1;
  std::int64_t steps = 0;
  int finishes = 0;
};

class DigestFileTest : public ::testing::Test {
 protected:
  std::string WriteFile(const std::string& name, const std::vector<unsigned char>& data) {
    return dir_.Write(name, data);
  }

  // A context that has hashed something else, so that a missing Init would show.
  static TMD5Context DirtyContext() {
    TMD5Context ctx;
    ctx.Init();
    ctx.Update(reinterpret_cast<const unsigned char*>("stale input"), 11);
    return ctx;
  }

  TempDir dir_;
  TRecordedProgress progress_;
};

// A file's size, and the progress its digest reports: the bar's maximum, the steps, and the
// position the bar ends at.
struct SizeCase {
  std::size_t size;
  int max;
  std::int64_t steps;
  int position;
};

inline void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.size << " bytes"; }

inline const SizeCase kSizes[] = {
    SizeCase{0, 0, 0, 0}, SizeCase{1, 0, 1, 0}, SizeCase{1023, 0, 1, 0}, SizeCase{1024, 1, 1, 1},
    SizeCase{1025, 1, 2, 1}, SizeCase{2048, 2, 2, 2}, SizeCase{2500, 2, 3, 2},
    // past the stream's read-ahead buffer, ending in a partial block
    SizeCase{(1u << 20) + 123, 1024, 1025, 1024},
    // past the read-ahead ring
    SizeCase{(3u << 20) + 123, 3072, 3073, 3072}};

}  // namespace testing_support
