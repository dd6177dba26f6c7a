// A window that opens has the keyboard focus on the first control of its tab order, and gets
// it back when the user returns to it: the keys are real key presses (SendInput), which the
// system hands to the focused control of the window in front.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/Clipbrd.h"
#include "tests/windows/Win32TestSupport.h"
#include "ui/frmMD5Cmp.h"
#include "ui/frmMain.h"

// After the layer's headers: platform/win32/Win32Headers.h says why.
#include "platform/win32/Win32Headers.h"

namespace {

using testing_support::MakeProgramWindows;
using testing_support::WaitUntil;

// The keys pressed together, in order, and let go in the reverse order.
void Press(std::initializer_list<WORD> keys) {
  std::vector<INPUT> input;
  for (WORD key : keys) {
    INPUT down{};
    down.type = INPUT_KEYBOARD;
    down.ki.wVk = key;
    input.push_back(down);
  }
  for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
    INPUT up{};
    up.type = INPUT_KEYBOARD;
    up.ki.wVk = *key;
    up.ki.dwFlags = KEYEVENTF_KEYUP;
    input.push_back(up);
  }
  SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
  WaitUntil([] { return false; }, 100);  // the keys reach the windows through the queue
}

void Type(const std::string& letters) {
  for (char c : letters) Press({static_cast<WORD>(c - 'a' + 'A')});
}

void HideBoth() {
  FormMD5Cmp->Close();
  FormMain->Hide();
  WaitUntil([] { return false; }, 50);
}

class FocusWin32 : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeProgramWindows();
    HideBoth();
  }
  void TearDown() override { HideBoth(); }
};

TEST_F(FocusWin32, MainWindowOpensWithTheResultListFocused) {
  TMemo* list = FormMain->mmoMD5;
  list->Lines()->Clear();
  list->Lines()->Add("first line");
  list->Lines()->Add("second line");
  FormMain->Show();
  ASSERT_TRUE(WaitUntil([] { return GetForegroundWindow() == FormMain->Widget(); }));
  EXPECT_EQ(GetFocus(), list->Widget());
  // The first key typed is the list's: Ctrl+A selects all of it.
  Press({VK_CONTROL, 'A'});
  EXPECT_TRUE(WaitUntil([list] { return list->SelText() == "first line\nsecond line\n"; }))
      << "selected: \"" << list->SelText() << "\"";
  list->Lines()->Clear();
}

TEST_F(FocusWin32, ComparisonWindowOpensWithTheFirstBoxFocused) {
  FormMain->Show();
  FormMain->mmoMD5->Lines()->Clear();
  // Opened from the list's menu with nothing selected: typing fills the first box.
  FormMain->mniMD5CMP->Click();
  ASSERT_TRUE(WaitUntil([] { return GetForegroundWindow() == FormMD5Cmp->Widget(); }));
  Type("abc");
  EXPECT_TRUE(WaitUntil([] { return FormMD5Cmp->edtMD51->Text() == "abc"; }))
      << "the first box holds \"" << FormMD5Cmp->edtMD51->Text() << "\"";
  EXPECT_EQ(FormMD5Cmp->edtMD52->Text(), "");

  // Closed from its button and opened again: the first box again, and a digest on the
  // clipboard is pasted into it at once.
  SetFocus(FormMD5Cmp->btnClose->Widget());
  FormMD5Cmp->btnClose->Click();
  ASSERT_FALSE(FormMD5Cmp->Visible());
  const std::string digest = "9E107D9D372BB6826BD81D3542A419D6";
  Clipboard()->SetAsText(digest);
  FormMain->mniMD5CMP->Click();
  ASSERT_TRUE(WaitUntil([] { return GetForegroundWindow() == FormMD5Cmp->Widget(); }));
  Press({VK_CONTROL, 'V'});
  EXPECT_TRUE(WaitUntil([&] { return FormMD5Cmp->edtMD51->Text() == digest; }))
      << "the first box holds \"" << FormMD5Cmp->edtMD51->Text() << "\"";
}

// Left for another window and come back to: the keys go where they went before.
TEST_F(FocusWin32, ComingBackToAWindowGivesTheFocusBackToItsControl) {
  FormMain->Show();
  FormMain->mniMD5CMP->Click();
  ASSERT_TRUE(WaitUntil([] { return GetForegroundWindow() == FormMD5Cmp->Widget(); }));
  SetFocus(FormMD5Cmp->edtMD52->Widget());  // as a click in the second box does

  HWND other =
      CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                      100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  SetForegroundWindow(other);
  ASSERT_TRUE(WaitUntil([other] { return GetForegroundWindow() == other; }));
  SetForegroundWindow(FormMD5Cmp->Widget());
  ASSERT_TRUE(WaitUntil([] { return GetForegroundWindow() == FormMD5Cmp->Widget(); }));
  DestroyWindow(other);
  Type("x");
  EXPECT_TRUE(WaitUntil([] { return FormMD5Cmp->edtMD52->Text() == "x"; }))
      << "the second box holds \"" << FormMD5Cmp->edtMD52->Text() << "\", the first \""
      << FormMD5Cmp->edtMD51->Text() << "\"";
  EXPECT_EQ(FormMD5Cmp->edtMD51->Text(), "");
}

}  // namespace
