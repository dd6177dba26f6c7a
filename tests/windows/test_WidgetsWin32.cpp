// The real windows on Win32, read back through the system: each control's window class, style,
// place and text against its layout resource, the keyboard's tab order, and a string job from
// the button's click to its result line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CharsetSamples.h"
#include "platform/Clipbrd.h"
#include "platform/FormReader.h"
#include "platform/LayoutResources.h"
#include "platform/Thread.h"
#include "platform/win32/Win32Text.h"
#include "tests/support/Layout.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/NamesOutsideTheCodePage.h"
#include "tests/windows/Win32TestSupport.h"
#include "ui/frmMD5Cmp.h"
#include "ui/frmMain.h"

// After the layer's headers: platform/win32/Win32Headers.h says why.
#include "platform/win32/Win32Headers.h"
// After <windows.h>, which it needs.
#include <commctrl.h>

namespace {

using testing_support::Collect;
using testing_support::Placed;

using testing_support::MakeProgramWindows;
using testing_support::Utf8;
using testing_support::Wide;

TForm* FormOf(const std::string& resource) {
  MakeProgramWindows();
  return resource == "TFORMMAIN" ? static_cast<TForm*>(FormMain) : static_cast<TForm*>(FormMD5Cmp);
}

using testing_support::IntOf;
using testing_support::PropertyOf;
using testing_support::ResultLine;

std::wstring TextOf(HWND w) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(w)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(w, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::string ClassOf(HWND w) {
  char name[64] = {};
  GetClassNameA(w, name, sizeof name);
  std::string s = name;
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

LONG StyleOf(HWND w) { return GetWindowLongA(w, GWL_STYLE); }

TControl* ControlNamed(TForm* form, const std::string& name) {
  return dynamic_cast<TControl*>(form->FindComponent(name));
}

class WindowsOfLayout : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    form_ = FormOf(GetParam());
    root_ = testing_support::LayoutOf(GetParam());
    Collect(root_, controls_);
    ASSERT_FALSE(controls_.empty());
  }
  TForm* form_ = nullptr;
  platform::LayoutObject root_;
  std::vector<Placed> controls_;
};

// Each layout class on its standard window class, with the style that makes it that control.
TEST_P(WindowsOfLayout, EachControlIsItsStandardWindowClass) {
  const std::map<std::string, std::pair<std::string, LONG>> kClasses = {
      {"TButton", {"button", BS_PUSHBUTTON}},     {"TGroupBox", {"button", BS_GROUPBOX}},
      {"TCheckBox", {"button", BS_AUTOCHECKBOX}}, {"TEdit", {"edit", 0}},
      {"TMemo", {"edit", ES_MULTILINE}},          {"TLabel", {"static", SS_LEFT}},
      {"TProgressBar", {"msctls_progress32", 0}}};
  for (const Placed& c : controls_) {
    SCOPED_TRACE(c.object->name);
    TControl* control = ControlNamed(form_, c.object->name);
    ASSERT_NE(control, nullptr);
    HWND w = control->Widget();
    auto expected = kClasses.find(c.object->class_name);
    ASSERT_NE(expected, kClasses.end());
    EXPECT_EQ(ClassOf(w), expected->second.first);
    LONG style = StyleOf(w);
    if (expected->second.first == "button") {
      EXPECT_EQ(style & BS_TYPEMASK, expected->second.second);
    } else if (c.object->class_name == "TMemo") {
      EXPECT_TRUE(style & ES_MULTILINE);
    } else if (c.object->class_name == "TEdit") {
      EXPECT_FALSE(style & ES_MULTILINE);
      EXPECT_TRUE(style & ES_AUTOHSCROLL);
    }
    EXPECT_TRUE(style & WS_CHILD);
    EXPECT_EQ(GetParent(w), ControlNamed(form_, c.parent->name)
                                ? ControlNamed(form_, c.parent->name)->Widget()
                                : form_->Widget());
  }
}

// What each control's properties ask of the window: read-only boxes, the memo's scroll bar and
// its selection that stays when it loses the focus.
TEST_P(WindowsOfLayout, StylesFollowTheLayoutProperties) {
  for (const Placed& c : controls_) {
    SCOPED_TRACE(c.object->name);
    HWND w = ControlNamed(form_, c.object->name)->Widget();
    LONG style = StyleOf(w);
    if (c.object->class_name == "TEdit" || c.object->class_name == "TMemo") {
      const platform::LayoutProperty* read_only = PropertyOf(*c.object, "ReadOnly");
      bool expected = read_only && read_only->value.text == "True";
      EXPECT_EQ((style & ES_READONLY) != 0, expected);
    }
    if (c.object->class_name == "TMemo") {
      const platform::LayoutProperty* bars = PropertyOf(*c.object, "ScrollBars");
      std::string b = bars ? bars->value.text : "ssNone";
      EXPECT_EQ((style & WS_VSCROLL) != 0, b == "ssVertical" || b == "ssBoth");
      EXPECT_EQ((style & WS_HSCROLL) != 0, b == "ssHorizontal" || b == "ssBoth");
      const platform::LayoutProperty* hide = PropertyOf(*c.object, "HideSelection");
      EXPECT_EQ((style & ES_NOHIDESEL) != 0, hide && hide->value.text == "False");
    }
    bool focusable = c.object->class_name == "TEdit" || c.object->class_name == "TMemo" ||
                     c.object->class_name == "TButton" || c.object->class_name == "TCheckBox";
    EXPECT_EQ((style & WS_TABSTOP) != 0, focusable);
  }
}

// Places in the parent's client area are the layout's, at 96 dpi; a label may grow to fit its
// caption.
TEST_P(WindowsOfLayout, RectanglesAreTheLayoutsInTheParentsClientArea) {
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  if (dpi != 96) GTEST_SKIP() << "the screen is at " << dpi << " dpi";
  for (const Placed& c : controls_) {
    SCOPED_TRACE(c.object->name);
    HWND w = ControlNamed(form_, c.object->name)->Widget();
    RECT r{};
    GetWindowRect(w, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, IntOf(*c.object, "Left"));
    EXPECT_EQ(r.top, IntOf(*c.object, "Top"));
    EXPECT_EQ(r.bottom - r.top, IntOf(*c.object, "Height"));
    if (c.object->class_name == "TLabel") {
      EXPECT_GE(r.right - r.left, IntOf(*c.object, "Width"));
    } else {
      EXPECT_EQ(r.right - r.left, IntOf(*c.object, "Width"));
    }
  }
  // The window's own size: its client area, or its outer size.
  RECT client{};
  GetClientRect(form_->Widget(), &client);
  RECT outer{};
  GetWindowRect(form_->Widget(), &outer);
  if (PropertyOf(root_, "ClientWidth")) {
    EXPECT_EQ(client.right, IntOf(root_, "ClientWidth"));
    EXPECT_EQ(client.bottom, IntOf(root_, "ClientHeight"));
  } else {
    EXPECT_EQ(outer.right - outer.left, IntOf(root_, "Width"));
    EXPECT_EQ(outer.bottom - outer.top, IntOf(root_, "Height"));
  }
}

// Captions and texts as the layout writes them (UTF-8), held by the windows as UTF-16.
TEST_P(WindowsOfLayout, TextsAreTheLayoutsCaptions) {
  EXPECT_EQ(TextOf(form_->Widget()), Wide(PropertyOf(root_, "Caption")->value.text));
  for (const Placed& c : controls_) {
    SCOPED_TRACE(c.object->name);
    const platform::LayoutProperty* caption = PropertyOf(*c.object, "Caption");
    if (!caption) caption = PropertyOf(*c.object, "Text");
    if (!caption) continue;
    EXPECT_EQ(TextOf(ControlNamed(form_, c.object->name)->Widget()), Wide(caption->value.text));
  }
}

// Tab goes through the controls that take the focus in the layout's tab order, into a group's
// controls before the next of the group's siblings, and round again.
TEST_P(WindowsOfLayout, TabFollowsTheLayoutsTabOrder) {
  std::vector<std::string> expected;
  std::function<void(const platform::LayoutObject&)> walk = [&](const platform::LayoutObject& p) {
    std::vector<const platform::LayoutObject*> children;
    for (const auto& child : p.children) {
      if (PropertyOf(child, "TabOrder")) children.push_back(&child);
    }
    std::stable_sort(children.begin(), children.end(), [](auto* a, auto* b) {
      return IntOf(*a, "TabOrder") < IntOf(*b, "TabOrder");
    });
    for (const auto* child : children) {
      if (child->class_name != "TGroupBox" && child->class_name != "TProgressBar") {
        expected.push_back(child->name);
      }
      walk(*child);
    }
  };
  walk(root_);
  ASSERT_GE(expected.size(), 2u);

  HWND first = ControlNamed(form_, expected.front())->Widget();
  std::vector<std::string> visited;
  HWND at = first;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    std::string name;
    for (const Placed& c : controls_) {
      if (ControlNamed(form_, c.object->name)->Widget() == at) name = c.object->name;
    }
    visited.push_back(name);
    at = GetNextDlgTabItem(form_->Widget(), at, FALSE);
  }
  EXPECT_EQ(visited, expected);
  EXPECT_EQ(at, first);
}

