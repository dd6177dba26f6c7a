// The backends' shared UTF-8 and UTF-16 code against the C library's converters, and the
// refusal texts of the Linux backend. The Windows backend reads names through the same code, so
// these cases hold for its names too; its own conversions are tested under Wine.
#include <gtest/gtest.h>
#include <iconv.h>

#include <QString>
#include <optional>
#include <random>
#include <string>

#include "platform/Charset.h"
#include "platform/SysUtils.h"
#include "platform/qt/QtCharset.h"
#include "support/TestSupport.h"

namespace {

// in converted by iconv from one charset to another, or nothing when iconv refuses any of it.
std::optional<std::string> Iconv(const std::string& in, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv cannot convert from " << from << " to " << to;
    return std::nullopt;
  }
  std::string out(in.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  const bool ok = iconv(cd, &src, &src_left, &dst, &dst_left) != static_cast<std::size_t>(-1) &&
                  iconv(cd, nullptr, nullptr, &dst, &dst_left) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  if (!ok) return std::nullopt;
  out.resize(out.size() - dst_left);
  return out;
}

// The bytes of UTF-16 or UTF-32 text in little-endian order, as iconv's UTF-16LE and UTF-32LE.
template <class String>
std::string LittleEndian(const String& units) {
  std::string bytes;
  for (char32_t unit : units) {
    for (std::size_t i = 0; i < sizeof(typename String::value_type); ++i) {
      bytes += static_cast<char>((unit >> (8 * i)) & 0xFF);
    }
  }
  return bytes;
}

// Every Unicode scalar value: the code points that are characters, surrogates left out.
std::u32string AllScalarValues() {
  std::u32string codes;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (!platform::IsSurrogate(c)) codes += c;
  }
  return codes;
}

TEST(Utf8, EveryCharacterIsWrittenAsIconvWritesItAndReadBack) {
  const std::u32string codes = AllScalarValues();
  std::string utf8;
  for (char32_t c : codes) platform::AppendUtf8(utf8, c);
  EXPECT_EQ(std::optional<std::string>(utf8), Iconv(LittleEndian(codes), "UTF-8", "UTF-32LE"));
  for (auto surrogates : {platform::Surrogates::kRefused, platform::Surrogates::kKept}) {
    std::u32string read;
    for (std::size_t at = 0; at < utf8.size();) {
      char32_t code = 0;
      std::size_t size = 0;
      ASSERT_TRUE(platform::DecodeUtf8(utf8, at, code, size, surrogates)) << "at byte " << at;
      read += code;
      at += size;
    }
    EXPECT_EQ(read, codes);
  }
}

// What iconv reads as the first character of bytes: its code and length, or nothing.
std::optional<std::pair<char32_t, std::size_t>> IconvFirstCharacter(iconv_t cd,
                                                                    const std::string& bytes) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  unsigned char out[4] = {};
  char* src = const_cast<char*>(bytes.data());
  std::size_t src_left = bytes.size();
  char* dst = reinterpret_cast<char*>(out);
  std::size_t dst_left = sizeof out;
  iconv(cd, &src, &src_left, &dst, &dst_left);
  if (dst_left != 0) return std::nullopt;  // not one character converted
  const char32_t code = out[0] | (out[1] << 8) | (out[2] << 16) | (char32_t{out[3]} << 24);
  return std::make_pair(code, bytes.size() - src_left);
}

// Stray bytes, overlong forms, surrogates, sequences cut short and past U+10FFFF, as random
// runs of the bytes where UTF-8's rules change: each is read as iconv reads it.
TEST(Utf8, EveryByteRunIsReadAsIconvReadsIt) {
  const unsigned char kBytes[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                  0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE,
                                  0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xF8, 0xFE, 0xFF};
  iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::mt19937 random(1321);
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kBytes - 1);
  std::uniform_int_distribution<std::size_t> length(1, 5);
  for (int run = 0; run < 200000; ++run) {
    std::string bytes;
    for (std::size_t n = length(random); n > 0; --n)
      bytes += static_cast<char>(kBytes[pick(random)]);
    const auto expected = IconvFirstCharacter(cd, bytes);
    char32_t code = 0;
    std::size_t size = 0;
    const bool read = platform::DecodeUtf8(bytes, 0, code, size, platform::Surrogates::kRefused);
    ASSERT_EQ(read, expected.has_value()) << testing::PrintToString(bytes);
    if (read) {
      ASSERT_EQ(code, expected->first) << testing::PrintToString(bytes);
      ASSERT_EQ(size, expected->second) << testing::PrintToString(bytes);
    } else {
      ASSERT_EQ(size, 1u) << testing::PrintToString(bytes);
    }
    // Keeping surrogates changes nothing else.
    char32_t kept_code = 0;
    std::size_t kept_size = 0;
    const bool kept =
        platform::DecodeUtf8(bytes, 0, kept_code, kept_size, platform::Surrogates::kKept);
    if (!read && kept) {
      ASSERT_TRUE(platform::IsSurrogate(kept_code)) << testing::PrintToString(bytes);
      ASSERT_EQ(kept_size, 3u);
    } else {
      ASSERT_EQ(kept, read) << testing::PrintToString(bytes);
      if (read) {
        ASSERT_EQ(kept_code, code);
      }
    }
  }
  iconv_close(cd);
}

