// The result list's popup menu: 比较MD5值 and 复制, chosen from the menu the right button shows.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <string>
#include <vector>

#include "platform/Clipbrd.h"
#include "platform/Forms.h"
#include "tests/support/TestSupport.h"
#include "ui/frmMD5Cmp.h"
#include "ui/frmMain.h"

namespace {

using testing_support::MessageBoxRecorder;
using testing_support::OpenSslMd5;
using testing_support::ProgramWindows;
using testing_support::ResultLines;
using testing_support::ScopedLocale;
using testing_support::WaitForAllJobs;
using testing_support::WaitUntil;

const std::string kAscii = "abc";
const std::string kChinese = "中文 Quillmere";  // 12 characters

// Members are built in the order declared, so the C.UTF-8 locale is in place before the program's
// windows exist and is restored only after they are gone, with the message box recorder alive for
// the whole test.
class PopupMenuTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(locale_.Ok()) << "the C.UTF-8 locale is missing"; }

  static QPlainTextEdit* Memo() { return static_cast<QPlainTextEdit*>(FormMain->mmoMD5->Widget()); }
  static QMenu* Menu() { return FormMain->pm1->Menu(); }

  // Hashes text as the user does: types it and presses 计算.
  static void AddStringLine(const std::string& text) {
    // The count taken before lets each call check that one press of 计算 added exactly one result
    // line.
    std::size_t before = ResultLines().size();
    FormMain->edtMD5String->SetText(text);
    FormMain->btnMD5StrCompute->Click();
    ASSERT_TRUE(WaitForAllJobs());
    ASSERT_EQ(ResultLines().size(), before + 1);
  }

  // The two lines every test starts from, and where each begins in the shown text.
  void AddTwoLines() {
    AddStringLine(kAscii);
    AddStringLine(kChinese);
    // Each line is the digest, three spaces and the hashed text, in the order computed, as Line
    // builds it.
    ASSERT_EQ(ResultLines(), (std::vector<std::string>{Line(kAscii), Line(kChinese)}));
  }
  static std::string Line(const std::string& text) { return OpenSslMd5(text) + "   " + text; }
  static constexpr int kLine0 = 0;
  // The second line starts at 39: 32 hex digits, three spaces, the 3 characters of "abc" and one
  // line break.
  static constexpr int kLine1 = 32 + 3 + 3 + 1;

  // A right click on the list, as the mouse sends it; the menu is shown when this returns.
  static void RightClickList() {
    QWidget* viewport = Memo()->viewport();
    // Both points come from the same global point, so the event's local and global positions
    // agree.
    QPoint at = viewport->mapFromGlobal(ClickedAt());
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, ClickedAt());
    QCoreApplication::sendEvent(viewport, &event);
    // The menu is shown from the event, so the test waits for it to become visible rather than
    // assuming it is visible on return.
    ASSERT_TRUE(WaitUntil([] { return Menu()->isVisible(); }, 5000)) << "no menu shown";
  }
  // A point 12 right and 8 down inside the list's viewport, in screen coordinates;
  // MenuOpensAtThePointer compares the menu's position with it.
  static QPoint ClickedAt() { return Memo()->viewport()->mapToGlobal(QPoint(12, 8)); }

  // Right-clicks the list and chooses item with the keyboard, as a user may.
  static void Choose(TMenuItem* item) {
    RightClickList();
    // Making the item the active action means the Return key that follows triggers that item, as
    // arrow keys and Return would.
    Menu()->setActiveAction(item->Action());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(Menu(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(Menu(), &release);
    // Hides the menu if choosing left it open, so the next RightClickList starts from a hidden
    // menu; the wait's result is not checked.
    if (Menu()->isVisible()) Menu()->hide();
    WaitUntil([] { return !Menu()->isVisible(); }, 2000);
  }

  ScopedLocale locale_{"C.UTF-8"};
  MessageBoxRecorder boxes_;
  ProgramWindows windows_;
};

TEST_F(PopupMenuTest, MenuOpensAtThePointer) {
  AddTwoLines();
  RightClickList();
  EXPECT_EQ(Menu()->pos(), ClickedAt());
  Menu()->hide();
}

TEST_F(PopupMenuTest, CopyIsEnabledOnlyWithASelection) {
  AddTwoLines();
  // Moving the cursor without keeping the anchor drops any selection.
  Memo()->moveCursor(QTextCursor::End);

  RightClickList();
  EXPECT_FALSE(FormMain->mniCopy->Enabled());
  EXPECT_FALSE(FormMain->mniCopy->Action()->isEnabled());
  EXPECT_TRUE(FormMain->mniMD5CMP->Enabled());
  Menu()->hide();

  // Selects the first 5 characters of the first line's digest.
  FormMain->mmoMD5->SetSelection(kLine0, 5);
  RightClickList();
  EXPECT_TRUE(FormMain->mniCopy->Enabled());
  EXPECT_TRUE(FormMain->mniMD5CMP->Enabled());
  Menu()->hide();

  // What the backend runs right before showing, with the selection gone again.
  Memo()->moveCursor(QTextCursor::Start);
  // DoPopup is called directly, with the menu never shown, so only the enabling it does is under
  // test.
  FormMain->pm1->DoPopup();
  EXPECT_FALSE(FormMain->mniCopy->Enabled());
  EXPECT_TRUE(FormMain->mniMD5CMP->Enabled());
}

TEST_F(PopupMenuTest, CopyWithoutSelectionLeavesTheClipboardAlone) {
  AddTwoLines();
  Memo()->moveCursor(QTextCursor::End);
  // A known text on the clipboard shows whether the copy wrote anything.
  QGuiApplication::clipboard()->setText(QStringLiteral("already there"));
  Choose(FormMain->mniCopy);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("already there"));
}

