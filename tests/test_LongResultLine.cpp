// A result line far longer than the list lays out in one piece: it reads back whole, one line
// among the others, through every way the program and the user have of reading it: the lines,
// the text, a selection, the popup menu's copy, Ctrl+A and Ctrl+C, a triple click.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "tests/support/TestSupport.h"
#include "ui/frmMain.h"

namespace {

using testing_support::OpenSslMd5;
using testing_support::ProgramWindows;
using testing_support::ResultLines;
using testing_support::ScopedLocale;
using testing_support::WaitForAllJobs;

// Chinese, a combining accent and a character outside the BMP (a surrogate pair in Qt), so that
// where the list holds the line in parts, some of its seams fall beside each of them.
std::string MixedText(std::size_t characters) {
  const std::string unit = "中文 e\xCC\x81 \xF0\x9F\x98\x80 Quillmere 0123456789 ";  // 30 in Qt
  std::string text;
  for (std::size_t i = 0; i < characters / 30; i++) text += unit;
  return text + "end";
}

struct LongLineCase {
  const char* name;
  std::size_t length;  // about this many characters in the line
};
void PrintTo(const LongLineCase& c, std::ostream* os) { *os << c.name; }

class LongResultLine : public ::testing::TestWithParam<LongLineCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(locale_.Ok()) << "the C.UTF-8 locale is missing"; }
  static QPlainTextEdit* Memo() { return static_cast<QPlainTextEdit*>(FormMain->mmoMD5->Widget()); }
  static std::string Line(const std::string& text) { return OpenSslMd5(text) + "   " + text; }
  static void AddStringLine(const std::string& text) {
    FormMain->edtMD5String->SetText(text);
    FormMain->btnMD5StrCompute->Click();
    ASSERT_TRUE(WaitForAllJobs());
  }
  static void Press(int key, Qt::KeyboardModifiers mods) {
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QCoreApplication::sendEvent(Memo(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods);
    QCoreApplication::sendEvent(Memo(), &release);
  }
  static void Mouse(QEvent::Type type, QPoint at) {
    QMouseEvent e(type, at, Memo()->viewport()->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(Memo()->viewport(), &e);
  }
  static void TripleClick(QPoint at) {
    Mouse(QEvent::MouseButtonPress, at);
    Mouse(QEvent::MouseButtonRelease, at);
    Mouse(QEvent::MouseButtonDblClick, at);
    Mouse(QEvent::MouseButtonRelease, at);
    Mouse(QEvent::MouseButtonPress, at);
    Mouse(QEvent::MouseButtonRelease, at);
  }
  static std::string Clipboard() { return QGuiApplication::clipboard()->text().toStdString(); }

  ScopedLocale locale_{"C.UTF-8"};
  ProgramWindows windows_;
};

// The line between two short ones: its digest is of the whole text and every reading of it
// gives it whole, with the line breaks only where lines end.
TEST_P(LongResultLine, ReadsBackWholeEveryWay) {
  const std::string text = MixedText(GetParam().length);
  const std::vector<std::string> lines = {Line("before"), Line(text), Line("after")};
  AddStringLine("before");
  AddStringLine(text);
  AddStringLine("after");

  TStrings* list = FormMain->mmoMD5->Lines();
  ASSERT_EQ(list->Count(), 3);
  EXPECT_TRUE(ResultLines() == lines) << "Lines()->Strings";
  const std::string all = lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n";
  EXPECT_TRUE(list->Text() == all) << "Lines()->Text";

  // The popup menu's copy of a selection set in characters of the shown text.
  const int line1 = static_cast<int>(QString::fromStdString(lines[0]).size()) + 1;
  const int text_at = line1 + 35;
  FormMain->mmoMD5->SetSelection(text_at, static_cast<int>(QString::fromStdString(text).size()));
  EXPECT_TRUE(FormMain->mmoMD5->SelText() == text) << "SetSelection and SelText";
  QGuiApplication::clipboard()->clear();
  FormMain->mniCopy->Click();
  EXPECT_TRUE(Clipboard() == text) << "the popup menu's copy";

  Memo()->setFocus();
  QGuiApplication::clipboard()->clear();
  Press(Qt::Key_A, Qt::ControlModifier);
  Press(Qt::Key_C, Qt::ControlModifier);
  EXPECT_TRUE(Clipboard() == all) << "Ctrl+A, Ctrl+C";

  // A triple click in the middle of the line selects all of it and the break after it, as it
  // does for a short line.
  const int middle = text_at + static_cast<int>(QString::fromStdString(text).size()) / 2;
  FormMain->mmoMD5->SetSelection(middle, 0);
  Memo()->ensureCursorVisible();
  TripleClick(Memo()->cursorRect().center());
  EXPECT_TRUE(FormMain->mmoMD5->SelText() == lines[1] + "\n") << "a triple click's selection";
  QGuiApplication::clipboard()->clear();
  Press(Qt::Key_C, Qt::ControlModifier);
  EXPECT_TRUE(Clipboard() == lines[1] + "\n") << "a triple click's copy";

  // After the long line, the short ones still read as they are.
  FormMain->mmoMD5->SetSelection(
      text_at + static_cast<int>(QString::fromStdString(text).size()) + 1,
      static_cast<int>(QString::fromStdString(lines[2]).size()));
  EXPECT_EQ(FormMain->mmoMD5->SelText(), lines[2]);
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongResultLine,
                         ::testing::Values(LongLineCase{"Short", 200},
                                           LongLineCase{"JustPastOnePiece", 70000},
                                           LongLineCase{"ManyPieces", 1000000}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
