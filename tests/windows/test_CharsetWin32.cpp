// The narrow charset on Windows is UTF-8 on every code page; a typed text's bytes are the ANSI
// code page's, as the build machine's iconv writes them in code page 936 (the Chinese run) and
// 1252 (the other). Texts are decoded and lower-cased; bytes that are no character are kept.
#include <gtest/gtest.h>

#include <string>

#include "CharsetSamples.h"
#include "platform/SysUtils.h"

// After the layer's headers: platform/win32/Win32Headers.h says why.
#include "platform/win32/Win32Headers.h"

namespace {

// The sample for the code page this run has, or null.
const CharsetSample* SampleForThisCodePage() {
  for (const CharsetSample& sample : kCharsetSamples) {
    if (sample.code_page == GetACP()) return &sample;
  }
  return nullptr;
}

AnsiString Bytes(const std::vector<unsigned char>& bytes) {
  return AnsiString(bytes.begin(), bytes.end());
}

// The code points of UTF-8 text, as the system decodes it.
std::u32string CodePoints(const std::string& utf8) {
  std::u32string out;
  wchar_t wide[256];
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide, 256);
  for (int i = 0; i < n; ++i) {
    if (IS_HIGH_SURROGATE(wide[i]) && i + 1 < n) {
      out += 0x10000 + ((char32_t{wide[i]} - 0xD800) << 10) + (char32_t{wide[i + 1]} - 0xDC00);
      ++i;
    } else {
      out += wide[i];
    }
  }
  return out;
}

class CharsetWin32 : public ::testing::Test {
 protected:
  void SetUp() override {
    sample_ = SampleForThisCodePage();
    if (!sample_) GTEST_SKIP() << "no sample for code page " << GetACP();
  }
  const CharsetSample* sample_ = nullptr;
};

TEST_F(CharsetWin32, NarrowStringsAreUtf8OnEveryCodePage) {
  EXPECT_EQ(NarrowCharset(), "UTF-8");
  EXPECT_TRUE(NarrowCharsetIsUtf8());
  // Thai is in neither code page, and is kept all the same.
  EXPECT_EQ(Utf8ToAnsi(u8"a\u0E01b"), u8"a\u0E01b");
  EXPECT_EQ(Utf8ToAnsi(sample_->utf8), sample_->utf8);
}

TEST_F(CharsetWin32, TypedTextBytesAreTheCodePagesBytes) {
  EXPECT_EQ(TypedTextBytes(sample_->utf8), Bytes(sample_->bytes));
}

// The first character the code page lacks is named, in Chinese; no '?' and no best fit.
TEST_F(CharsetWin32, TypedTextTheCodePageCannotHoldIsRefused) {
  const std::string page = std::to_string(sample_->code_page);
  struct Row {
    const char* text;
    const char* named;
    unsigned held_by;  // a code page that holds it, or 0
  };
  for (const Row& row :
       {Row{u8"a\u0E01b", "U+0E01", 0}, Row{u8"x\U0001F600", "U+1F600", 0},
        Row{u8"\u0141\u00f3d\u017a", "U+0141", 0}, Row{u8"\uff46ull", "U+FF46", 936}}) {
    if (row.held_by == sample_->code_page) {
      EXPECT_EQ(AnsiString(TypedTextBytes(row.text)).find('?'), AnsiString::npos);
      continue;
    }
    try {
      const AnsiString bytes = TypedTextBytes(row.text);
      ADD_FAILURE() << row.text << " became " << bytes;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), std::string(u8"文本中的字符 ") + row.named +
                                 u8" 无法用本系统的代码页 " + page + u8" 表示。");
    }
  }
  // Half of a character, as a name may hold it.
  try {
    TypedTextBytes("a\xED\xA0\x80");
    ADD_FAILURE() << "an unpaired surrogate was taken";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u8"文本中的 U+D800 是半个字符，任何字符集都无法表示。");
  }
}

TEST_F(CharsetWin32, DecodesEachCharacterOfTheText) {
  const AnsiString text = sample_->utf8;
  std::u32string decoded;
  for (std::size_t at = 0; at < text.size();) {
    char32_t code = 0;
    std::size_t size = 0;
    ASSERT_TRUE(DecodeCharacter(text, at, code, size)) << "at byte " << at;
    decoded += code;
    at += size;
  }
  EXPECT_EQ(decoded, CodePoints(sample_->utf8));
  // A lead byte with nothing after it is no character.
  char32_t code = 0;
  std::size_t size = 0;
  EXPECT_FALSE(DecodeCharacter("A\xE4", 1, code, size));
  EXPECT_EQ(size, 1u);
}

TEST_F(CharsetWin32, LowerCasesTheTextAndKeepsStrayBytes) {
  EXPECT_EQ(TypedTextBytes(AnsiLowerCase(sample_->utf8)), Bytes(sample_->lower_bytes));
  EXPECT_EQ(AnsiLowerCase("A\xE4"), "a\xE4");
  EXPECT_EQ(AnsiLowerCase(u8"\u0141\u00d3D\u0179 \U0001F600"), u8"\u0142\u00f3d\u017a \U0001F600");
}

}  // namespace
