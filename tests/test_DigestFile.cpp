// The engine's file digest on every system, through the window-free progress sink: the digest
// of files of every size and name against OpenSSL's, the progress it reports, no digest when the
// file cannot be opened or read or is cut short while read, and the bar's scale for any size.
// The Linux binary's own cases (the main window's bar, POSIX holders and devices) are in
// test_DigestFilePosix.cpp.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "engine/Xmd5.h"
#include "platform/FileStream.h"
#include "platform/SysUtils.h"
#include "tests/support/DigestFileFixture.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/ReferenceDigest.h"

namespace {

using testing_support::DigestFileTest;
using testing_support::FailingReads;
using testing_support::FsPath;
using testing_support::kSizes;
using testing_support::OpenSslMd5;
using testing_support::PatternBytes;
using testing_support::ScopedReadFunction;
using testing_support::SizeCase;

class DigestFileSizes : public DigestFileTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(DigestFileSizes, DigestAndProgressMatch) {
  const SizeCase& c = GetParam();
  const auto data = PatternBytes(c.size, static_cast<unsigned int>(c.size));
  const std::string path = WriteFile("data.bin", data);

  TMD5Context ctx = DirtyContext();
  char out[33];
  EXPECT_EQ(ctx.DigestFile(path.c_str(), out, progress_), out);

  EXPECT_EQ(std::string(out), OpenSslMd5(data));
  EXPECT_EQ(progress_.starts, 1);
  EXPECT_EQ(progress_.max, c.max);
  EXPECT_EQ(progress_.steps, c.steps);
  EXPECT_EQ(progress_.finishes, 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DigestFileSizes, ::testing::ValuesIn(kSizes));

struct NameCase {
  const char* label;
  const char* name;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

const NameCase kNames[] = {
    NameCase{"Plain", "plain.bin"}, NameCase{"Spaces", "with some spaces.txt"},
#ifndef _WIN32
    // Bytes that are no UTF-8: a POSIX name is any bytes (Windows' narrow names are UTF-8).
    NameCase{"Latin1", "caf\xE9.bin"},
#endif
    NameCase{"Utf8", "\xE6\x96\x87.bin"}, NameCase{"NoExtension", "README"}};

class DigestFileNames : public DigestFileTest, public ::testing::WithParamInterface<NameCase> {};

// Paths are narrow bytes handed to the system as they are.
TEST_P(DigestFileNames, AnyFileNameIsHashed) {
  const auto data = PatternBytes(3000, 11);
  const std::string path = WriteFile(GetParam().name, data);
  TMD5Context ctx;
  char out[33];
  ctx.DigestFile(path.c_str(), out, progress_);
  EXPECT_EQ(std::string(out), OpenSslMd5(data));
}

INSTANTIATE_TEST_SUITE_P(Names, DigestFileNames, ::testing::ValuesIn(kNames),
                         [](const ::testing::TestParamInfo<NameCase>& p) { return p.param.label; });

struct OpenFailureCase {
  const char* label;
  const char* relative;  // inside the test's folder; "" is the folder itself
};

void PrintTo(const OpenFailureCase& c, std::ostream* os) { *os << c.label; }

class DigestFileOpenFailure : public DigestFileTest,
                              public ::testing::WithParamInterface<OpenFailureCase> {};

TEST_P(DigestFileOpenFailure, RaisesBeforeAnyProgress) {
  const std::string path = dir_.Path() + GetParam().relative;
  char out[33];
  std::memset(out, '#', sizeof out);
  TMD5Context ctx;
  EXPECT_THROW(ctx.DigestFile(path.c_str(), out, progress_), EFOpenError);
  EXPECT_EQ(progress_.starts, 0);
  EXPECT_EQ(progress_.steps, 0);
  EXPECT_EQ(progress_.finishes, 0);
  EXPECT_EQ(out[0], '#');
  EXPECT_EQ(out[32], '#');
}

INSTANTIATE_TEST_SUITE_P(Paths, DigestFileOpenFailure,
                         ::testing::Values(OpenFailureCase{"Folder", ""},
                                           OpenFailureCase{"FolderSlash", "/"},
                                           OpenFailureCase{"Missing", "/no such file.bin"},
                                           OpenFailureCase{"MissingFolder", "/absent/file.bin"}),
                         [](const ::testing::TestParamInfo<OpenFailureCase>& p) {
                           return p.param.label;
                         });

class DigestFileReadError : public DigestFileTest, public ::testing::WithParamInterface<int> {};

TEST_P(DigestFileReadError, RaisesAndProducesNoDigest) {
  // Several read-ahead buffers long, so that a failure can come part way through.
  const auto data = PatternBytes(3u << 20, 9);
  const std::string path = WriteFile("failing.bin", data);
  char out[33];
  std::memset(out, '#', sizeof out);
  TMD5Context ctx;
  {
    FailingReads failing(GetParam());
    EXPECT_THROW(ctx.DigestFile(path.c_str(), out, progress_), EReadError);
  }
  EXPECT_EQ(out[0], '#');
  EXPECT_EQ(out[32], '#');
  EXPECT_EQ(progress_.finishes, 0) << "a digest cut short is not complete";

  // The seam is gone again: the same file now hashes.
  ctx.DigestFile(path.c_str(), out, progress_);
  EXPECT_EQ(std::string(out), OpenSslMd5(data));
}

INSTANTIATE_TEST_SUITE_P(SuccessfulReadsFirst, DigestFileReadError, ::testing::Values(0, 1, 2));

// The file changes under the reader: right after the first system read, the seam cuts it to
// g_new_size bytes, or with g_new_size < 0 appends g_appended to it.
std::string g_changing_path;
long long g_new_size = 0;
std::vector<unsigned char> g_appended;
std::atomic<bool> g_changed{false};

TFileStream::ReadResult ChangingRead(TFileStream::SystemHandle file, void* buffer,
                                     unsigned long count) {
  const TFileStream::ReadResult read = TFileStream::SystemRead(file, buffer, count);
  if (!g_changed.exchange(true)) {
    if (g_new_size >= 0) {
      std::error_code error;
      std::filesystem::resize_file(FsPath(g_changing_path), static_cast<std::uintmax_t>(g_new_size),
                                   error);
      EXPECT_FALSE(error) << error.message();
    } else {
      std::ofstream out(FsPath(g_changing_path), std::ios::binary | std::ios::app);
      out.write(reinterpret_cast<const char*>(g_appended.data()),
                static_cast<std::streamsize>(g_appended.size()));
      EXPECT_TRUE(out.flush());
    }
  }
  return read;
}

struct ChangeCase {
  const char* label;
  long long new_size;  // < 0: grown instead
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.label; }

class DigestFileChangedWhileRead : public DigestFileTest,
                                   public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(DigestFileChangedWhileRead, CutShortIsAnErrorGrownIsReadToItsEnd) {
  // Longer than one read-ahead, so the reader is part way when the file changes.
  auto data = PatternBytes(1u << 20, 21);
  g_changing_path = WriteFile("changing.bin", data);
  g_new_size = GetParam().new_size;
  g_appended = PatternBytes(5000, 22);
  g_changed = false;
  char out[33];
  std::memset(out, '#', sizeof out);
  TMD5Context ctx;
  ScopedReadFunction seam(&ChangingRead);
  if (g_new_size >= 0) {
    try {
      ctx.DigestFile(g_changing_path.c_str(), out, progress_);
      ADD_FAILURE() << "a file cut short while read gave the digest " << out;
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(),
                g_changing_path + ": " + Utf8ToAnsi("读取期间文件变短了，摘要不是这个文件的。"));
    }
    EXPECT_EQ(out[0], '#');
  } else {
    ctx.DigestFile(g_changing_path.c_str(), out, progress_);
    data.insert(data.end(), g_appended.begin(), g_appended.end());
    EXPECT_EQ(std::string(out), OpenSslMd5(data)) << "not read to the end, as md5sum would";
  }
  EXPECT_TRUE(g_changed);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, DigestFileChangedWhileRead,
    ::testing::Values(ChangeCase{"CutBelowTheReader", 1000}, ChangeCase{"CutToNothing", 0},
                      ChangeCase{"CutAheadOfTheReader", 600 * 1024}, ChangeCase{"Grown", -1}),
    [](const ::testing::TestParamInfo<ChangeCase>& p) { return p.param.label; });

struct ScaleCase {
  const char* label;
  std::int64_t size;
  int max;
  unsigned int shift;
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
  *os << c.label << " (" << c.size << " bytes)";
}

class ProgressScaleTable : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ProgressScaleTable, FitsAnIntAndFillsTheBar) {
  const ScaleCase& c = GetParam();
  const TProgressScale scale = ProgressScale(c.size);
  EXPECT_EQ(scale.max, c.max);
  EXPECT_EQ(scale.shift, c.shift);