INSTANTIATE_TEST_SUITE_P(Forms, WindowsOfLayout, ::testing::Values("TFORMMAIN", "TFORMMD5CMP"));

// A typed string, the button's click as the window gets it from the button, and the result
// line the job adds on the UI thread: the digest of the text's bytes.
TEST(StringJobWin32, ClickAddsTheDigestLineOfTheTypedText) {
  MakeProgramWindows();
  testing_support::MessageBoxRecorder boxes;
  const std::string text = "The quick brown fox jumps over the lazy dog";
  SetWindowTextA(FormMain->edtMD5String->Widget(), text.c_str());
  int before = FormMain->mmoMD5->Lines()->Count();
  HWND button = FormMain->btnMD5StrCompute->Widget();
  SendMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
               reinterpret_cast<LPARAM>(button));
  ASSERT_TRUE(testing_support::WaitUntil([&] {
    return FormMain->mmoMD5->Lines()->Count() == before + 1 && Screen->Cursor() == crDefault;
  }));
  std::wstring shown = TextOf(FormMain->mmoMD5->Widget());
  std::string line = FormMain->mmoMD5->Lines()->Strings(before);
  EXPECT_EQ(line, ResultLine(text, text));
  // The box holds the line with its CR LF, as the system's edit box breaks lines.
  EXPECT_NE(shown.find(Wide(line) + L"\r\n"), std::wstring::npos);
  EXPECT_TRUE(boxes.Shown().empty());
}

