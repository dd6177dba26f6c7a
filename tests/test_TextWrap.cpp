// A box's text broken to fit a width: at a path's separators where it has them, between
// characters where a run has none; taking the added breaks out gives the text back. Widths here
// are one unit a character, so each row's lines can be read off.
#include <gtest/gtest.h>

#include <string>

#include "platform/TextWrap.h"

namespace {

struct WrapCase {
  const char* row;
  std::u32string text;
  int width;
  std::u32string wrapped;
};
void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.row; }

class TextWrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(TextWrap, BreaksWhereALineWouldBeTooWide) {
  const WrapCase& c = GetParam();
  const auto width = [](const std::u32string& run) { return static_cast<int>(run.size()); };
  const std::u32string wrapped = platform::WrapToWidth(c.text, c.width, width);
  EXPECT_EQ(wrapped, c.wrapped);
  std::u32string joined;
  for (char32_t ch : wrapped) {
    if (ch != U'\n') joined += ch;
  }
  std::u32string original;
  for (char32_t ch : c.text) {
    if (ch != U'\n') original += ch;
  }
  EXPECT_EQ(joined, original);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TextWrap,
    ::testing::Values(
        WrapCase{"FitsAsItIs", U"C:\\a\\b.txt", 40, U"C:\\a\\b.txt"},
        WrapCase{"PathAtItsSeparators", U"C:\\aaaa\\bbbb\\cccc\\d.txt", 12,
                 U"C:\\aaaa\\\nbbbb\\cccc\\\nd.txt"},
        WrapCase{"PosixPath", U"/home/user/folder/file", 11, U"/home/user/\nfolder/file"},
        WrapCase{"RunWithNoBreakIsCut", U"0123456789abcdef", 6, U"012345\n6789ab\ncdef"},
        WrapCase{"OwnBreaksStay", U"ab\ncd", 10, U"ab\ncd"},
        WrapCase{"ChineseBetweenCharacters", U"文件在读取时变短了", 4, U"文件在读\n取时变短\n了"}),
    [](const ::testing::TestParamInfo<WrapCase>& row) { return std::string(row.param.row); });

}  // namespace
