// Every input kept in tests/fuzz/corpus/<target>/, seeds and past crashes alike, replayed
// through the same body its fuzzer runs, so a fixed bug stays fixed without clang.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzDropNames.h"
#include "tests/fuzz/FuzzLayoutForm.h"
#include "tests/fuzz/FuzzMd5.h"

namespace {

namespace fs = std::filesystem;

struct FuzzTarget {
  const char* name;  // the corpus folder, and the fuzzer's name after "fuzz_"
  void (*body)(const std::uint8_t*, std::size_t);
};

void PrintTo(const FuzzTarget& target, std::ostream* os) { *os << target.name; }

class FuzzCorpusTest : public ::testing::TestWithParam<FuzzTarget> {};

std::vector<std::uint8_t> ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_P(FuzzCorpusTest, EveryKeptInputPassesTheFuzzChecks) {
  const FuzzTarget& target = GetParam();
  const fs::path dir = fs::path(QM_FUZZ_CORPUS_DIR) / target.name;
  ASSERT_TRUE(fs::is_directory(dir)) << dir;
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << dir << " holds no inputs";

  for (const fs::path& file : files) {
    const std::vector<std::uint8_t> bytes = ReadBytes(file);
    const std::string name = file.string();
    // A check that fails aborts, naming this file.
    qmfuzz::g_input_name = name.c_str();
    // libFuzzer never passes a null pointer, even for an empty input.
    static const std::uint8_t kNoBytes = 0;
    target.body(bytes.empty() ? &kNoBytes : bytes.data(), bytes.size());
    qmfuzz::g_input_name = nullptr;
  }
  std::cout << "[ replayed ] " << files.size() << " inputs from " << dir.string() << std::endl;
}

// The program's own layouts, kept as seeds, build a whole form: the form half of the layout
// fuzzer reaches every control class.
TEST(FuzzLayoutForm, TheProgramsLayoutsBuild) {
  for (const char* seed : {"seed-frmMain.dfm", "seed-frmMD5Cmp.dfm"}) {
    const std::vector<std::uint8_t> bytes =
        ReadBytes(fs::path(QM_FUZZ_CORPUS_DIR) / "layout" / seed);
    ASSERT_FALSE(bytes.empty()) << seed;
    EXPECT_TRUE(qmfuzz::FuzzLayoutForm(bytes.data(), bytes.size())) << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, FuzzCorpusTest,
                         ::testing::Values(FuzzTarget{"md5", &FuzzMd5},
                                           FuzzTarget{"layout", &qmfuzz::FuzzLayoutAndForm},
                                           FuzzTarget{"drop_names", &FuzzDropNames}),
                         [](const ::testing::TestParamInfo<FuzzTarget>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
