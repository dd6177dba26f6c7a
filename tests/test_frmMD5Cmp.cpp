// The comparison window: its layout, its comparison rule, and what closing and reopening it
// through the main window's popup entry do to it. Read back from the real Qt widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWindow>
#include <cctype>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "platform/qt/QtCharset.h"
#include "tests/support/QtText.h"
#include "tests/support/TestSupport.h"
#include "ui/frmMD5Cmp.h"
#include "ui/frmMain.h"

namespace {

using testing_support::CaptionOf;
using testing_support::IsA;
using testing_support::LayoutGeometry;
using testing_support::MessageBoxRecorder;
using testing_support::S;
using testing_support::WaitUntil;

QString U(const std::string& utf8) { return QString::fromStdString(utf8); }

QLineEdit* Box(TEdit* edit) { return qobject_cast<QLineEdit*>(edit->Widget()); }
QCheckBox* Check(TCheckBox* box) { return qobject_cast<QCheckBox*>(box->Widget()); }

// The two windows, for a whole suite; each test starts with the comparison window closed.
class WithWindows : public testing_support::SharedProgramWindows {
 protected:
  static void StartClosed() {
    FormMD5Cmp->Hide();
    FormMain->mmoMD5->Lines()->Clear();
  }
};

// ---- Layout

struct ControlRow {
  const char* name;
  const char* vcl_class;
  bool (*is_class)(TComponent*);
  const char* qt_class;
  const char* caption;
  int tab_order;
};

void PrintTo(const ControlRow& row, std::ostream* os) { *os << row.name; }

const ControlRow kCmpControls[] = {
    {"Label1", "TLabel", &IsA<TLabel>, "QLabel", "MD5值1：", -1},
    {"lbl1", "TLabel", &IsA<TLabel>, "QLabel", "MD5值2：", -1},
    {"edtMD51", "TEdit", &IsA<TEdit>, "QLineEdit", "", 0},
    {"edtMD52", "TEdit", &IsA<TEdit>, "QLineEdit", "", 1},
    {"btnMD5Cmp", "TButton", &IsA<TButton>, "QPushButton", "比较", 2},
    {"btnClose", "TButton", &IsA<TButton>, "QPushButton", "关闭", 3},
    {"chkCaseSen", "TCheckBox", &IsA<TCheckBox>, "QCheckBox", "大小写敏感", 4},
};

class CmpWindowControl : public WithWindows, public ::testing::TestWithParam<ControlRow> {
 protected:
  static void SetUpTestSuite() {
    OpenWindows();
    FormMD5Cmp->Show();
  }
  static void TearDownTestSuite() { CloseWindows(); }
};

TEST_P(CmpWindowControl, MatchesTheLayout) {
  const ControlRow& row = GetParam();
  auto* control = dynamic_cast<TControl*>(FormMD5Cmp->FindComponent(row.name));
  ASSERT_NE(control, nullptr) << row.name << " is not a control of the window";
  EXPECT_TRUE(row.is_class(control)) << row.name << " is not a " << row.vcl_class;
  QWidget* w = control->Widget();
  EXPECT_TRUE(w->inherits(row.qt_class)) << w->metaObject()->className();
  EXPECT_EQ(control->Parent(), FormMD5Cmp);
  EXPECT_EQ(w->parentWidget(), FormMD5Cmp->Widget());
  EXPECT_EQ(S(w->geometry()), S(LayoutGeometry("TFORMMD5CMP", row.name)));
  EXPECT_TRUE(FormMD5Cmp->Widget()->rect().contains(w->geometry())) << "sticks out of the window";
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->isEnabled());
  EXPECT_EQ(S(CaptionOf(w)), row.caption);
  EXPECT_EQ(control->TabOrder(), row.tab_order);
  if (auto* check = qobject_cast<QCheckBox*>(w)) {
    EXPECT_FALSE(check->isChecked());
  }
  if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    EXPECT_FALSE(edit->isReadOnly());
  }
  EXPECT_EQ(w->font().pixelSize(), 12);
  EXPECT_EQ(S(w->font().families().value(0)), "宋体");
}

