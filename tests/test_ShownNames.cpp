// No two different names look the same: a byte the locale's charset does not decode, an
// invisible character or a control is shown escaped on the result line, in the name box and in
// the exception box, while the job still opens the file by its exact bytes; a bidirectional
// control in a name never reorders the box's text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QChar>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/Charset.h"
#include "platform/ShownNames.h"
#include "platform/SysUtils.h"
#include "platform/qt/QtCharset.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/JobFixture.h"
#include "tests/support/QtText.h"
#include "tests/support/ReadGate.h"
#include "tests/support/ScopedLocale.h"
#include "tests/support/TestSupport.h"
#include "ui/frmMain.h"

namespace {

using testing_support::DropFilesOnMainWindow;
using testing_support::Md5sumOfFile;
using testing_support::ResultLines;
using testing_support::WaitForAllJobs;
using testing_support::WaitUntil;

QString NameBoxShows() {
  return static_cast<QLineEdit*>(FormMain->edtMD5FileName->Widget())->text();
}

// A name, and how the line, the name box and the box show it. Rows come in groups that would
// look alike if shown as they are.
struct NameCase {
  const char* row;
  std::string name;
  std::string shown;  // the name as shown; escaped rows put md5sum's backslash before the line
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.row; }

std::vector<NameCase> LookAlikes() {
  return {
      // Bytes that are no UTF-8, beside the character Qt would draw for each.
      {"ByteFF", "bad-\xff.txt", "bad-\\xff.txt"},
      {"ByteFE", "bad-\xfe.txt", "bad-\\xfe.txt"},
      {"Byte80", "bad-\x80.txt", "bad-\\x80.txt"},
      {"CutSequence", "bad-\xe4\xb8.txt", "bad-\\xe4\\xb8.txt"},
      {"ReplacementCharacter", "bad-\xef\xbf\xbd.txt", "bad-\xef\xbf\xbd.txt"},
      // With a real backslash, doubled once the name is escaped.
      {"ByteAndBackslash", "a\\b-\xff.txt", "a\\\\b-\\xff.txt"},
      // Invisible characters, beside the plain name.
      {"Plain", "look-ab.txt", "look-ab.txt"},
      {"ZeroWidthSpace", "look-a\u200bb.txt", "look-a\\u200bb.txt"},
      {"ZeroWidthNonJoiner", "look-a\u200cb.txt", "look-a\\u200cb.txt"},
      {"ZeroWidthJoiner", "look-a\u200db.txt", "look-a\\u200db.txt"},
      {"WordJoiner", "look-a\u2060b.txt", "look-a\\u2060b.txt"},
      {"ByteOrderMark", "look-a\ufeffb.txt", "look-a\\ufeffb.txt"},
      {"SoftHyphen", "look-a\u00adb.txt", "look-a\\u00adb.txt"},
      {"MongolianVowelSeparator", "look-a\u180eb.txt", "look-a\\u180eb.txt"},
      {"CombiningGraphemeJoiner", "look-a\u034fb.txt", "look-a\\u034fb.txt"},
      {"HangulChoseongFiller", "look-a\u115fb.txt", "look-a\\u115fb.txt"},
      {"HangulJungseongFiller", "look-a\u1160b.txt", "look-a\\u1160b.txt"},
      {"HangulFiller", "look-a\u3164b.txt", "look-a\\u3164b.txt"},
      {"HalfwidthHangulFiller", "look-a\uffa0b.txt", "look-a\\uffa0b.txt"},
      {"TagSpace", "look-a\U000E0020b.txt", "look-a\\U000e0020b.txt"},
      // Controls, which would all draw the same box.
      {"ControlA", "ctl-\x01.txt", "ctl-\\x01.txt"},
      {"ControlB", "ctl-\x02.txt", "ctl-\\x02.txt"},
      {"Escape", "ctl-\x1b.txt", "ctl-\\x1b.txt"},
      {"Tab", "ctl-\t.txt", "ctl-\\x09.txt"},
      {"Delete", "ctl-\x7f.txt", "ctl-\\x7f.txt"},
      {"C1Control", "ctl-\xc2\x80.txt", "ctl-\\u0080.txt"},
  };
}

class ShownName : public testing_support::JobFixture,
                  public ::testing::WithParamInterface<NameCase> {};

TEST_P(ShownName, LineNameBoxAndBoxShowTheNameEscapedAndTheFileIsOpened) {
  const NameCase& c = GetParam();
  const bool escaped = c.shown != c.name;
  const std::string path = dir_.Write(c.name, std::string("the file named ") + c.row);
  const std::string shown_path = dir_.Path() + "/" + c.shown;

  // While the job runs: the name box shows the name escaped, and gives the exact bytes.
  {
    testing_support::ReadGate gate;
    gate.Hold(path);
    ASSERT_TRUE(DropFilesOnMainWindow({path}));
    ASSERT_TRUE(WaitUntil([&] { return gate.Waiting(path); })) << "the job never read the file";
    EXPECT_EQ(testing_support::S(NameBoxShows()), shown_path);
    EXPECT_EQ(FormMain->edtMD5FileName->Text(), path) << "the job's path is no longer exact";
    gate.Release(path);
  }
  ASSERT_TRUE(WaitForAllJobs());
  ASSERT_TRUE(boxes_.Shown().empty()) << boxes_.Shown()[0].text;

  // The line: md5sum's digest of the file, and the name as shown. What the list shows and what
  // copying it gives are that same text.
  const std::string line = (escaped ? "\\" : "") + Md5sumOfFile(path) + "   " + shown_path;
  EXPECT_EQ(ResultLines(), std::vector<std::string>{line});
  auto* memo = static_cast<QPlainTextEdit*>(FormMain->mmoMD5->Widget());
  EXPECT_EQ(testing_support::S(memo->toPlainText()), line + "\n");
  FormMain->mmoMD5->SelectAll();
  EXPECT_EQ(FormMain->mmoMD5->SelText(), line + "\n");

  // The box for the same name that names no file.
  const std::string missing = dir_.Path() + "/gone/" + c.name;
  ASSERT_TRUE(DropFilesOnMainWindow({missing}));
  ASSERT_TRUE(WaitForAllJobs());
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  const std::string& text = boxes_.Shown()[0].text;
  EXPECT_NE(text.find(dir_.Path() + "/gone/" + c.shown + ": " + std::strerror(ENOENT)),
            std::string::npos)
      << text;
  // Every byte of the box's text is a character: nothing is drawn as U+FFFD that is not one.
  EXPECT_EQ(platform::FromQString(platform::ToQString(text)), text);
}

INSTANTIATE_TEST_SUITE_P(LookAlikes, ShownName, ::testing::ValuesIn(LookAlikes()),
                         [](const ::testing::TestParamInfo<NameCase>& param_info) {
                           return std::string(param_info.param.row);
                         });

// Of the table's names, however alike they look as they are, no two show alike.
TEST(ShownNames, NoTwoNamesOfTheTableShowAlike) {
  testing_support::ScopedLocale locale("C.UTF-8");
  ASSERT_TRUE(locale.Ok());
  std::set<std::string> shown;
  for (const NameCase& c : LookAlikes()) {
    EXPECT_EQ(platform::ShownName(c.name), c.shown) << c.row;
    EXPECT_TRUE(shown.insert(c.shown).second) << c.row << " shows as another row does";
  }
}

// Qt's own Unicode tables are the oracle: every format character (Cf) and every control (Cc)
// that Qt knows is shown escaped, as \u or \x and its code, and what is shown decodes whole.
TEST(ShownNames, EveryFormatCharacterAndControlQtKnowsIsEscaped) {
  testing_support::ScopedLocale locale("C.UTF-8");
  ASSERT_TRUE(locale.Ok());
  int checked = 0;
  for (char32_t code = 1; code <= 0x10FFFF; ++code) {
    if (code >= 0xD800 && code <= 0xDFFF) continue;
    const QChar::Category category = QChar::category(code);
    if (category != QChar::Other_Format && category != QChar::Other_Control) continue;
    ++checked;
    std::string name = "a";
    platform::AppendUtf8(name, code);
    name += "b";
    ASSERT_TRUE(platform::ShowsEscaped(name)) << std::hex << "U+" << static_cast<unsigned>(code);
    const std::string shown = platform::EscapedText(name);
    EXPECT_TRUE(shown.rfind("a\\u", 0) == 0 || shown.rfind("a\\U", 0) == 0 ||
                shown.rfind("a\\x", 0) == 0 || shown == "a\\nb" || shown == "a\\rb")
        << std::hex << "U+" << static_cast<unsigned>(code) << " shows as " << shown;
    for (char ch : shown) EXPECT_TRUE(ch > 0x20 && ch < 0x7F) << shown;
  }
  EXPECT_GT(checked, 150) << "Qt's tables gave too few characters to check";
}

// A dangling link whose name holds a bidirectional control: the box names it escaped, with
// no control left in its text that could reorder the reason after it.
class ShownNameBidi : public testing_support::JobFixture,
                      public ::testing::WithParamInterface<char32_t> {};

TEST_P(ShownNameBidi, ErrorBoxOfANameWithTheControlReadsInOrder) {
  const char32_t control = GetParam();
  std::string name = "report-";
  platform::AppendUtf8(name, control);
  name += "fdp.exe";
  const std::string path = dir_.Path() + "/" + name;
  ASSERT_EQ(::symlink((dir_.Path() + "/nothing-here").c_str(), path.c_str()), 0);
  ASSERT_TRUE(DropFilesOnMainWindow({path}));
  ASSERT_TRUE(WaitForAllJobs());
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  const std::string& text = boxes_.Shown()[0].text;
  char escape[16];
  std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(control));
  EXPECT_NE(text.find(dir_.Path() + "/report-" + escape + "fdp.exe: " + std::strerror(ENOENT)),
            std::string::npos)
      << text;
  const QString shown = platform::ToQString(text);
  for (QChar ch : shown) {
    EXPECT_FALSE(ch.direction() == QChar::DirLRE || ch.direction() == QChar::DirRLE ||
                 ch.direction() == QChar::DirLRO || ch.direction() == QChar::DirRLO ||
                 ch.direction() == QChar::DirPDF || ch.direction() == QChar::DirLRI ||
                 ch.direction() == QChar::DirRLI || ch.direction() == QChar::DirFSI ||
                 ch.direction() == QChar::DirPDI || ch.unicode() == 0x200E ||
                 ch.unicode() == 0x200F || ch.unicode() == 0x061C)
        << "U+" << std::hex << ch.unicode() << " is left in the box's text";
  }
}

INSTANTIATE_TEST_SUITE_P(Controls, ShownNameBidi,
                         ::testing::Values(0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066, 0x2067,
                                           0x2068, 0x2069, 0x200E, 0x200F, 0x061C),
                         [](const ::testing::TestParamInfo<char32_t>& param_info) {
                           char row[16];
                           std::snprintf(row, sizeof row, "U%04X",
                                         static_cast<unsigned>(param_info.param));
                           return std::string(row);
                         });

}  // namespace
