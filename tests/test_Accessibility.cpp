// What a screen reader hears of the two windows, read through Qt's accessibility interfaces
// (what the AT-SPI bridge hands on), and the keyboard alone: Tab through every control, the
// popup menu from the menu key and Shift+F10, buttons and check box pressed with Space.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QWidget>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/LayoutResources.h"
#include "tests/support/QtText.h"
#include "tests/support/TestSupport.h"
#include "ui/frmMD5Cmp.h"
#include "ui/frmMain.h"

namespace {

using testing_support::MessageBoxRecorder;
using testing_support::OpenSslMd5;
using testing_support::ProgramWindows;
using testing_support::ResultLines;
using testing_support::S;
using testing_support::ScopedLocale;
using testing_support::SharedProgramWindows;
using testing_support::WaitForAllJobs;
using testing_support::WaitUntil;

// Qt returns null when no accessible interface exists for w, so each caller checks the result
// before using it.
QAccessibleInterface* Accessible(QWidget* w) { return QAccessible::queryAccessibleInterface(w); }

// A missing interface yields a marker string, so a name comparison fails with a readable value
// instead of dereferencing null.
std::string NameOf(QWidget* w) {
  QAccessibleInterface* a = Accessible(w);
  return a ? S(a->text(QAccessible::Name)) : "<no accessible interface>";
}

// The labels the reader says describe w (Qt adds the group box it sits in: left out here).
std::vector<QWidget*> LabelsOf(QWidget* w) {
  std::vector<QWidget*> labels;
  QAccessibleInterface* a = Accessible(w);
  if (!a) return labels;
  // The first member of each Label relation is the describing object; objects that are not
  // widgets, and group boxes, are dropped.
  for (const auto& rel : a->relations(QAccessible::Label)) {
    auto* label = rel.first ? qobject_cast<QWidget*>(rel.first->object()) : nullptr;
    if (label && !qobject_cast<QGroupBox*>(label)) labels.push_back(label);
  }
  return labels;
}

// Null when the form has no component of that name, or when the component is not a TControl.
TControl* ControlOf(TForm* form, const char* name) {
  return dynamic_cast<TControl*>(form->FindComponent(name));
}

// Press and release are sent synchronously. The release goes to whichever widget holds focus after
// the press, because a key such as Tab moves focus; it goes to target only when no widget has
// focus.
void Press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier,
           const QString& text = QString()) {
  QKeyEvent down(QEvent::KeyPress, key, mods, text);
  QCoreApplication::sendEvent(target, &down);
  QKeyEvent up(QEvent::KeyRelease, key, mods, text);
  QCoreApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : target,
                              &up);
}

// ---- Every control's role and name

struct SpokenControl {
  bool cmp;  // in the comparison window, else the main window
  const char* name;
  QAccessible::Role role;
  // The exact accessible name expected; it may differ from the shown caption, e.g. by dropping a
  // colon.
  const char* spoken;
  const char* labelled_by;  // nullptr: no label describes it
};

// Lets gtest print a parameter by its control name.
void PrintTo(const SpokenControl& c, std::ostream* os) { *os << c.name; }

// A name such as lbl1 occurs in both windows, so cmp tells them apart; within one window each name
// occurs once.
const SpokenControl kSpoken[] = {
    {false, "mmoMD5", QAccessible::EditableText, "结果列表", nullptr},
    {false, "grp1", QAccessible::Grouping, "文件MD5", nullptr},
    {false, "lbl1", QAccessible::StaticText, "拖放任意文件到本窗口中，将自动生成其对应的 MD5 值。",
     nullptr},
    {false, "lbl2", QAccessible::StaticText, "正在处理：", nullptr},
    {false, "edtMD5FileName", QAccessible::EditableText, "正在处理", "lbl2"},
    {false, "pbMD5Process", QAccessible::ProgressBar, "文件MD5", nullptr},
    {false, "grp2", QAccessible::Grouping, "字符串MD5", nullptr},
    {false, "edtMD5String", QAccessible::EditableText, "字符串MD5", nullptr},
    {false, "btnMD5StrCompute", QAccessible::Button, "计算", nullptr},
    {true, "Label1", QAccessible::StaticText, "MD5值1：", nullptr},
    {true, "lbl1", QAccessible::StaticText, "MD5值2：", nullptr},
    {true, "edtMD51", QAccessible::EditableText, "MD5值1", "Label1"},
    {true, "edtMD52", QAccessible::EditableText, "MD5值2", "lbl1"},
    {true, "btnMD5Cmp", QAccessible::Button, "比较", nullptr},
    {true, "btnClose", QAccessible::Button, "关闭", nullptr},
    {true, "chkCaseSen", QAccessible::CheckBox, "大小写敏感", nullptr},
};