INSTANTIATE_TEST_SUITE_P(Layout, CmpWindowControl, ::testing::ValuesIn(kCmpControls),
                         [](const ::testing::TestParamInfo<ControlRow>& param_info) {
                           return std::string(param_info.param.name);
                         });

class CmpWindow : public WithWindows, public ::testing::Test {
 protected:
  static void SetUpTestSuite() { OpenWindows(); }
  static void TearDownTestSuite() { CloseWindows(); }
  void SetUp() override { StartClosed(); }
};

TEST_F(CmpWindow, HasNoControlOutsideTheTable) {
  std::set<std::string> expected;
  for (const ControlRow& row : kCmpControls) expected.insert(row.name);
  std::set<std::string> actual;
  for (int i = 0; i < FormMD5Cmp->ComponentCount(); ++i) {
    actual.insert(FormMD5Cmp->Components(i)->Name());
  }
  EXPECT_EQ(actual, expected);
}

// A caption drawn wider than designed runs under its neighbour, which hides its end.
TEST_F(CmpWindow, NoControlRunsIntoAnother) {
  for (const ControlRow& a : kCmpControls) {
    for (const ControlRow& b : kCmpControls) {
      if (&a >= &b) continue;
      QRect ra = static_cast<TControl*>(FormMD5Cmp->FindComponent(a.name))->Widget()->geometry();
      QRect rb = static_cast<TControl*>(FormMD5Cmp->FindComponent(b.name))->Widget()->geometry();
      EXPECT_FALSE(ra.intersects(rb))
          << a.name << " (" << S(ra) << ") runs into " << b.name << " (" << S(rb) << ")";
    }
  }
}

TEST_F(CmpWindow, IsASizeableNonModalWindowThatStaysOnTop) {
  QWidget* w = FormMD5Cmp->Widget();
  EXPECT_FALSE(w->isVisible()) << "hidden until asked for";
  EXPECT_EQ(S(w->windowTitle()), "MD5值比较");
  EXPECT_EQ(FormMD5Cmp->Position(), poMainFormCenter);
  // The layout gives the outer size, 314 x 174; the client area is that less a frame.
  EXPECT_LE(w->width(), 314);
  EXPECT_GE(w->width(), 314 - 40);
  EXPECT_LE(w->height(), 174);
  EXPECT_GE(w->height(), 174 - 60);
  EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(w->windowModality(), Qt::NonModal);

  FormMD5Cmp->Show();
  ASSERT_TRUE(WaitUntil([w] { return w->isVisible(); }));
  EXPECT_FALSE(w->isModal());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(FormMain->Widget()->isEnabled());

  QSize before = w->size();
  EXPECT_NE(S(w->minimumSize()), S(w->maximumSize()));
  w->resize(before + QSize(50, 40));
  EXPECT_EQ(S(w->size()), S(before + QSize(50, 40))) << "the window cannot be resized";
  w->resize(before);

  EXPECT_EQ(w->font().pixelSize(), 12);
  EXPECT_EQ(S(w->font().families().value(0)), "宋体");
}

// ---- The comparison rule

struct Comparison {
  const char* label;
  std::string box1;
  std::string box2;
  bool case_sensitive;
  bool same;
};

void PrintTo(const Comparison& c, std::ostream* os) { *os << c.label; }

// The digest of "abc", from an oracle nobody here wrote.
const std::string kUpper = testing_support::OpenSslMd5("abc");
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
const std::string kLower = Lower(kUpper);

// 40,000 characters of digest texts, and the same with its last character changed: more than
// an edit box of 32,767 characters would hold.
std::string LongDigestText(char last) {
  std::string text;
  while (text.size() < 40000) text += kUpper;
  text.resize(40000);
  text.back() = last;
  return text;
}