// A Windows name can hold an unpaired surrogate: its UTF-8 is the same three-byte form its
// neighbours have, and it is read back only by the reader that keeps surrogates.
TEST(Utf8, SurrogatesAreWrittenAsTheirNeighboursAndReadBackOnlyWhenKept) {
  for (char32_t c = 0xD7FF; c <= 0xE000; ++c) {
    std::string utf8;
    platform::AppendUtf8(utf8, c);
    ASSERT_EQ(utf8.size(), 3u);
    EXPECT_EQ(static_cast<unsigned>(static_cast<unsigned char>(utf8[0])),
              static_cast<unsigned>(0xE0 | (c >> 12)));
    char32_t code = 0;
    std::size_t size = 0;
    ASSERT_TRUE(platform::DecodeUtf8(utf8 + "x", 0, code, size, platform::Surrogates::kKept));
    EXPECT_EQ(code, c);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(platform::DecodeUtf8(utf8, 0, code, size, platform::Surrogates::kRefused),
              !platform::IsSurrogate(c));
  }
}

TEST(Utf16, EveryCharacterIsWrittenAsIconvWritesItAndReadBack) {
  const std::u32string codes = AllScalarValues();
  std::u16string utf16;
  for (char32_t c : codes) platform::AppendUtf16(utf16, c);
  EXPECT_EQ(std::optional<std::string>(LittleEndian(utf16)),
            Iconv(LittleEndian(codes), "UTF-16LE", "UTF-32LE"));
  std::u32string read;
  for (std::size_t at = 0; at < utf16.size();)
    read += platform::NextUtf16(utf16.data(), utf16.size(), at);
  EXPECT_EQ(read, codes);
}

struct UnpairedCase {
  const char* name;
  std::u16string units;
  std::u32string codes;
};
void PrintTo(const UnpairedCase& c, std::ostream* os) { *os << c.name; }

class Utf16Unpaired : public ::testing::TestWithParam<UnpairedCase> {};

// Each unit of a surrogate that is not half of a pair is its own code point, kept as it is.
TEST_P(Utf16Unpaired, IsReadAsItsOwnCodePointAndWrittenBackTheSame) {
  const UnpairedCase& c = GetParam();
  std::u32string read;
  for (std::size_t at = 0; at < c.units.size();) {
    read += platform::NextUtf16(c.units.data(), c.units.size(), at);
  }
  EXPECT_EQ(read, c.codes);
  std::u16string written;
  for (char32_t code : read) platform::AppendUtf16(written, code);
  EXPECT_EQ(written, c.units);
}

INSTANTIATE_TEST_SUITE_P(
    Names, Utf16Unpaired,
    ::testing::Values(UnpairedCase{"HighAlone",
                                   u"a\xD83D"
                                   u"b",
                                   U"a\xD83D"
                                   U"b"},
                      UnpairedCase{"LowAlone", u"a\xDE00", U"a\xDE00"},
                      UnpairedCase{"HighAtTheEnd", u"ab\xD83D", U"ab\xD83D"},
                      UnpairedCase{"LowBeforeHigh", u"\xDE00\xD83D", U"\xDE00\xD83D"},
                      UnpairedCase{"TwoHighsThenALow", u"\xD83D\xD83D\xDE00", U"\xD83D\U0001F600"}),
    [](const ::testing::TestParamInfo<UnpairedCase>& p) { return std::string(p.param.name); });

// The refusal the string box shows, in the locale's charset: iconv's GBK bytes of the text.
TEST(QtCharsetRefusal, NamesTheCharacterAndTheCharsetInTheLocalesBytes) {
  testing_support::ScopedLocale locale("zh_CN.GBK");
  if (!locale.Ok()) QM_MISSING_LOCALE("zh_CN.GBK");
  try {
    const AnsiString bytes = platform::FromQStringExact(QStringLiteral("中文 😀 end"));
    ADD_FAILURE() << "GBK was given an emoji: " << testing::PrintToString(bytes);
  } catch (const EConvertError& e) {
    EXPECT_EQ(std::optional<std::string>(e.Message()),
              Iconv("文本中的字符 U+1F600 无法用字符集 GBK 表示。", "GBK", "UTF-8"));
  }
}

TEST(QtCharsetRefusal, HalfACharacterIsNamedWhateverTheCharset) {
  testing_support::ScopedLocale locale("C.UTF-8");
  ASSERT_TRUE(locale.Ok());
  QString text = QStringLiteral("ab");
  text.insert(1, QChar(0xD83D));
  try {
    const AnsiString bytes = platform::FromQStringExact(text);
    ADD_FAILURE() << "half a character became " << testing::PrintToString(bytes);
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "文本中的 U+D83D 是半个字符，任何字符集都无法表示。");
  }
}

}  // namespace
