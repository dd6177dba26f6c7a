// The string job, driven as the user drives it: text in the string box, a press of 计算, one
// result line "DIGEST   text" with the text exactly as typed, in the locale's charset.
#include <gtest/gtest.h>
#include <iconv.h>
#include <unistd.h>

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
#include "tests/support/TestSupport.h"
#include "ui/frmMain.h"

namespace {

using testing_support::OpenSslMd5;
using testing_support::ResultLines;
using testing_support::WaitForAllJobs;

// Types utf8 into the string box as the user would: Qt's text, which the layer converts.
void TypeIntoStringBox(const std::string& utf8) {
  static_cast<QLineEdit*>(FormMain->edtMD5String->Widget())->setText(QString::fromUtf8(utf8.c_str()));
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

// The locale is set by each test: the process's own may be "C", which holds no Chinese.
class MD5StrJob : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(locale_.Ok()) << "C.UTF-8 is not available";
    ASSERT_EQ(TThread::LiveCount(), 0);
  }
  void TearDown() override { EXPECT_EQ(Screen->Cursor(), crDefault) << "busy cursor left"; }

  testing_support::ScopedLocale locale_{"C.UTF-8"};
  testing_support::MessageBoxRecorder boxes_;
  testing_support::ProgramWindows windows_;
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
                      TextCase{"OnlySpaces", "     "}, TextCase{"TabsAndSpaces", "\t x \t"},
                      TextCase{"InnerRuns", "a  b   c    d"},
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
  if (std::string(c.charset) != "GB18030" || geteuid() != 0) return false;
  // localedef warns about GB18030 and exits 1 even when it built the locale.
  if (std::system("localedef -i zh_CN -f GB18030 zh_CN.GB18030 >/dev/null 2>&1") == -1) return false;
  testing_support::ScopedLocale probe(c.locale);
  return probe.Ok();
}

class MD5StrJobCharset : public MD5StrJob, public ::testing::WithParamInterface<CharsetCase> {};

TEST_P(MD5StrJobCharset, DigestIsOfTheTextsBytesInTheLocalesCharset) {
  const CharsetCase& c = GetParam();
  if (!EnsureLocale(c)) {
    GTEST_SKIP() << "locale " << c.locale << " is not installed and could not be generated "
                 << "(localedef -i zh_CN -f GB18030 zh_CN.GB18030, as root)";
  }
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

const std::string kMixed = "MD5 校验：Quillmere 的中文字符串 123，€ 𠀀 ！ end ";

INSTANTIATE_TEST_SUITE_P(
    Locales, MD5StrJobCharset,
    ::testing::Values(CharsetCase{"Utf8Chinese", "C.UTF-8", "UTF-8", "中文"},
                      CharsetCase{"Utf8Mixed", "C.UTF-8", "UTF-8", kMixed},
                      CharsetCase{"Gb18030Chinese", "zh_CN.GB18030", "GB18030", "中文"},
                      CharsetCase{"Gb18030Mixed", "zh_CN.GB18030", "GB18030", kMixed}),
    [](const ::testing::TestParamInfo<CharsetCase>& param_info) {
      return std::string(param_info.param.name);
    });

}  // namespace
