// Long texts in the real windows on Win32: a result line of any length read back whole by every
// reader of the list (Lines, Text, SelText, 复制, Ctrl+C, the comparison window) while the
// system's box never wraps it; and a string box that holds a long text whole, whatever keys,
// pastes and selections act on it, so that 计算 hashes and 比较 compares exactly that text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Clipbrd.h"
#include "platform/SysUtils.h"
#include "platform/Thread.h"
#include "platform/win32/Win32Text.h"
#include "tests/windows/Win32TestSupport.h"
#include "ui/frmMD5Cmp.h"
#include "ui/frmMain.h"

// After the layer's headers: platform/win32/Win32Headers.h says why.
#include "platform/win32/Win32LongEdit.h"
#include "platform/win32/Win32Windows.h"

namespace {

using testing_support::MakeProgramWindows;
using testing_support::Utf8;
using testing_support::Wide;

// n characters of a repeated unit (UTF-8), cut after a whole unit's character.
std::string Repeated(const std::string& unit, std::size_t characters) {
  std::wstring wide_unit = Wide(unit), out;
  while (out.size() < characters) out += wide_unit;
  out.resize(characters);
  if (!out.empty() && out.back() >= 0xD800 && out.back() <= 0xDBFF) out.back() = L'x';
  return Utf8(out);
}

std::wstring BoxText(HWND w) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(w)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(w, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::size_t Count(const std::wstring& text, const std::wstring& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

// A long text's equality, told by its sizes and first difference rather than by the texts.
::testing::AssertionResult SameText(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  const auto first = static_cast<std::size_t>(
      std::mismatch(got.begin(),
                    got.begin() + static_cast<std::ptrdiff_t>(std::min(got.size(), want.size())),
                    want.begin())
          .first -
      got.begin());
  return ::testing::AssertionFailure()
         << got.size() << " bytes, want " << want.size() << "; they differ from byte " << first
         << ": '" << got.substr(first, 40) << "' for '" << want.substr(first, 40) << "'";
}

struct LineCase {
  const char* name;
  const char* unit;
  std::size_t characters;
};

// The lines: one that fits a row, one the box wraps itself, and long ones in pieces and with
// their middle left out; ASCII, Chinese, and characters of two UTF-16 units and with marks,
// which a piece never cuts.
class LongLineWin32 : public ::testing::TestWithParam<LineCase> {
 protected:
  void SetUp() override {
    MakeProgramWindows();
    list_ = FormMain->mmoMD5;
    list_->Lines()->Clear();
    line_ =
        "0123456789ABCDEF0123456789ABCDEF   " + Repeated(GetParam().unit, GetParam().characters);
    list_->Lines()->Add(line_);
    list_->Lines()->Add(kShort);
  }
  void TearDown() override { list_->Lines()->Clear(); }
  static constexpr const char* kShort = "FEDCBA9876543210FEDCBA9876543210   short";
  TMemo* list_ = nullptr;
  std::string line_;
};

TEST_P(LongLineWin32, EveryReaderOfTheListGetsTheLineWhole) {
  TStrings* lines = list_->Lines();
  ASSERT_EQ(lines->Count(), 2);
  EXPECT_TRUE(SameText(lines->Strings(0), line_));
  EXPECT_EQ(lines->Strings(1), kShort);
  EXPECT_TRUE(SameText(lines->Text(), line_ + "\r\n" + kShort + "\r\n"));

  list_->SelectAll();
  EXPECT_TRUE(SameText(list_->SelText(), line_ + "\n" + kShort + "\n"));
  FormMain->mniCopy->Click();
  EXPECT_TRUE(SameText(Clipboard()->AsText(), line_ + "\n" + kShort + "\n"));
  // Ctrl+C, as the box's own key sends it to itself.
  Clipboard()->SetAsText("nothing");
  SendMessageW(list_->Widget(), WM_CHAR, 0x03, 1);
  EXPECT_TRUE(SameText(Clipboard()->AsText(), line_ + "\r\n" + kShort + "\r\n"));

  // The line alone, and its string without the digest, as a selection the list places.
  const std::wstring wide = Wide(line_);
  const int size = static_cast<int>(wide.size());
  list_->SetSelection(0, size);
  EXPECT_TRUE(SameText(list_->SelText(), line_));
  list_->SetSelection(35, size - 35);
  EXPECT_TRUE(SameText(list_->SelText(), line_.substr(35)));
  list_->SetSelection(0, 32);
  EXPECT_TRUE(SameText(list_->SelText(), line_.substr(0, 32)));
  list_->SetSelection(size - 5, 5 + 1 + 5);
  EXPECT_TRUE(SameText(list_->SelText(), Utf8(wide.substr(wide.size() - 5)) + "\nFEDCB"));

  // The comparison window gets the line whole too.
  list_->SetSelection(0, size);
  FormMain->mniMD5CMP->Click();
  EXPECT_TRUE(SameText(FormMD5Cmp->edtMD51->Text(), line_));
  FormMD5Cmp->Close();
}

// Each row of the box is a piece or a line: the box wrapped nothing itself (a line it wraps
// keeps the system's own rows, up to a thousand characters).
TEST_P(LongLineWin32, TheBoxNeverWrapsALongLine) {
  const std::wstring shown = BoxText(list_->Widget());
  const auto rows = static_cast<std::size_t>(SendMessageW(list_->Widget(), EM_GETLINECOUNT, 0, 0));
  const std::size_t soft = Count(shown, L"\r\r\n"), hard = Count(shown, L"\r\n") - soft;
  if (GetParam().characters + 35 > 1024) {
    EXPECT_EQ(rows, soft + hard + 1) << soft << " soft breaks, " << hard << " lines";
  } else {
    EXPECT_EQ(soft, 0u);
  }
  // What the box holds stays small, whatever the line's length.
  EXPECT_LT(shown.size(), 16384u);
}

INSTANTIATE_TEST_SUITE_P(Lines, LongLineWin32,
                         ::testing::Values(LineCase{"FitsARow", "abc", 40},
                                           LineCase{"WrappedByTheBox", "ab c", 900},
                                           LineCase{"InPieces", "0123456789,", 8000},
                                           LineCase{"PiecesOfChinese", "中文字符串", 8100},
                                           LineCase{"MiddleLeftOut", "0123456789,", 100000},
                                           LineCase{"MiddleLeftOutChinese", "中文字符串", 1000000},
                                           LineCase{"PairsAndMarks", "a😀e\xCC\x81中", 30000}),
                         [](const ::testing::TestParamInfo<LineCase>& p) {
                           return std::string(p.param.name);
                         });

// The string box.
class LongEditWin32 : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeProgramWindows();
    box_ = FormMain->edtMD5String;
    SetFocus(box_->Widget());
  }
  void TearDown() override { box_->SetText(""); }
  // The keys, as a batch in the box's queue, then handled.
  void Keys(const std::vector<std::pair<UINT, WPARAM>>& keys) {
    for (const auto& [message, key] : keys) PostMessageW(box_->Widget(), message, key, 1);
    MSG msg;
    while (PeekMessageW(&msg, box_->Widget(), 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  std::size_t ShownSize() const {
    return platform::win32::DataOf(box_->Widget())->long_edit->ShownSize();
  }
  TEdit* box_ = nullptr;
};

TEST_F(LongEditWin32, SetAndPastedTextIsTheBoxsTextWhole) {
  const std::string text = Repeated("0123456789中文,", 1000000);
  box_->SetText(text);
  EXPECT_TRUE(SameText(box_->Text(), text));
  EXPECT_EQ(static_cast<std::size_t>(GetWindowTextLengthW(box_->Widget())), Wide(text).size());
  EXPECT_LE(ShownSize(), 2 * platform::win32::LongEdit::kWindow);

  // Pasted into an empty box, then once more over a selection of its last five characters.
  box_->SetText("");
  Clipboard()->SetAsText(text);
  SendMessageW(box_->Widget(), WM_CHAR, 0x16, 1);  // Ctrl+V
  EXPECT_TRUE(SameText(box_->Text(), text));
  const std::size_t end = ShownSize();
  SendMessageW(box_->Widget(), EM_SETSEL, end - 5, static_cast<LPARAM>(end));
  Clipboard()->SetAsText("<pasted>");
  SendMessageW(box_->Widget(), WM_PASTE, 0, 0);
  const std::wstring wide = Wide(text);
  EXPECT_TRUE(SameText(box_->Text(), Utf8(wide.substr(0, wide.size() - 5)) + "<pasted>"));
  // Undo gives the text back as it was, and again as it became.
  SendMessageW(box_->Widget(), WM_CHAR, 0x1A, 1);  // Ctrl+Z
  EXPECT_TRUE(SameText(box_->Text(), text));
  SendMessageW(box_->Widget(), WM_UNDO, 0, 0);
  EXPECT_TRUE(SameText(box_->Text(), Utf8(wide.substr(0, wide.size() - 5)) + "<pasted>"));
}

// Keys that arrive together act on the one text in order, wherever they move the caret.
TEST_F(LongEditWin32, KeysInOneBatchActOnTheWholeTextInOrder) {
  const std::string text = Repeated("abcdefghij", 300000);
  box_->SetText(text);
  Keys({{WM_KEYDOWN, VK_HOME}, {WM_CHAR, 'x'}, {WM_KEYDOWN, VK_END}, {WM_CHAR, 'y'}});
  EXPECT_TRUE(SameText(box_->Text(), "x" + text + "y"));
  // Three thousand Left, past the window's edge, then a key typed there.
  std::vector<std::pair<UINT, WPARAM>> left(3000, {WM_KEYDOWN, VK_LEFT});
  left.push_back({WM_CHAR, 'q'});
  Keys(left);
  std::string want = "x" + text + "y";
  want.insert(want.size() - 3000, "q");
  EXPECT_TRUE(SameText(box_->Text(), want));
  // Backspace there, and Delete after it.
  Keys({{WM_CHAR, VK_BACK}, {WM_KEYDOWN, VK_DELETE}});
  want.erase(want.size() - 3001, 2);
  EXPECT_TRUE(SameText(box_->Text(), want));
}

// The box's select-all selects the whole text: a copy gives it all, typing replaces it all.
TEST_F(LongEditWin32, SelectAllActsOnTheWholeText) {
  const std::string text = Repeated("中文0123456789", 200000);
  box_->SetText(text);
  SendMessageW(box_->Widget(), EM_SETSEL, 0, -1);
  SendMessageW(box_->Widget(), WM_CHAR, 0x03, 1);  // Ctrl+C
  EXPECT_TRUE(SameText(Clipboard()->AsText(), text));
  SendMessageW(box_->Widget(), WM_CHAR, 'z', 1);
  EXPECT_TRUE(SameText(box_->Text(), "z"));
  SendMessageW(box_->Widget(), WM_UNDO, 0, 0);
  EXPECT_TRUE(SameText(box_->Text(), text));
  SendMessageW(box_->Widget(), EM_SETSEL, 0, -1);
  SendMessageW(box_->Widget(), WM_CHAR, 0x18, 1);  // Ctrl+X
  EXPECT_TRUE(SameText(box_->Text(), ""));
  EXPECT_TRUE(SameText(Clipboard()->AsText(), text));
}

// 计算 hashes the whole text (the system's MD5 is the oracle); 比较 compares two long texts to
// their last character.
TEST_F(LongEditWin32, ComputeHashesAndCompareComparesTheWholeText) {
  testing_support::MessageBoxRecorder boxes;
  const std::string text = Repeated("0123456789,", 1000000);
  box_->SetText(text);
  const int before = FormMain->mmoMD5->Lines()->Count();
  FormMain->btnMD5StrCompute->Click();
  ASSERT_TRUE(testing_support::WaitUntil([&] {
    return FormMain->mmoMD5->Lines()->Count() == before + 1 && TThread::LiveCount() == 0;
  }));
  std::string line = FormMain->mmoMD5->Lines()->Strings(before);
  for (std::size_t i = 0; i < 32; ++i)
    line[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[i])));
  EXPECT_TRUE(SameText(line, testing_support::OpenSslMd5(text) + "   " + text));

  struct {
    std::string second;
    const char* answer;
  } cases[] = {{text, "两个MD5值相同"}, {text.substr(0, text.size() - 1) + "!", "两个MD5值不相同"}};
  for (const auto& c : cases) {
    FormMD5Cmp->edtMD51->SetText(text);
    FormMD5Cmp->edtMD52->SetText(c.second);
    FormMD5Cmp->btnMD5Cmp->Click();
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(boxes.Shown().back().text, Utf8ToAnsi(c.answer));
  }
  FormMD5Cmp->Close();
  EXPECT_TRUE(boxes.Shown().size() == 2);
}

}  // namespace