// A drop as the shell delivers it: WM_DROPFILES with the system's own drop handle, whose name
// the window reads back through DragQueryFileA; the file's digest line follows, and the bar is
// full, an empty file's too. The parameter is the file's size.
class DropWin32 : public ::testing::TestWithParam<std::size_t> {};

TEST_P(DropWin32, DroppedFileGetsItsDigestLineAndAFullBar) {
  MakeProgramWindows();
  testing_support::MessageBoxRecorder boxes;
  char folder[MAX_PATH] = {};
  ASSERT_GT(GetTempPathA(MAX_PATH, folder), 0u);
  const std::string path = std::string(folder) + "quillmere-drop-test.bin";
  std::string bytes(GetParam(), '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

  // The shell's DROPFILES header, then the names, each zero-ended, and one more zero.
  struct DropFilesHeader {
    DWORD files_offset;
    POINT at;
    BOOL non_client;
    BOOL wide;
  };
  HGLOBAL drop = GlobalAlloc(GHND, sizeof(DropFilesHeader) + path.size() + 2);
  ASSERT_NE(drop, nullptr);
  auto* header = static_cast<DropFilesHeader*>(GlobalLock(drop));
  header->files_offset = sizeof(DropFilesHeader);
  std::memcpy(reinterpret_cast<char*>(header) + sizeof(DropFilesHeader), path.c_str(),
              path.size() + 1);
  GlobalUnlock(drop);

  int before = FormMain->mmoMD5->Lines()->Count();
  SendMessageW(FormMain->Widget(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
  ASSERT_TRUE(testing_support::WaitUntil([&] {
    return FormMain->mmoMD5->Lines()->Count() == before + 1 && TThread::LiveCount() == 0;
  }));
  std::string line = FormMain->mmoMD5->Lines()->Strings(before);
  EXPECT_EQ(line, ResultLine(bytes, path));
  EXPECT_EQ(FormMain->pbMD5Process->Position(), FormMain->pbMD5Process->Max());
  // The bar's window catches up within a frame of the last step: full, as the system's own
  // control reports its position and range.
  HWND bar = FormMain->pbMD5Process->Widget();
  EXPECT_TRUE(testing_support::WaitUntil([bar] {
    return SendMessageW(bar, PBM_GETPOS, 0, 0) == SendMessageW(bar, PBM_GETRANGE, FALSE, 0);
  })) << "the bar shows "
      << SendMessageW(bar, PBM_GETPOS, 0, 0) << " of " << SendMessageW(bar, PBM_GETRANGE, FALSE, 0);
  EXPECT_TRUE(boxes.Shown().empty());
  DeleteFileA(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Sizes, DropWin32, ::testing::Values(0, 1, 300000),
                         [](const ::testing::TestParamInfo<std::size_t>& p) {
                           return p.param == 0 ? std::string("Empty") : std::to_string(p.param);
                         });

// Copy puts the selection on the system's clipboard as the ANSI bytes and as UTF-16 beside them.
TEST(ClipboardWin32, CopyPutsTheSelectionAsTextAndAsUnicode) {
  MakeProgramWindows();
  FormMain->mmoMD5->Lines()->Add("0123456789abcdef0123456789abcdef   copied");
  FormMain->mmoMD5->SelectAll();
  AnsiString selected = FormMain->mmoMD5->SelText();
  ASSERT_NE(selected.find("copied"), std::string::npos);
  FormMain->mniCopy->Click();

  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE text = GetClipboardData(CF_TEXT);
  HANDLE unicode = GetClipboardData(CF_UNICODETEXT);
  std::string ansi = text ? static_cast<const char*>(GlobalLock(text)) : "";
  std::wstring wide = unicode ? static_cast<const wchar_t*>(GlobalLock(unicode)) : L"";
  if (text) GlobalUnlock(text);
  if (unicode) GlobalUnlock(unicode);
  CloseClipboard();
  EXPECT_EQ(ansi, selected);
  EXPECT_EQ(wide, Wide(selected));  // ASCII: the same in every code page
  EXPECT_EQ(Clipboard()->AsText(), selected);
}

// A selection is placed in characters of the text as SelText gives it, a line break counting
// once, as on Linux: what a copy puts on the clipboard is what was selected, past a line break
// too (the box itself ends each line in two characters, CR LF).
TEST(ClipboardWin32, CopiesTheSelectionPlacedPastALineBreak) {
  MakeProgramWindows();
  TMemo* list = FormMain->mmoMD5;
  list->Lines()->Clear();
  list->Lines()->Add("first line");
  list->Lines()->Add("second line");
  const struct {
    int start, length;
    const char* selected;
  } cases[] = {
      {0, 5, "first"},
      {11, 6, "second"},
      {6, 11, "line\nsecond"},
      {0, 23, "first line\nsecond line\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selected);
    list->SetSelection(c.start, c.length);
    EXPECT_EQ(list->SelText(), c.selected);
    FormMain->mniCopy->Click();
    EXPECT_EQ(Clipboard()->AsText(), c.selected);
  }
  list->Lines()->Clear();
}

// Return on the focused button presses it, as the dialog manager turns the key into the
// window's default command: the message loop hands keys to IsDialogMessage.
TEST(KeyboardWin32, ReturnOnTheFocusedButtonPressesIt) {
  MakeProgramWindows();
  testing_support::MessageBoxRecorder boxes;
  FormMain->Show();
  SetWindowTextA(FormMain->edtMD5String->Widget(), "keyboard");
  int before = FormMain->mmoMD5->Lines()->Count();
  HWND button = FormMain->btnMD5StrCompute->Widget();
  SetFocus(button);
  ASSERT_EQ(GetFocus(), button);
  for (UINT message : {WM_KEYDOWN, WM_KEYUP}) {
    MSG key{button, message, VK_RETURN, 1, 0, {0, 0}};
    if (message == WM_KEYUP) key.lParam |= 0xC0000000;
    IsDialogMessageW(FormMain->Widget(), &key);
  }
  ASSERT_TRUE(testing_support::WaitUntil([&] {
    return FormMain->mmoMD5->Lines()->Count() == before + 1 && TThread::LiveCount() == 0;
  }));
  EXPECT_EQ(FormMain->mmoMD5->Lines()->Strings(before).substr(32), "   keyboard");
  EXPECT_TRUE(boxes.Shown().empty());
}

// The busy cursor is the one the forms answer WM_SETCURSOR with, over their client area,
// until the default comes back.
TEST(CursorWin32, AppStartingWhileBusyThenTheArrow) {
  MakeProgramWindows();
  HWND memo = FormMain->mmoMD5->Widget();
  LPARAM over_client = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
  Screen->SetCursor(crAppStart);
  SendMessageW(memo, WM_SETCURSOR, reinterpret_cast<WPARAM>(memo), over_client);
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_APPSTARTING));
  Screen->SetCursor(crDefault);
  SendMessageW(FormMain->Widget(), WM_SETCURSOR, reinterpret_cast<WPARAM>(FormMain->Widget()),
               over_client);
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
}

// Typed text is hashed as its bytes in the ANSI code page (936 under a Chinese locale), as
// iconv writes them; a character the code page cannot hold is refused in the exception box.
class StringJobCodePage : public ::testing::Test {
 protected:
  void SetUp() override { MakeProgramWindows(); }
  void Type(const std::string& utf8) {
    SetWindowTextW(FormMain->edtMD5String->Widget(), Wide(utf8).c_str());
  }
  void Press() { FormMain->btnMD5StrCompute->Click(); }
  testing_support::MessageBoxRecorder boxes_;
};

TEST_F(StringJobCodePage, TypedTextIsHashedAsTheCodePagesBytes) {
  const CharsetSample* sample = nullptr;
  for (const CharsetSample& s : kCharsetSamples) {
    if (s.code_page == GetACP()) sample = &s;
  }
  if (!sample) GTEST_SKIP() << "no sample for code page " << GetACP();
  const std::string bytes(sample->bytes.begin(), sample->bytes.end());
  int before = FormMain->mmoMD5->Lines()->Count();
  Type(sample->utf8);
  Press();
  ASSERT_TRUE(testing_support::WaitUntil([&] {
    return FormMain->mmoMD5->Lines()->Count() == before + 1 && TThread::LiveCount() == 0;
  }));
  std::string line = FormMain->mmoMD5->Lines()->Strings(before);
  // The line shows the text as typed, whatever bytes it was hashed as.
  EXPECT_EQ(line, ResultLine(bytes, sample->utf8));
  EXPECT_TRUE(boxes_.Shown().empty());
}

// A character the code page cannot hold: the standard box, in Chinese, naming it; no line.
struct RefusedCase {
  const char* row;
  const char* text;      // UTF-8
  const char* refused;   // the character the box names
  unsigned only_not_on;  // a code page that holds the text, or 0
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.row; }

class StringJobRefusal : public StringJobCodePage,
                         public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(StringJobRefusal, TextTheCodePageCannotHoldIsRefusedInChinese) {
  const RefusedCase& c = GetParam();
  if (c.only_not_on == GetACP()) GTEST_SKIP() << "code page " << GetACP() << " holds it";
  int before = FormMain->mmoMD5->Lines()->Count();
  Type(c.text);
  Press();
  ASSERT_TRUE(testing_support::WaitUntil([&] { return !boxes_.Shown().empty(); }));
  EXPECT_EQ(boxes_.Shown()[0].flags, MB_ICONSTOP | MB_OK);
  EXPECT_EQ(boxes_.Shown()[0].text, std::string(u8"文本中的字符 ") + c.refused +
                                        u8" 无法用本系统的代码页 " + std::to_string(GetACP()) +
                                        u8" 表示。");
  EXPECT_TRUE(testing_support::WaitUntil([] { return TThread::LiveCount() == 0; }));
  EXPECT_EQ(FormMain->mmoMD5->Lines()->Count(), before);
}

INSTANTIATE_TEST_SUITE_P(
    OutsideTheCodePage, StringJobRefusal,
    ::testing::Values(RefusedCase{"Emoji", "MD5 \xF0\x9F\x98\x80", "U+1F600", 0},
                      RefusedCase{"Chinese", u8"MD5 \u4e2d\u6587", "U+4E2D", 936},
                      RefusedCase{"Korean", u8"\ud55c\uad6d\uc5b4", "U+D55C", 0},
                      RefusedCase{"Polish", u8"\u0141\u00f3d\u017a", "U+0141", 0}),
    [](const ::testing::TestParamInfo<RefusedCase>& row) { return std::string(row.param.row); });

// Drops as Wine and the shell deliver them, with wide names: each name outside the code page is
// the file hashed, never the look-alike its best fit spells (the decoy beside it, other bytes);
// the line, the name box and the clipboard's Unicode text hold the name exactly.
using DroppedName = testing_support::NameOutsideTheCodePage;

class DropNamesWin32 : public ::testing::TestWithParam<DroppedName> {};

std::wstring TempFolderW() {
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  return folder;
}

void WriteW(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW((L"\\\\?\\" + path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

// The shell's DROPFILES with wide names.
HGLOBAL WideDrop(const std::wstring& path) {
  struct DropFilesHeader {
    DWORD files_offset;
    POINT at;
    BOOL non_client;
    BOOL wide;
  };
  const std::size_t size = sizeof(DropFilesHeader) + (path.size() + 2) * sizeof(wchar_t);
  HGLOBAL drop = GlobalAlloc(GHND, size);
  auto* header = static_cast<DropFilesHeader*>(GlobalLock(drop));
  header->files_offset = sizeof(DropFilesHeader);
  header->wide = TRUE;
  std::memcpy(reinterpret_cast<char*>(header) + sizeof(DropFilesHeader), path.c_str(),
              (path.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(drop);
  return drop;
}

TEST_P(DropNamesWin32, TheFileDroppedIsTheFileHashed) {
  const DroppedName& c = GetParam();
  MakeProgramWindows();
  testing_support::MessageBoxRecorder boxes;
  const std::wstring folder = TempFolderW() + L"quillmere-names-" + Wide(c.row);
  CreateDirectoryW(folder.c_str(), nullptr);
  CreateDirectoryW((folder + L"\\a").c_str(), nullptr);
  const std::wstring path = folder + L"\\" + Wide(c.name);
  const std::string bytes = std::string("the file named ") + c.name;
  WriteW(path, bytes);
  if (*c.decoy) WriteW(folder + L"\\" + Wide(c.decoy), "a look-alike");

  int before = FormMain->mmoMD5->Lines()->Count();
  SendMessageW(FormMain->Widget(), WM_DROPFILES, reinterpret_cast<WPARAM>(WideDrop(path)), 0);
  // The name box shows the name while the job runs, or is emptied by its end.
  ASSERT_TRUE(testing_support::WaitUntil([&] {
    return FormMain->mmoMD5->Lines()->Count() == before + 1 && TThread::LiveCount() == 0;
  }));
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  const std::string line = FormMain->mmoMD5->Lines()->Strings(before);
  EXPECT_EQ(line, ResultLine(bytes, Utf8(path)));
  // As the system holds the list's text.
  EXPECT_NE(TextOf(FormMain->mmoMD5->Widget()).find(L"   " + path + L"\r\n"), std::wstring::npos);

  FormMain->mmoMD5->SetSelection(0, 0);
  SendMessageW(FormMain->mmoMD5->Widget(), EM_SETSEL, 0, -1);
  FormMain->mniCopy->Click();
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE unicode = GetClipboardData(CF_UNICODETEXT);
  std::wstring copied = unicode ? static_cast<const wchar_t*>(GlobalLock(unicode)) : L"";
  if (unicode) GlobalUnlock(unicode);
  CloseClipboard();
  EXPECT_NE(copied.find(L"   " + path), std::wstring::npos);
}

INSTANTIATE_TEST_SUITE_P(OutsideTheCodePage, DropNamesWin32,
                         ::testing::ValuesIn(testing_support::NamesOutsideTheCodePage()),
                         testing_support::RowOf);

// Names that would look like others: the line and the box show them escaped, the name box too
// while it still gives the exact name; the file dropped is the file hashed.
struct LookAlikeWin32 {
  const char* row;
  const char* name;   // UTF-8
  const char* shown;  // as shown, after the folder (whose backslashes are doubled)
};

class ShownNameWin32 : public ::testing::TestWithParam<LookAlikeWin32> {};

std::string Doubled(const std::string& path) {
  std::string out;
  for (char ch : path) out += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
  return out;
}

TEST_P(ShownNameWin32, LineNameBoxAndBoxShowTheNameEscaped) {
  const LookAlikeWin32& c = GetParam();
  MakeProgramWindows();
  testing_support::MessageBoxRecorder boxes;
  const std::wstring folder = TempFolderW() + L"quillmere-shown-" + Wide(c.row);
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring path = folder + L"\\" + Wide(c.name);
  const std::string bytes = std::string("the file named ") + c.row;
  WriteW(path, bytes);
  const std::string shown = Doubled(Utf8(folder) + "\\") + c.shown;

  FormMain->edtMD5FileName->SetText(Utf8(path));
  EXPECT_EQ(Utf8(TextOf(FormMain->edtMD5FileName->Widget())), shown);
  EXPECT_EQ(FormMain->edtMD5FileName->Text(), Utf8(path));
  FormMain->edtMD5FileName->SetText("");

  int before = FormMain->mmoMD5->Lines()->Count();
  SendMessageW(FormMain->Widget(), WM_DROPFILES, reinterpret_cast<WPARAM>(WideDrop(path)), 0);
  ASSERT_TRUE(testing_support::WaitUntil([&] {
    return FormMain->mmoMD5->Lines()->Count() == before + 1 && TThread::LiveCount() == 0;
  }));
  ASSERT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  const std::string line = FormMain->mmoMD5->Lines()->Strings(before);
  std::string upper = line.substr(1, 32);
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(line.substr(0, 1), "\\");
  EXPECT_EQ(upper, testing_support::OpenSslMd5(bytes));
  EXPECT_EQ(line.substr(33), "   " + shown);

  const std::wstring missing = folder + L"\\gone\\" + Wide(c.name);
  SendMessageW(FormMain->Widget(), WM_DROPFILES, reinterpret_cast<WPARAM>(WideDrop(missing)), 0);
  // The box comes from the UI thread once the job has ended.
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] { return TThread::LiveCount() == 0 && !boxes.Shown().empty(); }));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(boxes.Shown()[0].text.find(Doubled(Utf8(folder) + "\\gone\\") + c.shown),
            std::string::npos)
      << boxes.Shown()[0].text;
}

INSTANTIATE_TEST_SUITE_P(
    LookAlikes, ShownNameWin32,
    ::testing::Values(LookAlikeWin32{"ZeroWidthSpace", "look-a\u200bb.txt", "look-a\\u200bb.txt"},
                      LookAlikeWin32{"ByteOrderMark", "look-a\ufeffb.txt", "look-a\\ufeffb.txt"},
                      LookAlikeWin32{"SoftHyphen", "look-a\u00adb.txt", "look-a\\u00adb.txt"},
                      LookAlikeWin32{"HangulFiller", "look-a\u3164b.txt", "look-a\\u3164b.txt"},
                      LookAlikeWin32{"RightToLeftOverride", "report-\u202efdp.exe",
                                     "report-\\u202efdp.exe"},
                      LookAlikeWin32{"C1Control", "ctl-\u0085.txt", "ctl-\\u0085.txt"}),
    [](const ::testing::TestParamInfo<LookAlikeWin32>& p) { return std::string(p.param.row); });

// A message box's text wider than the screen is broken into lines that fit, at a path's
// separators; taking the added breaks out gives the text back.
TEST(MessageBoxWin32, ALongPathWrapsAtItsSeparators) {
  MakeProgramWindows();
  std::string path = "C:";
  for (int i = 0; i < 40; ++i) path += "\\folder-" + std::to_string(i);
  const std::string text = path + u8": 读取期间文件变短了，摘要不是这个文件的。";
  const std::wstring shown = platform::win32::BoxText(text, FormMain->Widget());
  std::wstring joined;
  std::vector<std::wstring> lines(1);
  for (wchar_t ch : shown) {
    if (ch == L'\n') {
      lines.emplace_back();
    } else {
      joined += ch;
      lines.back() += ch;
    }
  }
  EXPECT_EQ(joined, Wide(text));
  ASSERT_GT(lines.size(), 1u);
  HDC dc = GetDC(nullptr);
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
  HGDIOBJ old = SelectObject(dc, font);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SIZE size{};
    GetTextExtentPoint32W(dc, lines[i].data(), static_cast<int>(lines[i].size()), &size);
    EXPECT_LT(size.cx, GetSystemMetrics(SM_CXSCREEN) * 3 / 4) << Utf8(lines[i]);
    // Every line of the path but the last ends at a separator.
    if (i + 1 < lines.size() && lines[i + 1].find(L':') == std::wstring::npos) {
      EXPECT_EQ(lines[i].back(), L'\\') << Utf8(lines[i]);
    }
  }
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
}

}  // namespace