// OpenWindows and CloseWindows come from SharedProgramWindows, so one set of windows serves every
// parameter of the suite.
class SpokenAs : public SharedProgramWindows, public ::testing::TestWithParam<SpokenControl> {
 protected:
  static void SetUpTestSuite() { OpenWindows(); }
  static void TearDownTestSuite() { CloseWindows(); }
};

TEST_P(SpokenAs, RoleNameAndLabel) {
  const SpokenControl& c = GetParam();
  // The comparison form is cast to the common TForm base so that both branches of the conditional
  // have one type.
  TForm* form = c.cmp ? static_cast<TForm*>(FormMD5Cmp) : FormMain;
  TControl* control = ControlOf(form, c.name);
  ASSERT_NE(control, nullptr);
  QWidget* w = control->Widget();
  QAccessibleInterface* a = Accessible(w);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), c.role) << "role " << a->role();
  EXPECT_EQ(S(a->text(QAccessible::Name)), c.spoken);
  std::vector<QWidget*> labels = LabelsOf(w);
  // For a labelled control both directions are checked: exactly that label describes the control,
  // and the label's buddy is the control.
  if (c.labelled_by) {
    QWidget* label = ControlOf(form, c.labelled_by)->Widget();
    EXPECT_EQ(labels, std::vector<QWidget*>{label}) << "not described by " << c.labelled_by;
    EXPECT_EQ(static_cast<QLabel*>(label)->buddy(), w);
  } else {
    EXPECT_TRUE(labels.empty()) << "a label describes " << c.name;
  }
}

// The generator names each case Main_<name> or Cmp_<name>. These names are unique because a
// control name recurs only across the two windows.
INSTANTIATE_TEST_SUITE_P(BothWindows, SpokenAs, ::testing::ValuesIn(kSpoken),
                         [](const ::testing::TestParamInfo<SpokenControl>& param_info) {
                           return std::string(param_info.param.cmp ? "Cmp_" : "Main_") +
                                  param_info.param.name;
                         });

class Spoken : public SharedProgramWindows, public ::testing::Test {
 protected:
  static void SetUpTestSuite() { OpenWindows(); }
  static void TearDownTestSuite() { CloseWindows(); }
};

// A control added to a layout later gets a name too, or this says which one has none.
TEST_F(Spoken, EveryControlOfBothWindowsHasAName) {
  // Each window is spoken by its title and has the Window role; then every control on it must have
  // a non-empty name.
  for (TForm* form : {static_cast<TForm*>(FormMain), static_cast<TForm*>(FormMD5Cmp)}) {
    EXPECT_EQ(NameOf(form->Widget()), S(form->Widget()->windowTitle()));
    EXPECT_EQ(Accessible(form->Widget())->role(), QAccessible::Window);
    for (int i = 0; i < form->ComponentCount(); ++i) {
      // Components that are not TControl are skipped.
      auto* c = dynamic_cast<TControl*>(form->Components(i));
      if (!c) continue;
      EXPECT_FALSE(NameOf(c->Widget()).empty()) << form->Name() << "." << c->Name();
    }
  }
}