  const std::uint64_t blocks = static_cast<std::uint64_t>(c.size) / 1024;
  const std::uint64_t reads = (static_cast<std::uint64_t>(c.size) + 1023) / 1024;
  ASSERT_LT(scale.shift, 64u);
  EXPECT_GE(scale.max, 0);
  EXPECT_LE(static_cast<std::uint64_t>(scale.max), static_cast<std::uint64_t>(INT_MAX));
  // The steps taken, one per 2^shift reads, reach the maximum and pass it by one at most.
  const std::uint64_t steps = reads >> scale.shift;
  EXPECT_GE(steps, static_cast<std::uint64_t>(scale.max));
  EXPECT_LE(steps, static_cast<std::uint64_t>(scale.max) + 1);
  EXPECT_LE(static_cast<std::uint64_t>(scale.max) << scale.shift, blocks);
  // The smallest shift that fits.
  if (scale.shift > 0) {
    EXPECT_GT(blocks >> (scale.shift - 1), static_cast<std::uint64_t>(INT_MAX));
  }
}

constexpr std::int64_t kTiB = std::int64_t{1} << 40;

INSTANTIATE_TEST_SUITE_P(
    Sizes, ProgressScaleTable,
    ::testing::Values(ScaleCase{"Empty", 0, 0, 0}, ScaleCase{"OneByte", 1, 0, 0},
                      ScaleCase{"OneKiB", 1024, 1, 0},
                      ScaleCase{"JustUnder2TiB", 2 * kTiB - 1, INT_MAX, 0},
                      ScaleCase{"Exactly2TiB", 2 * kTiB, 1 << 30, 1},
                      ScaleCase{"Over2TiB", 2 * kTiB + 1, 1 << 30, 1},
                      ScaleCase{"ThreeTiB", 3 * kTiB, 3 << 29, 1},
                      ScaleCase{"FourTiB", 4 * kTiB, 1 << 30, 2},
                      ScaleCase{"TwoToThe62", std::int64_t{1} << 62, 1 << 30, 22},
                      ScaleCase{"Largest", INT64_MAX, INT_MAX, 22}),
    [](const ::testing::TestParamInfo<ScaleCase>& p) { return p.param.label; });

}  // namespace
