// The string job, driven as the user drives it: text in the string box, a press of 计算, one
// result line "DIGEST   text" with the text exactly as typed, in the locale's charset.
#include <gtest/gtest.h>
#include <iconv.h>
#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Thread.h"
#include "platform/qt/QtCharset.h"
#include "tests/support/JobFixture.h"
#include "tests/support/QtText.h"
#include "tests/support/TestSupport.h"
#include "ui/frmMD5Cmp.h"
#include "ui/frmMain.h"

namespace {

using testing_support::OpenSslMd5;
using testing_support::ResultLines;
using testing_support::S;
using testing_support::WaitForAllJobs;

// Types utf8 into the string box as the user would: Qt's text, which the layer converts.
void TypeIntoStringBox(const std::string& utf8) {
  static_cast<QLineEdit*>(FormMain->edtMD5String->Widget())
      ->setText(QString::fromUtf8(utf8.c_str()));
}

void PressCompute() { FormMain->btnMD5StrCompute->Click(); }

// The bytes of utf8 in charset, by the C library's converter.
std::string Encode(const std::string& utf8, const char* charset) {
  iconv_t cd = iconv_open(charset, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv cannot convert to " << charset;
    return {};
  }
  std::string out(utf8.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t in_left = utf8.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  if (iconv(cd, &in, &in_left, &dst, &dst_left) == static_cast<size_t>(-1)) {
    ADD_FAILURE() << "iconv failed on " << utf8 << " to " << charset;
  }
  iconv_close(cd);
  out.resize(out.size() - dst_left);
  return out;
}

// Whether the C library's converter can give utf8 in charset at all.
bool Encodable(const std::string& utf8, const char* charset) {
  iconv_t cd = iconv_open(charset, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string out(utf8.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t in_left = utf8.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  bool ok = iconv(cd, &in, &in_left, &dst, &dst_left) != static_cast<size_t>(-1);
  iconv_close(cd);
  return ok;
}

// The locale is set by each test: the process's own may be "C", which holds no Chinese.
class MD5StrJob : public testing_support::JobFixture {
 protected:
  void TearDown() override { EXPECT_EQ(Screen->Cursor(), crDefault) << "busy cursor left"; }
};

TEST_F(MD5StrJob, EmptyBoxGivesTheDigestOfNothingAndThreeSpaces) {
  FormMain->edtMD5String->SetText("");
  PressCompute();
  ASSERT_TRUE(WaitForAllJobs());
  ASSERT_EQ(ResultLines(), std::vector<std::string>{"D41D8CD98F00B204E9800998ECF8427E   "});
  EXPECT_EQ(ResultLines()[0], OpenSslMd5("") + "   ");
  EXPECT_TRUE(boxes_.Shown().empty());
}

struct TextCase {
  const char* name;
  std::string text;  // UTF-8
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class MD5StrJobText : public MD5StrJob, public ::testing::WithParamInterface<TextCase> {};

TEST_P(MD5StrJobText, LineIsDigestOfTheUntrimmedTextThenThreeSpacesThenTheText) {
  const std::string& text = GetParam().text;
  TypeIntoStringBox(text);
  ASSERT_EQ(FormMain->edtMD5String->Text(), text) << "the box did not take the text as typed";
  PressCompute();
  ASSERT_TRUE(WaitForAllJobs());
  EXPECT_EQ(ResultLines(), std::vector<std::string>{OpenSslMd5(text) + "   " + text});
  EXPECT_TRUE(boxes_.Shown().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MD5StrJobText,
    ::testing::Values(TextCase{"Word", "abc"}, TextCase{"LeadingSpaces", "   abc"},
                      TextCase{"TrailingSpaces", "abc   "}, TextCase{"BothSides", "  a b  "},
                      TextCase{"OnlySpaces", "     "}, TextCase{"InnerRuns", "a  b   c    d"},
                      TextCase{"Punctuation", "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"},
                      TextCase{"SixtyFourBytes", std::string(64, 'q')},
                      TextCase{"Long", std::string(5000, 'z') + " end"},
                      TextCase{"ChineseWithSpaces", " 中文 "}),
    [](const ::testing::TestParamInfo<TextCase>& param_info) {
      return std::string(param_info.param.name);
    });

TEST_F(MD5StrJob, TwoPressesWithTheSameTextGiveTwoIdenticalLines) {
  TypeIntoStringBox(" same text ");
  PressCompute();
  PressCompute();
  ASSERT_TRUE(WaitForAllJobs());
  const std::string line = OpenSslMd5(" same text ") + "   " + " same text ";
  EXPECT_EQ(ResultLines(), (std::vector<std::string>{line, line}));
}

TEST_F(MD5StrJob, TextIsTakenWhenComputeIsPressed) {
  TypeIntoStringBox("first");
  PressCompute();
  TypeIntoStringBox("second");  // before the job has had a chance to run
  ASSERT_TRUE(WaitForAllJobs());
  EXPECT_EQ(ResultLines(), std::vector<std::string>{OpenSslMd5("first") + "   first"});
}

// ---- Long text: the box holds any length, so nothing is hashed cut

struct LongCase {
  const char* name;
  std::string text;  // UTF-8, 40,000 characters
};
void PrintTo(const LongCase& c, std::ostream* os) { *os << c.name; }

class MD5StrJobLong : public MD5StrJob, public ::testing::WithParamInterface<LongCase> {};

std::string Repeated(const std::string& piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST_P(MD5StrJobLong, PastedTextIsHashedWhole) {
  const std::string& text = GetParam().text;
  const QString pasted = QString::fromStdString(text);
  ASSERT_EQ(pasted.size(), 40000);
  QGuiApplication::clipboard()->setText(pasted);
  auto* box = static_cast<QLineEdit*>(FormMain->edtMD5String->Widget());
  box->clear();
  box->paste();
  ASSERT_EQ(box->text().size(), pasted.size()) << "the box cut the pasted text";
  PressCompute();
  ASSERT_TRUE(WaitForAllJobs());
  EXPECT_EQ(ResultLines(), std::vector<std::string>{OpenSslMd5(text) + "   " + text});
}

INSTANTIATE_TEST_SUITE_P(
    Pasted, MD5StrJobLong,
    ::testing::Values(LongCase{"Ascii", Repeated("0123456789abcdef", 2499) + "and it ends here"},
                      LongCase{"Chinese", Repeated("中文字符串", 7999) + "完了结束。"}),
    [](const ::testing::TestParamInfo<LongCase>& param_info) {
      return std::string(param_info.param.name);
    });

// ---- Line breaks: one press, one line

struct BreakCase {
  const char* name;
  std::string text;   // UTF-8, as pasted
  const char* shown;  // the text as its line shows it; null: as md5sum writes it as a name
  bool escaped;       // the line starts with md5sum's backslash
};
void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }

class MD5StrJobBreak : public MD5StrJob, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(MD5StrJobBreak, TextGivesOneLineWithItsLineBreaksEscaped) {
  const BreakCase& c = GetParam();
  std::string expected =
      std::string(c.escaped ? "\\" : "") + OpenSslMd5(c.text) + "   " + (c.shown ? c.shown : "");
  if (!c.shown) {
    // md5sum's line for a file of that name holding those bytes is the very line expected.
    testing_support::TempDir dir;
    dir.Write(c.text, c.text);
    expected = testing_support::Md5sumLine(dir.Path(), c.text);
    ASSERT_FALSE(expected.empty()) << "md5sum gave no line";
  }
  TypeIntoStringBox(c.text);
  ASSERT_EQ(FormMain->edtMD5String->Text(), c.text) << "the box did not keep the text";
  PressCompute();
  ASSERT_TRUE(WaitForAllJobs());
  EXPECT_EQ(ResultLines(), std::vector<std::string>{expected});
  EXPECT_EQ(FormMain->edtMD5String->Text(), c.text) << "the box must keep the text as it is";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MD5StrJobBreak,
    ::testing::Values(
        BreakCase{"LineFeed", "first\nsecond", nullptr, true},
        BreakCase{"CarriageReturn", "first\rsecond", nullptr, true},
        BreakCase{"CrLfAtTheEnd", "pasted line\r\n", nullptr, true},
        BreakCase{"BackslashesAndALineFeed", "C:\\dir\\\nname\\", nullptr, true},
        BreakCase{"LineSeparator", "a\u2028b", "a\\u2028b", true},
        BreakCase{"ParagraphSeparator", "a\u2029b", "a\\u2029b", true},
        BreakCase{"FrameMarks", "a\uFDD0b\uFDD1c", "a\\ufdd0b\\ufdd1c", true},
        BreakCase{"SeparatorAndABackslash", "x\\y\u2029", "x\\\\y\\u2029", true},
        // Bidirectional controls would reorder the line: escaped as breaks are.
        BreakCase{"RightToLeftOverride", "invoice\u202Efdp.exe", "invoice\\u202efdp.exe", true},
        BreakCase{"EmbeddingsAndOverrides", "a\u202Ab\u202Bc\u202Cd\u202De",
                  "a\\u202ab\\u202bc\\u202cd\\u202de", true},
        BreakCase{"IsolatesAndMarks", "a\u2066b\u2067c\u2068d\u2069e\u200Ef\u200Fg\u061Ch",
                  "a\\u2066b\\u2067c\\u2068d\\u2069e\\u200ef\\u200fg\\u061ch", true},
        BreakCase{"OverrideAndABackslash", "C:\\dir\\\u202Etxt.exe", "C:\\\\dir\\\\\\u202etxt.exe",
                  true},
        // Their neighbours reorder nothing: shown as typed, but for the zero-width joiner,
        // which is invisible.
        BreakCase{"NeighboursOfTheControlsAsTyped", "a\u202Fb\u2065c\u200Dd\u061Be",
                  "a\u202Fb\u2065c\\u200dd\u061Be", true},
        BreakCase{"NeighboursOfTheControlsWithoutTheJoiner", "a\u202Fb\u2065cd\u061Be",
                  "a\u202Fb\u2065cd\u061Be", false},
        // No line break: shown as typed, so it never reads like the rows above.
        BreakCase{"BackslashNAsTyped", "a\\nb", "a\\nb", false},
        BreakCase{"BackslashesAsTyped", "C:\\dir\\", "C:\\dir\\", false},
        // Other controls would all draw alike, and a tab like spaces: each as its byte.
        BreakCase{"OtherControlsEscaped", "a\vb\fc\x1e", "a\\x0bb\\x0cc\\x1e", true},
        BreakCase{"TabsAndSpacesUntrimmed", "\t x \t", "\\x09 x \\x09", true}),
    [](const ::testing::TestParamInfo<BreakCase>& param_info) {
      return std::string(param_info.param.name);
    });

// ---- The locale's charset

struct CharsetCase {
  const char* name;
  const char* locale;
  const char* charset;  // iconv's name for the locale's charset
  std::string text;     // UTF-8, as typed
};
void PrintTo(const CharsetCase& c, std::ostream* os) { *os << c.name; }

// Makes locale available when it is missing and we may (root), as the install script does.
bool EnsureLocale(const CharsetCase& c) {
  {
    testing_support::ScopedLocale probe(c.locale);
    if (probe.Ok()) return true;
  }
  const std::string charset = c.charset;
  if ((charset != "GB18030" && charset != "GBK") || geteuid() != 0) return false;
  // localedef warns about GB18030 and exits 1 even when it built the locale.
  const std::string make = "localedef -i zh_CN -f " + charset + " " + c.locale + " >/dev/null 2>&1";
  if (std::system(make.c_str()) == -1) return false;
  testing_support::ScopedLocale probe(c.locale);
  return probe.Ok();
}

class MD5StrJobCharset : public MD5StrJob, public ::testing::WithParamInterface<CharsetCase> {};

TEST_P(MD5StrJobCharset, DigestIsOfTheTextsBytesInTheLocalesCharset) {
  const CharsetCase& c = GetParam();
  if (!EnsureLocale(c)) QM_MISSING_LOCALE(c.locale);
  std::string bytes = Encode(c.text, c.charset);
  ASSERT_FALSE(bytes.empty());
  if (std::string(c.charset) != "UTF-8") {
    ASSERT_NE(bytes, c.text) << "the case does not tell the charsets apart";
  }
  {
    testing_support::ScopedLocale locale(c.locale);
    ASSERT_TRUE(locale.Ok());
    TypeIntoStringBox(c.text);
    EXPECT_EQ(FormMain->edtMD5String->Text(), bytes) << "the box's bytes are not the locale's";
    PressCompute();
    ASSERT_TRUE(WaitForAllJobs());
    EXPECT_EQ(ResultLines(), std::vector<std::string>{OpenSslMd5(bytes) + "   " + bytes});
  }
  EXPECT_TRUE(boxes_.Shown().empty());
}

// A bidirectional control shows escaped whatever the charset; the escape itself is ASCII. Run
// in the charsets that hold U+202E: GBK does not, and such a text is refused, as the refusal
// tests show.
class MD5StrJobCharsetBidi : public MD5StrJobCharset {};

TEST_P(MD5StrJobCharsetBidi, BidiControlIsShownEscapedInTheLocalesCharset) {
  const CharsetCase& c = GetParam();
  if (!EnsureLocale(c)) QM_MISSING_LOCALE(c.locale);
  const std::string text = c.text + "\u202Efdp.exe";
  const std::string bytes = Encode(text, c.charset);
  const std::string shown = Encode(c.text + "\\u202efdp.exe", c.charset);
  {
    testing_support::ScopedLocale locale(c.locale);
    ASSERT_TRUE(locale.Ok());
    TypeIntoStringBox(text);
    ASSERT_EQ(FormMain->edtMD5String->Text(), bytes);
    PressCompute();
    ASSERT_TRUE(WaitForAllJobs());
    EXPECT_EQ(ResultLines(), std::vector<std::string>{"\\" + OpenSslMd5(bytes) + "   " + shown});
  }
  EXPECT_TRUE(boxes_.Shown().empty());
}

const std::string kMixed = "MD5 校验：Quillmere 的中文字符串 123，€ 𠀀 ！ end ";

// GBK and GB18030 give different bytes for some characters, € among them (0x80 and A2 E3).
const std::string kGbkMixed = "MD5 校验：Quillmere 的中文字符串 123，€ 100 元 ！ end ";

const CharsetCase kCharsetCases[] = {
    {"Utf8Chinese", "C.UTF-8", "UTF-8", "中文"},
    {"Utf8Mixed", "C.UTF-8", "UTF-8", kMixed},
    // ASCII holds no Chinese: the plain C locale hashes UTF-8.
    {"PlainCChinese", "C", "UTF-8", "中文"},
    {"PlainCMixed", "C", "UTF-8", kMixed},
    {"Gb18030Chinese", "zh_CN.GB18030", "GB18030", "中文"},
    {"Gb18030Mixed", "zh_CN.GB18030", "GB18030", kMixed},
    {"Gb18030Euro", "zh_CN.GB18030", "GB18030", "€"},
    {"GbkChinese", "zh_CN.GBK", "GBK", "中文"},
    {"GbkMixed", "zh_CN.GBK", "GBK", kGbkMixed},
    {"GbkEuro", "zh_CN.GBK", "GBK", "€"},
};

std::vector<CharsetCase> CharsetCasesBut(const char* charset) {
  std::vector<CharsetCase> cases;
  for (const CharsetCase& c : kCharsetCases) {
    if (std::string(c.charset) != charset) cases.push_back(c);
  }
  return cases;
}

std::string CharsetCaseName(const ::testing::TestParamInfo<CharsetCase>& param_info) {
  return param_info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Locales, MD5StrJobCharset, ::testing::ValuesIn(kCharsetCases),
                         CharsetCaseName);
INSTANTIATE_TEST_SUITE_P(Locales, MD5StrJobCharsetBidi, ::testing::ValuesIn(CharsetCasesBut("GBK")),
                         CharsetCaseName);

// Text the charset cannot hold is refused, never hashed with '?' for what it lacks.
class MD5StrJobNotInCharset : public MD5StrJob,
                              public ::testing::WithParamInterface<CharsetCase> {};

TEST_P(MD5StrJobNotInCharset, IsRefusedWithTheExceptionBoxAndNoLine) {
  const CharsetCase& c = GetParam();
  if (!EnsureLocale(c)) QM_MISSING_LOCALE(c.locale);
  ASSERT_FALSE(Encodable(c.text, c.charset)) << "iconv can give this text in " << c.charset;
  const std::string title = Application->Title();
  Application->SetTitle("Quillmere!");
  {
    testing_support::ScopedLocale locale(c.locale);
    ASSERT_TRUE(locale.Ok());
    TypeIntoStringBox(c.text);
    PressCompute();
    EXPECT_EQ(TThread::LiveCount(), 0) << "a job started";
    ASSERT_TRUE(WaitForAllJobs());
  }
  Application->SetTitle(title);
  EXPECT_TRUE(ResultLines().empty());
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  const MessageBoxRequest& box = boxes_.Shown()[0];
  EXPECT_EQ(box.caption, "Quillmere!");
  EXPECT_EQ(box.flags, static_cast<UINT>(MB_ICONSTOP | MB_OK));
  EXPECT_NE(box.text.find(c.charset), std::string::npos) << box.text;
  EXPECT_EQ(S(static_cast<QLineEdit*>(FormMain->edtMD5String->Widget())->text()), c.text)
      << "the box must keep the text";
}

INSTANTIATE_TEST_SUITE_P(
    Locales, MD5StrJobNotInCharset,
    ::testing::Values(CharsetCase{"GbkSupplementaryHan", "zh_CN.GBK", "GBK", "𠀀"},
                      CharsetCase{"GbkEmojiAmongChinese", "zh_CN.GBK", "GBK", "中文 😀 end"},
                      CharsetCase{"GbkHangul", "zh_CN.GBK", "GBK", "MD5 한국어"}),
    [](const ::testing::TestParamInfo<CharsetCase>& param_info) {
      return std::string(param_info.param.name);
    });

// Half a character, which a paste can bring: UTF-8 would hash another character for it.
TEST_F(MD5StrJob, LoneSurrogateIsRefused) {
  QString text = QStringLiteral("ab");
  text.insert(1, QChar(0xD83D));
  static_cast<QLineEdit*>(FormMain->edtMD5String->Widget())->setText(text);
  PressCompute();
  ASSERT_TRUE(WaitForAllJobs());
  EXPECT_TRUE(ResultLines().empty());
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].flags, static_cast<UINT>(MB_ICONSTOP | MB_OK));
}

// Started under LANG=C, as from a bare terminal or a service: the narrow charset is UTF-8, so
// Chinese is hashed as its UTF-8 bytes and the program's Chinese texts read as they are.
TEST(MD5StrInThePlainCLocale, DISABLED_StartedWithLangC) {
  testing_support::MessageBoxRecorder boxes;
  testing_support::ProgramWindows windows;
  TypeIntoStringBox("中文");
  PressCompute();
  ASSERT_TRUE(WaitForAllJobs());
  EXPECT_EQ(ResultLines(),
            std::vector<std::string>{OpenSslMd5(Encode("中文", "UTF-8")) + "   中文"});
  EXPECT_EQ(S(platform::ToQString(FormMain->btnMD5StrCompute->Caption())), "计算");
  FormMD5Cmp->Show();
  FormMD5Cmp->btnMD5Cmp->Click();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(S(platform::ToQString(boxes.Shown()[0].text)), "两个MD5值相同");
  EXPECT_EQ(S(platform::ToQString(boxes.Shown()[0].caption)), "比较结果");
}

TEST(MD5StrInThePlainCLocale, ChineseIsHashedAsUtf8AndTextsReadAsChinese) {
  testing_support::ChildRun run = testing_support::RunTestInFreshProcess(
      "MD5StrInThePlainCLocale.DISABLED_StartedWithLangC", -1, {{"LC_ALL", "C"}, {"LANG", "C"}});
  EXPECT_TRUE(run.passed && run.exit_code == 0) << run.output;
}

}  // namespace