// Naming is for the reader only: the window shows what its layout says.
TEST_F(Spoken, NamesChangeNoShownText) {
  // Shown text stays as the layout has it: labels keep their colon and edits stay empty, while the
  // edit's spoken name, 正在处理, has no colon.
  EXPECT_EQ(S(static_cast<QLabel*>(FormMain->lbl2->Widget())->text()), "正在处理：");
  EXPECT_EQ(S(static_cast<QLabel*>(FormMD5Cmp->Label1->Widget())->text()), "MD5值1：");
  EXPECT_TRUE(static_cast<QLineEdit*>(FormMain->edtMD5FileName->Widget())->text().isEmpty());
  EXPECT_TRUE(static_cast<QLineEdit*>(FormMD5Cmp->edtMD51->Widget())->text().isEmpty());
  EXPECT_TRUE(FormMain->mmoMD5->Widget()->toolTip().isEmpty());
}

// The reader reads the result list's text: the result lines as the list shows them.
TEST_F(Spoken, TheResultListReadsItsLines) {
  // The test stops unless the C.UTF-8 locale could be set.
  ScopedLocale locale("C.UTF-8");
  ASSERT_TRUE(locale.Ok());
  // Every message box shown during the test is recorded, and the last check requires that none
  // appeared.
  MessageBoxRecorder boxes;
  // Clearing the list first makes the single computed line its whole content.
  FormMain->mmoMD5->Lines()->Clear();
  const std::string text = "读屏 abc";
  FormMain->edtMD5String->SetText(text);
  FormMain->btnMD5StrCompute->Click();
  ASSERT_TRUE(WaitForAllJobs());
  // A result line is the digest, three spaces, then the input text.
  const std::string line = OpenSslMd5(text) + "   " + text;
  ASSERT_EQ(ResultLines(), std::vector<std::string>{line});

  QAccessibleInterface* a = Accessible(FormMain->mmoMD5->Widget());
  ASSERT_NE(a, nullptr);
  QAccessibleTextInterface* t = a->textInterface();
  ASSERT_NE(t, nullptr) << "the list offers no text to the reader";
  // The reader's whole text, from character 0 to characterCount, is that line plus a trailing
  // newline.
  EXPECT_EQ(S(t->text(0, t->characterCount())), line + "\n");
  // The reader sees the result list and the file-name box as read-only, and the string box as
  // editable.
  EXPECT_TRUE(a->state().readOnly);
  EXPECT_FALSE(Accessible(FormMain->edtMD5String->Widget())->state().readOnly);
  EXPECT_TRUE(Accessible(FormMain->edtMD5FileName->Widget())->state().readOnly);
  EXPECT_TRUE(boxes.Shown().empty());
}

// ---- The naming rule, on layouts of the test's own

class TNamingForm : public TForm {
 public:
  TGroupBox* grp = nullptr;
  TLabel* lblA = nullptr;
  TLabel* lblB = nullptr;
  TEdit* edt = nullptr;
  TMemo* mmo = nullptr;
  TProgressBar* pb = nullptr;
  // ReadLayout runs in the constructor, so a test's layout override must be in place before
  // construction and can be removed right after.
  explicit TNamingForm(TComponent* Owner) : TForm(Owner) {
    ReadLayout("TNAMINGFORM",
               {Field("grp", grp), Field("lblA", lblA), Field("lblB", lblB), Field("edt", edt),
                Field("mmo", mmo), Field("pb", pb)},
               {});
  }
};

// One layout and the names the reader should get for edt, mmo and pb; an empty string means the
// control stays unnamed.
struct NamingCase {
  const char* label;
  // Objects inside the group box, then beside it on the window; each "name: class" with
  // "Left Top Width Height" and more properties. Unused ones go far below.
  std::string in_group;
  std::string on_window;
  const char* edt_name;
  const char* edt_label;  // nullptr: none
  const char* mmo_name;
  const char* pb_name;
};

void PrintTo(const NamingCase& c, std::ostream* os) { *os << c.label; }