struct CopyCase {
  const char* name;
  int start;
  // length selects length characters from start.
  int length;  // -1: select all
  std::string expected;
};

// gtest prints a case by its name alone.
void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class PopupCopyTest : public PopupMenuTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(PopupCopyTest, PutsExactlyTheSelectionOnTheClipboard) {
  const CopyCase& c = GetParam();
  AddTwoLines();
  if (c.length < 0) {
    FormMain->mmoMD5->SelectAll();
  } else {
    FormMain->mmoMD5->SetSelection(c.start, c.length);
  }
  // Seeding "stale" makes a copy that writes nothing fail the comparison below.
  QGuiApplication::clipboard()->setText(QStringLiteral("stale"));
  Choose(FormMain->mniCopy);

  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), c.expected);
  // The program's own clipboard wrapper must read back the same text as Qt's clipboard.
  EXPECT_EQ(Clipboard()->AsText(), c.expected);
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_TRUE(mime->hasText());
  EXPECT_FALSE(mime->hasHtml()) << "plain text only";
  // A copy shows no message box.
  EXPECT_TRUE(boxes_.Shown().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Selections, PopupCopyTest,
    ::testing::Values(CopyCase{"Digest", 0, 32, OpenSslMd5(kAscii)},
                      CopyCase{"DigestWithTrailingSpace", 0, 33, OpenSslMd5(kAscii) + " "},
                      CopyCase{"ChineseText", 39 + 35, 12, kChinese},
                      CopyCase{"WholeSecondLine", 39, 47, OpenSslMd5(kChinese) + "   " + kChinese},
                      CopyCase{"AcrossLines", 35, 3 + 1 + 32, kAscii + "\n" + OpenSslMd5(kChinese)},
                      CopyCase{"All", 0, -1,
                               OpenSslMd5(kAscii) + "   " + kAscii + "\n" + OpenSslMd5(kChinese) +
                                   "   " + kChinese + "\n"}),
    [](const ::testing::TestParamInfo<CopyCase>& param_info) {
      // Each case's name becomes its test name, so names must be distinct identifiers.
      return std::string(param_info.param.name);
    });

TEST_F(PopupMenuTest, CompareWithoutSelectionOpensTheWindowWithAnEmptyFirstBox) {
  AddTwoLines();
  Memo()->moveCursor(QTextCursor::End);
  // The comparison window starts hidden.
  ASSERT_FALSE(FormMD5Cmp->Visible());
  Choose(FormMain->mniMD5CMP);
  EXPECT_TRUE(FormMD5Cmp->Visible());
  EXPECT_EQ(FormMD5Cmp->edtMD51->Text(), "");
  EXPECT_EQ(FormMD5Cmp->edtMD52->Text(), "");
}

TEST_F(PopupMenuTest, CompareTakesTheSelectionTrimmed) {
  AddTwoLines();
  struct {
    int start, length;
    std::string first_box;
  } const cases[] = {
      {kLine0, 33, OpenSslMd5(kAscii)},
      {kLine0, 35, OpenSslMd5(kAscii)},
      {kLine1 - 1, 1 + 32 + 2, OpenSslMd5(kChinese)},  // the line break before, two spaces after
  };
  // Each case chooses 比较MD5值 again with the window already open from the case before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first_box);
    FormMain->mmoMD5->SetSelection(c.start, c.length);
    Choose(FormMain->mniMD5CMP);
    EXPECT_TRUE(FormMD5Cmp->Visible());
    EXPECT_EQ(FormMD5Cmp->edtMD51->Text(), c.first_box);
  }
}

TEST_F(PopupMenuTest, CompareAgainReplacesOnlyTheFirstBoxAndComesToTheFront) {
  AddTwoLines();
  FormMain->mmoMD5->SetSelection(kLine0, 32);
  Choose(FormMain->mniMD5CMP);
  ASSERT_TRUE(FormMD5Cmp->Visible());
  FormMD5Cmp->edtMD52->SetText("typed in the second box");
  FormMD5Cmp->chkCaseSen->SetChecked(true);

  // Activating the main window first means the comparison window is active at the end only if
  // choosing the item raises it.
  FormMain->Widget()->activateWindow();
  ASSERT_TRUE(WaitUntil([] { return FormMain->Widget()->isActiveWindow(); }, 5000));

  FormMain->mmoMD5->SetSelection(kLine1, 32);
  Choose(FormMain->mniMD5CMP);
  EXPECT_TRUE(FormMD5Cmp->Visible());
  EXPECT_EQ(FormMD5Cmp->edtMD51->Text(), OpenSslMd5(kChinese));
  // The second box and the case-sensitive check keep what was set before the second choice.
  EXPECT_EQ(FormMD5Cmp->edtMD52->Text(), "typed in the second box");
  EXPECT_TRUE(FormMD5Cmp->chkCaseSen->Checked());
  EXPECT_TRUE(WaitUntil([] { return FormMD5Cmp->Widget()->isActiveWindow(); }, 5000))
      << "the comparison window was not brought to the front";
}

}  // namespace
