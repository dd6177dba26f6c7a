// The narrow charset on Windows, the ANSI code page: texts as the build machine's iconv writes
// them in code page 936 (the Chinese run) and 1252 (the other), decoded, lower-cased and
// converted back; bytes that are no character are kept as they are.
#include <gtest/gtest.h>

#include <string>

#include "CharsetSamples.h"
#include "platform/SysUtils.h"

// After the layer's headers, as in the backend (platform/win32/FileStream.cpp).
#undef WINAPI
#include <windows.h>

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

TEST_F(CharsetWin32, IsTheAnsiCodePage) {
  EXPECT_EQ(NarrowCharset(), "CP" + std::to_string(sample_->code_page));
  EXPECT_FALSE(NarrowCharsetIsUtf8());
}

TEST_F(CharsetWin32, Utf8TextBecomesTheCodePagesBytes) {
  EXPECT_EQ(Utf8ToAnsi(sample_->utf8), Bytes(sample_->bytes));
  // Thai is in neither code page.
  EXPECT_EQ(Utf8ToAnsi(u8"a\u0E01b"), "a?b");
}

TEST_F(CharsetWin32, DecodesEachCharacterOfTheText) {
  const AnsiString text = Bytes(sample_->bytes);
  std::u32string decoded;
  for (std::size_t at = 0; at < text.size();) {
    char32_t code = 0;
    std::size_t size = 0;
    ASSERT_TRUE(DecodeCharacter(text, at, code, size)) << "at byte " << at;
    decoded += code;
    at += size;
  }
  EXPECT_EQ(decoded, CodePoints(sample_->utf8));
}

TEST_F(CharsetWin32, LowerCasesTheTextAndKeepsStrayBytes) {
  EXPECT_EQ(AnsiLowerCase(Bytes(sample_->bytes)), Bytes(sample_->lower_bytes));
  if (sample_->code_page == 936) {
    // A lead byte with nothing after it is no character.
    char32_t code = 0;
    std::size_t size = 0;
    EXPECT_FALSE(DecodeCharacter("A\xD6", 1, code, size));
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(AnsiLowerCase("A\xD6"), "a\xD6");
  }
}

}  // namespace