// Builds one layout object block: a header line, the four bounds on their own lines, any extra
// property lines, then end. For example, Object("pb", "TProgressBar", 8, 460, 100, 12) gives
// "object pb: TProgressBar" with Left = 8 through Height = 12. Text passed in more must end in a
// newline.
std::string Object(const char* name, const char* cls, int l, int t, int w, int h,
                   const std::string& more = "") {
  return std::string("object ") + name + ": " + cls + "\n Left = " + std::to_string(l) +
         "\n Top = " + std::to_string(t) + "\n Width = " + std::to_string(w) +
         "\n Height = " + std::to_string(h) + "\n" + more + "end\n";
}
// Labels are always 12 px high; the caption is wrapped in single quotes.
std::string Label(const char* name, int l, int t, int w, const std::string& caption) {
  return Object(name, "TLabel", l, t, w, 12, " Caption = '" + caption + "'\n");
}
// The edit is always edt, 100 by 20 px.
std::string Edit(int l, int t) { return Object("edt", "TEdit", l, t, 100, 20); }
// A read-only memo below the group box. Only the last case uses a memo without ReadOnly, and that
// case expects the memo to stay unnamed.
const std::string kMemo = Object("mmo", "TMemo", 8, 400, 100, 40, " ReadOnly = True\n");
const std::string kBar = Object("pb", "TProgressBar", 8, 460, 100, 12);
// Labels parked at Top 300 and 330, far below the edit's row, so they exist for the form's fields
// but sit beside nothing.
const std::string kFarA = Label("lblA", 8, 300, 40, "远A");
const std::string kFarB = Label("lblB", 8, 330, 40, "远B");

// Every case places all six field objects (grp, lblA, lblB, edt, mmo, pb). In LabelLeftOnTheRow
// the label spans x 8 to 68 and y 24 to 36, and the edit starts at x 71 and spans y 20 to 40. The
// label is therefore left of the edit on its row, and its caption without the colon names the
// edit. In the cases where no label qualifies, the edit is expected to take the group box's
// caption, 组, and to have no label relation.
const NamingCase kNaming[] = {
    {"LabelLeftOnTheRow", Label("lblA", 8, 24, 60, "正在处理：") + Edit(71, 20) + kFarB,
     kMemo + kBar, "正在处理", "lblA", "", ""},
    {"AsciiColonAndSpaces", Label("lblA", 8, 24, 60, "Name : ") + Edit(71, 24) + kFarB,
     kMemo + kBar, "Name", "lblA", "", ""},
    {"NoColon", Label("lblA", 8, 24, 60, "路径") + Edit(71, 24) + kFarB, kMemo + kBar, "路径",
     "lblA", "", ""},
    {"NearestOfTwoOnTheRow",
     Label("lblA", 8, 24, 30, "远") + Label("lblB", 40, 24, 30, "近：") + Edit(71, 24),
     kMemo + kBar, "近", "lblB", "", ""},
    {"LabelAboveIsNotBeside", Label("lblA", 71, 8, 60, "上面：") + Edit(71, 24) + kFarB,
     kMemo + kBar, "组", nullptr, "", ""},
    {"LabelRightIsNotBeside", Edit(8, 24) + Label("lblA", 120, 24, 60, "右边：") + kFarB,
     kMemo + kBar, "组", nullptr, "", ""},
    {"LabelOverlappingTheBoxIsNotBeside", Label("lblA", 8, 24, 80, "压住：") + Edit(71, 24) + kFarB,
     kMemo + kBar, "组", nullptr, "", ""},
    {"LabelOnAnotherParentIsNotBeside", Edit(71, 24) + kFarB,
     Label("lblA", 8, 400, 60, "外面：") + kMemo + kBar, "组", nullptr, "", ""},
    {"LabelsNameMemoAndBarToo", Edit(71, 24),
     Label("lblA", 8, 400, 60, "列表：") + Label("lblB", 8, 460, 60, "进度条：") +
         Object("mmo", "TMemo", 70, 400, 100, 40, " ReadOnly = True\n") +
         Object("pb", "TProgressBar", 70, 460, 100, 12),
     "组", nullptr, "列表", "进度条"},
    {"AnEditableMemoAndABarThatNothingNamesStayUnnamed", kFarA + kFarB + Edit(71, 24),
     Object("mmo", "TMemo", 8, 400, 100, 40) + kBar, "组", nullptr, "", ""},
};