const Comparison kComparisons[] = {
    {"UpperAndLowerCaseInsensitive", kUpper, kLower, false, true},
    {"UpperAndLowerCaseSensitive", kUpper, kLower, true, false},
    {"IdenticalCaseSensitive", kLower, kLower, true, true},
    {"OneDigitDifferent", kUpper, kUpper.substr(0, 31) + (kUpper[31] == '0' ? "1" : "0"), false,
     false},
    {"SpacesTabsAndLineBreaksAround", "  \t" + kUpper + " \r\n", kLower, false, true},
    {"SpacesAroundTheSecond", kLower, "\n " + kLower + "\t ", true, true},
    {"SpaceInside", kLower.substr(0, 16) + " " + kLower.substr(16), kLower, false, false},
    {"BothEmpty", "", "", false, true},
    {"EmptyAndOnlySpaces", "", " \t ", true, true},
    {"EmptyAndADigest", "", kLower, false, false},
    {"NonDigestTextCaseInsensitive", "abc", "ABC", false, true},
    {"NonDigestTextCaseSensitive", "abc", "ABC", true, false},
    {"ChineseEqual", "文件MD5", "文件MD5", true, true},
    {"ChineseWithCaseInsensitive", "文件md5", "文件MD5", false, true},
    {"ChineseDifferent", "文件", "文字", false, false},
    {"AccentedLettersCaseInsensitive", "ÄÖÜ", "äöü", false, true},
    {"AccentedLettersCaseSensitive", "ÄÖÜ", "äöü", true, false},
    {"LongTextsDifferingAtTheEndCaseSensitive", LongDigestText('A'), LongDigestText('B'), true,
     false},
    {"LongTextsDifferingAtTheEndCaseInsensitive", LongDigestText('A'), LongDigestText('B'), false,
     false},
    {"LongTextsTheSame", LongDigestText('A'), LongDigestText('A'), true, true},
};

// The rule holds in the environment's locale and in a narrow multibyte one, where the boxes'
// text reaches the program as GB18030 bytes.
constexpr const char* kEnvironmentLocale = "";
constexpr const char* kGb18030 = "zh_CN.gb18030";

class CmpRule : public WithWindows,
                public ::testing::TestWithParam<std::tuple<Comparison, const char*>> {
 protected:
  static void SetUpTestSuite() { OpenWindows(); }
  static void TearDownTestSuite() { CloseWindows(); }
  void SetUp() override {
    const char* locale = std::get<1>(GetParam());
    if (*locale) {
      locale_ = std::make_unique<testing_support::ScopedLocale>(locale);
      if (!locale_->Ok()) QM_MISSING_LOCALE(locale);
    }
    StartClosed();
    FormMD5Cmp->Show();
  }

 private:
  std::unique_ptr<testing_support::ScopedLocale> locale_;
};

TEST_P(CmpRule, ToldInAMessageBox) {
  const Comparison& c = std::get<0>(GetParam());
  Box(FormMD5Cmp->edtMD51)->setText(U(c.box1));
  Box(FormMD5Cmp->edtMD52)->setText(U(c.box2));
  Check(FormMD5Cmp->chkCaseSen)->setChecked(c.case_sensitive);

  MessageBoxRecorder boxes;
  FormMD5Cmp->btnMD5Cmp->Click();

  ASSERT_EQ(boxes.Shown().size(), 1u);
  const MessageBoxRequest& box = boxes.Shown()[0];
  // What the box would show: its text is in the locale's charset.
  EXPECT_EQ(S(platform::ToQString(box.text)), c.same ? "两个MD5值相同" : "两个MD5值不相同");
  EXPECT_EQ(S(platform::ToQString(box.caption)), "比较结果");
  EXPECT_EQ(box.flags, c.same ? 0x40u : 0x30u);
  // Comparing changes nothing in the window.
  EXPECT_EQ(S(Box(FormMD5Cmp->edtMD51)->text()), c.box1);
  EXPECT_EQ(S(Box(FormMD5Cmp->edtMD52)->text()), c.box2);
  EXPECT_EQ(Check(FormMD5Cmp->chkCaseSen)->isChecked(), c.case_sensitive);
  EXPECT_TRUE(FormMD5Cmp->Visible());
}

