// Names that the ANSI code page cannot hold, each beside the look-alike its best-fit conversion
// spells, for the tests that open or drop them on Windows: a name is the file it names, never
// its decoy.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace testing_support {

struct NameOutsideTheCodePage {
  const char* row;
  const char* name;   // UTF-8
  const char* decoy;  // its best fit in code page 1252 or 936, or ""
};
inline void PrintTo(const NameOutsideTheCodePage& c, std::ostream* os) { *os << c.row; }

inline std::vector<NameOutsideTheCodePage> NamesOutsideTheCodePage() {
  return {
      {"Polish", u8"\u0141\u00f3d\u017a.txt", u8"L\u00f3dz.txt"},
      {"FullWidth", u8"\uff46\uff55\uff4c\uff4c.txt", "full.txt"},
      {"FullWidthBackslash", u8"a\uff3cb.txt", "a\\b.txt"},
      {"FullWidthParentheses", u8"report\uff08final\uff09.txt", "report(final).txt"},
      {"Chinese", u8"\u4e2d\u6587.txt", ""},
      {"Korean", u8"\ud55c\uad6d\uc5b4.txt", ""},
      {"Emoji", u8"\U0001F600.bin", ""},
      {"HalfWidthKatakana", u8"\u30c6\u30b9\u30c8\uff76\uff80\uff76\uff85.txt",
       u8"\u30c6\u30b9\u30c8\u30ab\u30bf\u30ab\u30ca.txt"},
      {"Long",
       u8"\u4e2d\u6587-"
       u8"0123456789012345678901234567890123456789012345678901234567890123456789012345"
       u8"6789012345678901234567890123456789012345678901234567890123456789012345678901"
       u8"23456789012345678901234567890123456789012345678901234567890123456789.txt",
       ""},
  };
}

inline std::string RowOf(const ::testing::TestParamInfo<NameOutsideTheCodePage>& info) {
  return info.param.row;
}

}  // namespace testing_support