class NamingRule : public ::testing::TestWithParam<NamingCase> {};

TEST_P(NamingRule, NamesTheCaptionlessControls) {
  const NamingCase& c = GetParam();
  // The group box fills the top 380 px of a 400 by 500 client area, so objects in on_window at Top
  // 400 or lower lie beside it on the window, not inside it.
  std::string layout =
      "object NamingForm: TNamingForm\n ClientWidth = 400\n ClientHeight = 500\n" +
      Object("grp", "TGroupBox", 0, 0, 400, 380, " Caption = '组：'\n" + c.in_group) + c.on_window +
      "end\n";
  // The override is cleared right after the form is built, so it does not outlive this case.
  platform::SetLayoutResourceOverride("TNAMINGFORM", layout.c_str());
  TComponent owner(nullptr);
  auto* form = new TNamingForm(&owner);
  platform::SetLayoutResourceOverride("TNAMINGFORM", nullptr);

  EXPECT_EQ(NameOf(form->edt->Widget()), c.edt_name);
  EXPECT_EQ(NameOf(form->mmo->Widget()), c.mmo_name);
  EXPECT_EQ(NameOf(form->pb->Widget()), c.pb_name);
  // LabelsOf drops group boxes, so a case that falls back to the group's caption expects an empty
  // label list.
  std::vector<QWidget*> labels = LabelsOf(form->edt->Widget());
  if (c.edt_label) {
    EXPECT_EQ(labels, std::vector<QWidget*>{ControlOf(form, c.edt_label)->Widget()});
  } else {
    EXPECT_TRUE(labels.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, NamingRule, ::testing::ValuesIn(kNaming),
                         [](const ::testing::TestParamInfo<NamingCase>& param_info) {
                           return std::string(param_info.param.label);
                         });

// ---- The keyboard alone

class Keyboard : public ::testing::Test {
 protected:
  // Each test gets fresh windows. locale_ is built before SetUp runs, so its result is checked
  // here. Key tests start only once the main window is active.
  void SetUp() override {
    ASSERT_TRUE(locale_.Ok());
    windows_ = std::make_unique<ProgramWindows>();
    QWidget* window = FormMain->Widget();
    window->activateWindow();
    ASSERT_TRUE(WaitUntil([window] { return QApplication::activeWindow() == window; }));
  }
  // Hides a menu left open by a test before the windows are destroyed.
  void TearDown() override {
    if (Menu()->isVisible()) Menu()->hide();
    windows_.reset();
  }
  // The cast relies on the result list's widget being a QPlainTextEdit.
  static QPlainTextEdit* Memo() { return static_cast<QPlainTextEdit*>(FormMain->mmoMD5->Widget()); }
  static QMenu* Menu() { return FormMain->pm1->Menu(); }

  // Two result lines, from the keyboard: the string typed into its box, then Space on 计算.
  static void TypeAndComputeTwoStrings() {
    // For each string: set the text, move focus to the compute button, press Space with " " as the
    // key text, then wait for the worker jobs so that line has landed before the next string.
    for (const char* text : {"abc", "中文"}) {
      FormMain->edtMD5String->SetText(text);
      QWidget* button = FormMain->btnMD5StrCompute->Widget();
      button->setFocus(Qt::TabFocusReason);
      ASSERT_TRUE(WaitUntil([button] { return QApplication::focusWidget() == button; }));
      Press(button, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
      ASSERT_TRUE(WaitForAllJobs());
    }
    ASSERT_EQ(ResultLines(), (std::vector<std::string>{OpenSslMd5("abc") + "   abc",
                                                       OpenSslMd5("中文") + "   中文"}));
  }

  static void FocusMemo() {
    Memo()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitUntil([] { return QApplication::focusWidget() == Memo(); }));
  }

  // Members are destroyed in reverse order, so locale_ outlives the recorder and the windows.
  ScopedLocale locale_{"C.UTF-8"};
  MessageBoxRecorder boxes_;
  std::unique_ptr<ProgramWindows> windows_;
};

// Each control that takes the focus, in the order Tab visits it from the window's first;
// the chain wraps round to that first control.
std::vector<QWidget*> TabCycle(QWidget* first) {
  // Each Tab press goes to the current focus holder. After 20 presses without coming back to
  // first, the trailing nullptr makes the comparison with an expected list fail.
  std::vector<QWidget*> seen;
  first->setFocus(Qt::TabFocusReason);
  if (!WaitUntil([first] { return QApplication::focusWidget() == first; })) return seen;
  seen.push_back(first);
  for (int i = 0; i < 20; ++i) {
    Press(QApplication::focusWidget(), Qt::Key_Tab);
    if (QApplication::focusWidget() == first) return seen;
    seen.push_back(QApplication::focusWidget());
  }
  seen.push_back(nullptr);  // never came back
  return seen;
}

// Every control that takes input is reached, in the layouts' order.
TEST_F(Keyboard, TabReachesEveryControlInTheLayoutsOrder) {
  // Checked before TabCycle moves the focus, because the window should start with focus on the
  // result list.
  EXPECT_EQ(QApplication::focusWidget(), Memo()) << "the window starts on its first control";
  std::vector<QWidget*> main = {Memo(), FormMain->edtMD5FileName->Widget(),
                                FormMain->edtMD5String->Widget(),
                                FormMain->btnMD5StrCompute->Widget()};
  // The expected chain is four controls long; the labels, group boxes and the progress bar are not
  // in it.
  EXPECT_EQ(TabCycle(Memo()), main);

  FormMD5Cmp->Show();
  QWidget* cmp = FormMD5Cmp->Widget();
  ASSERT_TRUE(WaitUntil([cmp] { return QApplication::activeWindow() == cmp; }));
  // The comparison window, once active, should start with focus on its first edit.
  EXPECT_EQ(QApplication::focusWidget(), FormMD5Cmp->edtMD51->Widget());
  std::vector<QWidget*> compare = {FormMD5Cmp->edtMD51->Widget(), FormMD5Cmp->edtMD52->Widget(),
                                   FormMD5Cmp->btnMD5Cmp->Widget(), FormMD5Cmp->btnClose->Widget(),
                                   FormMD5Cmp->chkCaseSen->Widget()};
  EXPECT_EQ(TabCycle(FormMD5Cmp->edtMD51->Widget()), compare);
  FormMD5Cmp->Hide();
}

// opens says whether this key combination must show the popup menu.
struct MenuKey {
  const char* label;
  Qt::Key key;
  Qt::KeyboardModifiers mods;
  bool opens;
};

void PrintTo(const MenuKey& k, std::ostream* os) { *os << k.label; }

class KeyboardMenu : public Keyboard, public ::testing::WithParamInterface<MenuKey> {};

// The menu opens under the caret, at the end of the selection, wherever the pointer is.
TEST_P(KeyboardMenu, OpensAtTheCaretOnlyForItsKeys) {
  const MenuKey& k = GetParam();
  TypeAndComputeTwoStrings();
  FocusMemo();
  // The second line starts at 32 + 3 + 3 + 1 = 39: the first line's 32-character digest, three
  // spaces, "abc" and a newline. The next call selects that line's 32-character digest.
  const int line2 = 32 + 3 + 3 + 1;
  FormMain->mmoMD5->SetSelection(line2, 32);
  // Puts the pointer near the window's corner, away from the caret, so a menu opened at the
  // pointer fails the position checks.
  QCursor::setPos(FormMain->Widget()->mapToGlobal(QPoint(5, 5)));

  Press(Memo(), k.key, k.mods);
  // For a key that must not open the menu, a short 300 ms wait gives a wrongly opened menu time to
  // appear before the check.
  if (!k.opens) {
    WaitUntil([] { return Menu()->isVisible(); }, 300);
    EXPECT_FALSE(Menu()->isVisible());
    return;
  }
  ASSERT_TRUE(WaitUntil([] { return Menu()->isVisible(); }, 5000)) << "no menu";
  EXPECT_TRUE(FormMain->mniCopy->Enabled()) << "OnPopup did not run, or saw no selection";
  QRect caret = Memo()->cursorRect();
  // The caret's left edge, one pixel below its bottom, mapped from viewport to screen coordinates;
  // after the selection the caret sits at its end.
  QPoint expected = Memo()->viewport()->mapToGlobal(QPoint(caret.left(), caret.bottom() + 1));
  EXPECT_EQ(Menu()->pos(), expected);
  QRect line = QRect(Memo()->viewport()->mapToGlobal(caret.topLeft()), caret.size());
  // More than 100 px right of the viewport's left edge means past the 32-digit digest, not at the
  // start of the line.
  EXPECT_GT(Menu()->pos().x(), Memo()->viewport()->mapToGlobal(QPoint(0, 0)).x() + 100)
      << "not at the end of the selection";
  EXPECT_LE(std::abs(Menu()->pos().y() - line.bottom()), 2) << "not on the selected line";
}

// Only the menu key and Shift+F10 open the menu; F10 alone, Ctrl+Shift+F10 and Shift+F9 must not.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyboardMenu,
    ::testing::Values(MenuKey{"MenuKey", Qt::Key_Menu, Qt::NoModifier, true},
                      MenuKey{"ShiftF10", Qt::Key_F10, Qt::ShiftModifier, true},
                      MenuKey{"F10Alone", Qt::Key_F10, Qt::NoModifier, false},
                      MenuKey{"CtrlShiftF10", Qt::Key_F10, Qt::ControlModifier | Qt::ShiftModifier,
                              false},
                      MenuKey{"ShiftF9", Qt::Key_F9, Qt::ShiftModifier, false}),
    [](const ::testing::TestParamInfo<MenuKey>& param_info) {
      return std::string(param_info.param.label);
    });

// What the window system sends for the menu key, on its own: a keyboard context menu event.
TEST_F(Keyboard, TheWindowSystemsMenuEventOpensAtTheCaretNotThePointer) {
  TypeAndComputeTwoStrings();
  FocusMemo();
  // The caret is at the start with nothing selected, so the copy item is expected to be disabled.
  Memo()->moveCursor(QTextCursor::Start);
  QPoint pointer = FormMain->Widget()->mapToGlobal(QPoint(300, 40));
  // A keyboard-reason context menu event that carries the pointer position 300,40 in the window;
  // the menu has to ignore that position and open at the caret.
  QContextMenuEvent event(QContextMenuEvent::Keyboard, Memo()->mapFromGlobal(pointer), pointer);
  QCoreApplication::sendEvent(Memo(), &event);
  ASSERT_TRUE(WaitUntil([] { return Menu()->isVisible(); }, 5000)) << "no menu";
  EXPECT_FALSE(FormMain->mniCopy->Enabled());
  EXPECT_NE(Menu()->pos(), pointer);
  QRect caret = Memo()->cursorRect();
  EXPECT_EQ(Menu()->pos(),
            Memo()->viewport()->mapToGlobal(QPoint(caret.left(), caret.bottom() + 1)));
  // Once open, the key again does not open it twice over.
  Press(Memo(), Qt::Key_Menu);
  EXPECT_TRUE(Menu()->isVisible());
}

// A caret scrolled out of sight: the menu stays on the list.
TEST_F(Keyboard, MenuForACaretOutOfSightStaysOnTheList) {
  TypeAndComputeTwoStrings();
  // Two result lines plus 30 added lines; the count is awaited before the test scrolls.
  const int lines = FormMain->mmoMD5->Lines()->Count() + 30;
  for (int i = 0; i < 30; ++i) FormMain->mmoMD5->Lines()->Add("line " + std::to_string(i));
  ASSERT_TRUE(WaitUntil([&] { return FormMain->mmoMD5->Lines()->Count() == lines; }));
  FocusMemo();
  Memo()->moveCursor(QTextCursor::Start);
  // Until the list has laid the lines out, its scroll bar has no range to scroll the caret away.
  QScrollBar* bar = Memo()->verticalScrollBar();
  ASSERT_TRUE(WaitUntil([&] {
    bar->setValue(bar->maximum());
    return !Memo()->viewport()->rect().contains(Memo()->cursorRect().bottomLeft());
  })) << "the caret stays in sight at the end of the list";
  Press(Memo(), Qt::Key_F10, Qt::ShiftModifier);
  ASSERT_TRUE(WaitUntil([] { return Menu()->isVisible(); }, 5000)) << "no menu";
  // The menu's top-left corner must fall inside the viewport in screen coordinates, even though
  // the caret itself is out of view.
  QRect list(Memo()->viewport()->mapToGlobal(QPoint(0, 0)), Memo()->viewport()->size());
  EXPECT_TRUE(list.contains(Menu()->pos())) << "the menu opened away from the list";
}

// From the keyboard alone: select a digest, Shift+F10, Down, Return: 比较MD5值 opens the
// comparison window with the digest; Space ticks the case box.
TEST_F(Keyboard, ChoosesCompareFromTheMenuWithKeys) {
  TypeAndComputeTwoStrings();
  FocusMemo();
  FormMain->mmoMD5->SetSelection(0, 35);  // the digest and its three spaces
  Press(Memo(), Qt::Key_F10, Qt::ShiftModifier);
  ASSERT_TRUE(WaitUntil([] { return Menu()->isVisible(); }, 5000)) << "no menu";
  Press(Menu(), Qt::Key_Down);
  EXPECT_EQ(Menu()->activeAction(), FormMain->mniMD5CMP->Action());
  Press(Menu(), Qt::Key_Return);
  QWidget* cmp = FormMD5Cmp->Widget();
  ASSERT_TRUE(WaitUntil([cmp] { return cmp->isVisible(); }, 5000)) << "no comparison window";
  // The selection held the digest and three spaces, but the first edit gets the bare digest of
  // "abc".
  EXPECT_EQ(FormMD5Cmp->edtMD51->Text(), OpenSslMd5("abc"));

  ASSERT_TRUE(WaitUntil([cmp] { return QApplication::activeWindow() == cmp; }));
  QWidget* check = FormMD5Cmp->chkCaseSen->Widget();
  check->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(WaitUntil([check] { return QApplication::focusWidget() == check; }));
  // Space is sent with " " as its text, as a real key press carries.
  Press(check, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  EXPECT_TRUE(FormMD5Cmp->chkCaseSen->Checked());
  FormMD5Cmp->Close();
}

// A focused button takes Return and the keypad's Enter too, in both windows.
TEST_F(Keyboard, ReturnAndEnterPressTheFocusedButton) {
  // lines counts the results so far; each key must add exactly one line.
  int lines = 0;
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Enter");
    FormMain->edtMD5String->SetText("abc");
    QWidget* button = FormMain->btnMD5StrCompute->Widget();
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitUntil([button] { return QApplication::focusWidget() == button; }));
    // Keypad Enter is sent with KeypadModifier, the way the keypad key is reported.
    Press(button, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    ASSERT_TRUE(WaitForAllJobs());
    EXPECT_EQ(ResultLines().size(), static_cast<std::size_t>(++lines));
  }

  FormMD5Cmp->Show();
  QWidget* cmp = FormMD5Cmp->Widget();
  ASSERT_TRUE(WaitUntil([cmp] { return QApplication::activeWindow() == cmp; }));
  // With equal texts in both boxes, Return on 比较 must show exactly one message box.
  FormMD5Cmp->edtMD51->SetText("A");
  FormMD5Cmp->edtMD52->SetText("A");
  QWidget* compare = FormMD5Cmp->btnMD5Cmp->Widget();
  compare->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(WaitUntil([compare] { return QApplication::focusWidget() == compare; }));
  Press(compare, Qt::Key_Return);
  EXPECT_EQ(boxes_.Shown().size(), 1u) << "Return on 比较 showed no answer";
  FormMD5Cmp->Close();
}

}  // namespace