INSTANTIATE_TEST_SUITE_P(
    Rule, CmpRule,
    ::testing::Combine(::testing::ValuesIn(kComparisons),
                       ::testing::Values(kEnvironmentLocale, kGb18030)),
    [](const ::testing::TestParamInfo<std::tuple<Comparison, const char*>>& param_info) {
      return std::string(std::get<0>(param_info.param).label) +
             (*std::get<1>(param_info.param) ? "_InGb18030" : "");
    });

// Two texts that differ only in characters GBK lacks: read through '?' they would be the
// same; they are refused in the exception box instead, and the boxes keep them.
class CmpNotInCharset : public WithWindows, public ::testing::Test {
 protected:
  static void SetUpTestSuite() { OpenWindows(); }
  static void TearDownTestSuite() { CloseWindows(); }
};

TEST_F(CmpNotInCharset, IsRefusedNotComparedAsQuestionMarks) {
  testing_support::ScopedLocale locale("zh_CN.GBK");
  if (!locale.Ok()) QM_MISSING_LOCALE("zh_CN.GBK");
  StartClosed();
  FormMD5Cmp->Show();
  Box(FormMD5Cmp->edtMD51)->setText(U("900150983CD24FB0D6963F7D28E17F72 😀"));
  Box(FormMD5Cmp->edtMD52)->setText(U("900150983CD24FB0D6963F7D28E17F72 😎"));
  MessageBoxRecorder boxes;
  FormMD5Cmp->btnMD5Cmp->Click();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].flags, static_cast<UINT>(MB_ICONSTOP | MB_OK));
  EXPECT_NE(boxes.Shown()[0].text.find("GBK"), std::string::npos) << boxes.Shown()[0].text;
  EXPECT_EQ(S(Box(FormMD5Cmp->edtMD52)->text()), "900150983CD24FB0D6963F7D28E17F72 😎");
}

// ---- Closing and reopening

struct CloseWay {
  const char* name;
  void (*close)();
};

void PrintTo(const CloseWay& way, std::ostream* os) { *os << way.name; }

// The title bar's close box and Alt+F4 both reach the program as the window system's close
// request; QWindow::close() delivers it the same way (through the platform window), which is
// the nearest offscreen. The real keys are the end-to-end test's.
const CloseWay kCloseWays[] = {
    {"CloseButton", [] { FormMD5Cmp->btnClose->Click(); }},
    {"WidgetClose", [] { FormMD5Cmp->Widget()->close(); }},
    {"WindowSystemClose",
     [] {
       QWindow* window = FormMD5Cmp->Widget()->windowHandle();
       ASSERT_NE(window, nullptr);
       window->close();
     }},
};

// Puts a digest in the list, selects it and opens the comparison window from the popup entry.
void OpenFromPopup(const std::string& line) {
  FormMain->mmoMD5->Lines()->Clear();
  FormMain->mmoMD5->Lines()->Add(line);
  FormMain->mmoMD5->SelectAll();
  FormMain->pm1->DoPopup();
  ASSERT_TRUE(FormMain->mniMD5CMP->Enabled());
  FormMain->mniMD5CMP->Click();
  ASSERT_TRUE(WaitUntil([] { return FormMD5Cmp->Widget()->isVisible(); }));
}

class CmpClose : public WithWindows, public ::testing::TestWithParam<CloseWay> {
 protected:
  static void SetUpTestSuite() { OpenWindows(); }
  static void TearDownTestSuite() { CloseWindows(); }
  void SetUp() override { StartClosed(); }
};

TEST_P(CmpClose, ResetsTheWindowWhichReopensWhereItWasLeft) {
  ASSERT_NO_FATAL_FAILURE(OpenFromPopup("  " + kUpper + " "));
  QWidget* w = FormMD5Cmp->Widget();
  EXPECT_EQ(S(Box(FormMD5Cmp->edtMD51)->text()), kUpper) << "the selection, trimmed";
  Box(FormMD5Cmp->edtMD52)->setText(U(kLower));
  Check(FormMD5Cmp->chkCaseSen)->setChecked(true);
  QPoint left_at = w->pos() + QPoint(37, 23);
  w->move(left_at);
  ASSERT_TRUE(WaitUntil([w, left_at] { return w->pos() == left_at; }));

  GetParam().close();
  EXPECT_TRUE(WaitUntil([w] { return !w->isVisible(); })) << "still shown after closing";
  EXPECT_FALSE(FormMD5Cmp->Visible());
  EXPECT_TRUE(FormMain->Visible()) << "closing it must leave the main window alone";
  EXPECT_TRUE(Box(FormMD5Cmp->edtMD51)->text().isEmpty());
  EXPECT_TRUE(Box(FormMD5Cmp->edtMD52)->text().isEmpty());
  EXPECT_FALSE(Check(FormMD5Cmp->chkCaseSen)->isChecked());

  ASSERT_NO_FATAL_FAILURE(OpenFromPopup(kLower));
  EXPECT_EQ(S(Box(FormMD5Cmp->edtMD51)->text()), kLower);
  EXPECT_TRUE(Box(FormMD5Cmp->edtMD52)->text().isEmpty());
  EXPECT_FALSE(Check(FormMD5Cmp->chkCaseSen)->isChecked());
  EXPECT_EQ(S(w->pos()), S(left_at)) << "reopened somewhere else than where it was left";
  ASSERT_NE(w->windowHandle(), nullptr);
  EXPECT_TRUE(w->windowHandle()->flags() & Qt::WindowStaysOnTopHint) << "no longer on top";

  // And the reopened window still works: the reset did not leave stale text behind.
  Box(FormMD5Cmp->edtMD52)->setText(U(kUpper));
  MessageBoxRecorder boxes;
  FormMD5Cmp->btnMD5Cmp->Click();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "两个MD5值相同");
}

INSTANTIATE_TEST_SUITE_P(Ways, CmpClose, ::testing::ValuesIn(kCloseWays),
                         [](const ::testing::TestParamInfo<CloseWay>& param_info) {
                           return std::string(param_info.param.name);
                         });

// With the program started as it starts (FormMain the main form): the first show centres the
// window over the main window, wherever that is; after that it stays where the user left it,
// however it was closed. The program's end closes the UI for the rest of the process: the run
// is a DISABLED_ test that the next one runs in a fresh process.
TEST(CmpPlacement, DISABLED_InTheRunningProgram) {
  MessageBoxRecorder boxes;
  bool ran = false;
  int code = testing_support::RunProgram([&ran] {
    ran = true;
    ASSERT_EQ(Application->MainForm(), FormMain);
    QWidget* main = FormMain->Widget();
    // Away from the screen's centre, so that over the main window is not also on the screen.
    main->move(10, 20);
    ASSERT_TRUE(WaitUntil([main] { return main->pos() == QPoint(10, 20); }));

    ASSERT_NO_FATAL_FAILURE(OpenFromPopup(kUpper));
    QWidget* w = FormMD5Cmp->Widget();
    EXPECT_TRUE(testing_support::CentredOn(*w, main->frameGeometry()));

    int step = 0;
    for (const CloseWay& way : kCloseWays) {
      SCOPED_TRACE(way.name);
      ++step;
      QPoint left_at(60 + 40 * step, 50 + 30 * step);
      w->move(left_at);
      ASSERT_TRUE(WaitUntil([w, left_at] { return w->pos() == left_at; }));
      way.close();
      ASSERT_TRUE(WaitUntil([w] { return !w->isVisible(); }));
      main->move(main->pos() + QPoint(15, 5));  // the main window moving must not drag it along
      ASSERT_NO_FATAL_FAILURE(OpenFromPopup(kLower));
      EXPECT_EQ(S(w->pos()), S(left_at));
    }
  });
  EXPECT_TRUE(ran) << "the message loop never started";
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST(CmpPlacement, CentredOverTheMainWindowFirstThenWhereLeft) {
  testing_support::ChildRun run =
      testing_support::RunTestInFreshProcess("CmpPlacement.DISABLED_InTheRunningProgram", -1, {});
  EXPECT_TRUE(run.passed && run.exit_code == 0) << run.output;
}

}  // namespace
