// The main window as its layout resource describes it, read back from the real Qt widgets.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/support/Layout.h"
#include "tests/support/QtText.h"
#include "tests/support/TestSupport.h"
#include "ui/frmMain.h"

namespace {

using testing_support::CaptionOf;
using testing_support::IntegerOf;
using testing_support::IsA;
using testing_support::LayoutGeometry;
using testing_support::S;
using testing_support::SharedProgramWindows;
using testing_support::WaitUntil;

// One row per component of the main window, read by MatchesTheLayout: a non-null parent selects
// the checks for a visual control, a null parent the checks for the popup menu, and settings, when
// set, runs last for checks that only one control needs.
struct ControlRow {
  const char* name;
  const char* vcl_class;
  bool (*is_class)(TComponent*);
  const char* qt_class;
  const char* parent;   // "" for the window; nullptr for a component that is not visual
  const char* caption;  // nullptr: none to check
  int tab_order;        // -1: takes no part in the tab order
  // Receives the component found by name and casts it itself, so its cast must agree with
  // is_class; an ASSERT inside it returns only from the lambda, ending just that row's remaining
  // checks.
  std::function<void(TComponent*)> settings;
};

// Lets gtest print a row by its name in failure messages instead of dumping the struct's bytes.
void PrintTo(const ControlRow& row, std::ostream* os) { *os << row.name; }

// Tab orders count within each parent, so edtMD5FileName in grp1 and edtMD5String in grp2 both
// have 0. NoControlRunsIntoAnother compares each pair once by position in this array.
const ControlRow kMainControls[] = {
    {"mmoMD5", "TMemo", &IsA<TMemo>, "QPlainTextEdit", "", nullptr, 0,
     [](TComponent* c) {
       auto* memo = static_cast<TMemo*>(c);
       auto* edit = qobject_cast<QPlainTextEdit*>(memo->Widget());
       ASSERT_NE(edit, nullptr);
       EXPECT_TRUE(edit->isReadOnly());
       // The interaction flags are checked as well as isReadOnly, so the list must both report
       // read-only and lack the editable flag.
       EXPECT_FALSE(edit->textInteractionFlags() & Qt::TextEditable);
       // Read-only still lets the user select, with the mouse and the keyboard.
       EXPECT_TRUE(edit->textInteractionFlags() & Qt::TextSelectableByKeyboard);
       EXPECT_TRUE(edit->textInteractionFlags() & Qt::TextSelectableByMouse);
       // With the wrap at the widget's width checked below, no line is wider than the box, so a
       // horizontal bar is never needed.
       EXPECT_EQ(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
       EXPECT_EQ(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
       // isVisibleTo asks relative to the edit itself, so the check holds for an empty list;
       // AlwaysOn must show the bar even with nothing to scroll.
       EXPECT_TRUE(edit->verticalScrollBar()->isVisibleTo(edit)) << "shown with nothing to scroll";
       EXPECT_FALSE(memo->HideSelection());
       // The selection stays as visible when the list loses the focus.
       QPalette pal = edit->palette();
       EXPECT_EQ(pal.color(QPalette::Inactive, QPalette::Highlight),
                 pal.color(QPalette::Active, QPalette::Highlight));
       EXPECT_EQ(pal.color(QPalette::Inactive, QPalette::HighlightedText),
                 pal.color(QPalette::Active, QPalette::HighlightedText));
       EXPECT_TRUE(memo->WordWrap());
       EXPECT_EQ(edit->lineWrapMode(), QPlainTextEdit::WidgetWidth);
       EXPECT_EQ(memo->PopupMenu(), FormMain->pm1);
       // With CustomContextMenu Qt shows no menu of its own and leaves the request to the program,
       // which is how pm1 can appear in the list; RightClickInTheListOpensPm1 exercises it.
       EXPECT_EQ(edit->contextMenuPolicy(), Qt::CustomContextMenu);
     }},
    {"grp1", "TGroupBox", &IsA<TGroupBox>, "QGroupBox", "", "文件MD5", 1, nullptr},
    {"lbl1", "TLabel", &IsA<TLabel>, "QLabel", "grp1",
     "拖放任意文件到本窗口中，将自动生成其对应的 MD5 值。", -1, nullptr},
    {"lbl2", "TLabel", &IsA<TLabel>, "QLabel", "grp1", "正在处理：", -1, nullptr},
    {"edtMD5FileName", "TEdit", &IsA<TEdit>, "QLineEdit", "grp1", nullptr, 0,
     [](TComponent* c) {
       auto* edit = static_cast<TEdit*>(c);
       auto* line = qobject_cast<QLineEdit*>(edit->Widget());
       ASSERT_NE(line, nullptr);
       EXPECT_TRUE(line->isReadOnly());
       // The colour set on the control must reach the Qt palette: the Base colour compared below
       // is what a line edit paints its background with.
       EXPECT_EQ(edit->Color(), clBtnFace);
       // The box is drawn in the window's face colour, not the usual edit background.
       EXPECT_EQ(line->palette().color(QPalette::Active, QPalette::Base),
                 FormMain->Widget()->palette().color(QPalette::Active, QPalette::Window));
     }},
    {"pbMD5Process", "TProgressBar", &IsA<TProgressBar>, "QProgressBar", "grp1", nullptr, 1,
     [](TComponent* c) {
       auto* pb = static_cast<TProgressBar*>(c);
       auto* bar = qobject_cast<QProgressBar*>(pb->Widget());
       ASSERT_NE(bar, nullptr);
       EXPECT_EQ(pb->Min(), 0);
       EXPECT_EQ(pb->Max(), 100);
       EXPECT_EQ(bar->minimum(), 0);
       EXPECT_EQ(bar->maximum(), 100);
       EXPECT_FALSE(bar->isTextVisible()) << "a plain bar, no percentage";
     }},
    {"grp2", "TGroupBox", &IsA<TGroupBox>, "QGroupBox", "", "字符串MD5", 2, nullptr},
    {"edtMD5String", "TEdit", &IsA<TEdit>, "QLineEdit", "grp2", "", 0,
     [](TComponent* c) {
       auto* line = qobject_cast<QLineEdit*>(static_cast<TEdit*>(c)->Widget());
       ASSERT_NE(line, nullptr);
       EXPECT_FALSE(line->isReadOnly());
       EXPECT_TRUE(line->isEnabled());
     }},
    {"btnMD5StrCompute", "TButton", &IsA<TButton>, "QPushButton", "grp2", "计算", 1,
     [](TComponent* c) { EXPECT_TRUE(static_cast<TButton*>(c)->Widget()->isEnabled()); }},
    {"pm1", "TPopupMenu", &IsA<TPopupMenu>, "QMenu", nullptr, nullptr, -1,
     [](TComponent* c) {
       auto* pm = static_cast<TPopupMenu*>(c);
       // The action texts below are compared exactly as the layout gives them.
       EXPECT_EQ(pm->AutoHotkeys(), maManual);
       // Item order and the QMenu's action order must agree: 0 is the comparison entry, 1 is the
       // copy entry.
       ASSERT_EQ(pm->Count(), 2);
       EXPECT_EQ(pm->Items(0), FormMain->mniMD5CMP);
       EXPECT_EQ(pm->Items(1), FormMain->mniCopy);
       QList<QAction*> actions = pm->Menu()->actions();
       ASSERT_EQ(actions.size(), 2);
       EXPECT_EQ(actions[0], FormMain->mniMD5CMP->Action());
       EXPECT_EQ(S(actions[0]->text()), "比较MD5值");
       EXPECT_EQ(actions[1], FormMain->mniCopy->Action());
       EXPECT_EQ(S(actions[1]->text()), "复制");
     }},
};

// The windows are opened once for all rows, so checks in one row's settings must leave nothing
// changed that another row reads.
class MainWindowControl : public SharedProgramWindows, public ::testing::TestWithParam<ControlRow> {
 protected:
  static void SetUpTestSuite() { OpenWindows(); }
  static void TearDownTestSuite() { CloseWindows(); }
};

TEST_P(MainWindowControl, MatchesTheLayout) {
  const ControlRow& row = GetParam();
  TComponent* c = FormMain->FindComponent(row.name);
  ASSERT_NE(c, nullptr) << row.name << " is not a component of the window";
  EXPECT_TRUE(row.is_class(c)) << row.name << " is not a " << row.vcl_class;

  // A non-null parent marks a visual control; an empty string names the window itself rather than
  // a component.
  if (row.parent) {
    auto* control = dynamic_cast<TControl*>(c);
    ASSERT_NE(control, nullptr);
    QWidget* w = control->Widget();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->inherits(row.qt_class)) << w->metaObject()->className();
    // A named parent must be a TWinControl; otherwise the cast yields nullptr and the next
    // assertion stops the row.
    TWinControl* parent =
        *row.parent ? dynamic_cast<TWinControl*>(FormMain->FindComponent(row.parent)) : FormMain;
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(control->Parent(), parent);
    EXPECT_EQ(w->parentWidget(), parent->Widget());
    // The expected rectangle comes from the TFORMMAIN layout resource; both sides go through S so
    // a mismatch prints the two rectangles.
    EXPECT_EQ(S(w->geometry()), S(LayoutGeometry("TFORMMAIN", row.name)));
    // The parent's rect starts at 0,0 and the child's geometry is in the parent's coordinates, so
    // this compares like with like.
    EXPECT_TRUE(parent->Widget()->rect().contains(w->geometry()))
        << "sticks out of " << (*row.parent ? row.parent : "the window");
    EXPECT_TRUE(w->isVisible());
    if (row.caption) {
      EXPECT_EQ(S(CaptionOf(w)), row.caption);
    }
    EXPECT_EQ(control->TabOrder(), row.tab_order);
    // The window's font reaches every control.
    EXPECT_EQ(w->font().pixelSize(), 12);
    EXPECT_EQ(S(w->font().families().value(0)), "宋体");
  } else {
    auto* menu = dynamic_cast<TPopupMenu*>(c);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->Menu()->inherits(row.qt_class));
    EXPECT_FALSE(menu->Menu()->isVisible());
  }
  // A nullptr settings entry, as for the group boxes and labels, skips this step.
  if (row.settings) row.settings(c);
}

// The fourth argument names each instance after its row, for example
// Layout/MainWindowControl.MatchesTheLayout/mmoMD5; the names must be unique and contain only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Layout, MainWindowControl, ::testing::ValuesIn(kMainControls),
                         [](const ::testing::TestParamInfo<ControlRow>& param_info) {
                           return std::string(param_info.param.name);
                         });

class MainWindow : public SharedProgramWindows, public ::testing::Test {
 protected:
  static void SetUpTestSuite() { OpenWindows(); }
  static void TearDownTestSuite() { CloseWindows(); }
};

// Nothing in the layout beyond the table: each component is a row, or an item of pm1.
TEST_F(MainWindow, HasNoComponentOutsideTheTable) {
  // The two menu items are components of the window but have no rows, so they are added by hand.
  std::set<std::string> expected = {"mniMD5CMP", "mniCopy"};
  for (const ControlRow& row : kMainControls) expected.insert(row.name);
  std::set<std::string> actual;
  // Compared as sets, a component missing from the table and a row missing from the window both
  // show in the failure's difference.
  for (int i = 0; i < FormMain->ComponentCount(); ++i)
    actual.insert(FormMain->Components(i)->Name());
  EXPECT_EQ(actual, expected);
}

// A caption drawn wider than designed runs under its neighbour, which hides its end.
TEST_F(MainWindow, NoControlRunsIntoAnother) {
  for (const ControlRow& a : kMainControls) {
    for (const ControlRow& b : kMainControls) {
      // Only visual controls with the same parent are compared, since geometries are in the
      // parent's coordinates; &a >= &b skips a row against itself and the mirrored pair. lbl1 and
      // lbl2, both in grp1, are compared; lbl1 and edtMD5String are not.
      if (!a.parent || !b.parent || &a >= &b || std::string(a.parent) != b.parent) continue;
      QRect ra = static_cast<TControl*>(FormMain->FindComponent(a.name))->Widget()->geometry();
      QRect rb = static_cast<TControl*>(FormMain->FindComponent(b.name))->Widget()->geometry();
      EXPECT_FALSE(ra.intersects(rb))
          << a.name << " (" << S(ra) << ") runs into " << b.name << " (" << S(rb) << ")";
    }
  }
}

TEST_F(MainWindow, IsAFixedSizeCentredWindowWithoutMaximise) {
  QWidget* w = FormMain->Widget();
  // The trailing spaces are part of the title and are compared exactly.
  EXPECT_EQ(S(w->windowTitle()), "Quillmere 1.0 Build 100308 - Vantrelle      ");
  const QSize client(static_cast<int>(IntegerOf("TFORMMAIN", "FormMain", "ClientWidth")),
                     static_cast<int>(IntegerOf("TFORMMAIN", "FormMain", "ClientHeight")));
  // A lookup yielding 0 x 0 would make the size, minimum and maximum checks below compare against
  // nothing real.
  ASSERT_FALSE(client.isEmpty()) << "the layout gives no client size";
  EXPECT_EQ(S(w->size()), S(client));
  EXPECT_EQ(FormMain->ClientWidth(), client.width());
  EXPECT_EQ(FormMain->ClientHeight(), client.height());
  EXPECT_EQ(S(w->minimumSize()), S(client));
  EXPECT_EQ(S(w->maximumSize()), S(client));
  // Minimum and maximum both equal the client size, so Qt clamps the request: asking for client +
  // 115 x 97 leaves the size unchanged.
  w->resize(client + QSize(115, 97));
  EXPECT_EQ(S(w->size()), S(client)) << "the window can be resized";

  Qt::WindowFlags flags = w->windowFlags();
  EXPECT_TRUE(flags & Qt::CustomizeWindowHint) << "without it Qt shows every button anyway";
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  // What the window system is told.
  ASSERT_NE(w->windowHandle(), nullptr);
  EXPECT_FALSE(w->windowHandle()->flags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(w->windowHandle()->flags() & Qt::WindowMinimizeButtonHint);

  EXPECT_EQ(FormMain->Position(), poScreenCenter);
  ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
  // availableGeometry leaves out the parts of the screen the desktop reserves, so centring is
  // judged on the usable area.
  EXPECT_TRUE(
      testing_support::CentredOn(*w, QGuiApplication::primaryScreen()->availableGeometry()));

  EXPECT_EQ(w->font().pixelSize(), 12);
  EXPECT_EQ(S(w->font().families().value(0)), "宋体");
}

// No earlier test in this suite writes to these boxes, so on the shared windows they still hold
// their start state.
TEST_F(MainWindow, StartsWithNothingInTheListTheNameBoxOrTheBar) {
  auto* list = qobject_cast<QPlainTextEdit*>(FormMain->mmoMD5->Widget());
  EXPECT_TRUE(list->toPlainText().isEmpty());
  EXPECT_EQ(FormMain->mmoMD5->Lines()->Count(), 0);
  EXPECT_TRUE(qobject_cast<QLineEdit*>(FormMain->edtMD5FileName->Widget())->text().isEmpty());
  EXPECT_TRUE(qobject_cast<QLineEdit*>(FormMain->edtMD5String->Widget())->text().isEmpty());
  auto* bar = qobject_cast<QProgressBar*>(FormMain->pbMD5Process->Widget());
  EXPECT_EQ(bar->minimum(), 0);
  EXPECT_EQ(bar->maximum(), 100);
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(FormMain->pbMD5Process->Position(), 0);
}

// Tab and Shift+Tab as the user presses them: the focus visits the controls that take it, in
// the layout's tab order, into each group box in turn, and wraps round.
TEST_F(MainWindow, TabMovesTheFocusInTabOrder) {
  QWidget* window = FormMain->Widget();
  // QApplication::focusWidget reports the focus of the active window only, so the window must be
  // active before the focus can be read back.
  window->activateWindow();
  ASSERT_TRUE(WaitUntil([window] { return QApplication::activeWindow() == window; }));
  FormMain->mmoMD5->Widget()->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(WaitUntil([] { return QApplication::focusWidget() == FormMain->mmoMD5->Widget(); }));

  const std::vector<std::pair<const char*, QWidget*>> forward = {
      {"edtMD5FileName", FormMain->edtMD5FileName->Widget()},
      {"edtMD5String", FormMain->edtMD5String->Widget()},
      {"btnMD5StrCompute", FormMain->btnMD5StrCompute->Widget()},
      {"mmoMD5", FormMain->mmoMD5->Widget()},
  };
  // The press goes to the widget holding the focus and the release to whichever holds it
  // afterwards, because handling Tab moves the focus during the press.
  auto press = [](Qt::Key key, Qt::KeyboardModifiers mods) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QKeyEvent down(QEvent::KeyPress, key, mods);
    QKeyEvent up(QEvent::KeyRelease, key, mods);
    QCoreApplication::sendEvent(focus, &down);
    QCoreApplication::sendEvent(QApplication::focusWidget(), &up);
  };
  // Starting from mmoMD5, Tab reaches edtMD5FileName, passes over pbMD5Process, which takes no
  // focus, then edtMD5String and btnMD5StrCompute, and wraps back to mmoMD5.
  for (const auto& next : forward) {
    press(Qt::Key_Tab, Qt::NoModifier);
    EXPECT_EQ(QApplication::focusWidget(), next.second) << "Tab should reach " << next.first;
  }
  // Skipping the last entry, mmoMD5, where the focus now is, Shift+Tab walks back through
  // btnMD5StrCompute, edtMD5String and edtMD5FileName.
  for (auto it = forward.rbegin() + 1; it != forward.rend(); ++it) {
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), it->second) << "Shift+Tab should reach " << it->first;
  }
  // One more Shift+Tab from edtMD5FileName wraps round to the list.
  press(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), FormMain->mmoMD5->Widget());
}

// PopupMenu = pm1: a right click in the list opens that menu.
TEST_F(MainWindow, RightClickInTheListOpensPm1) {
  auto* edit = qobject_cast<QPlainTextEdit*>(FormMain->mmoMD5->Widget());
  QWidget* viewport = edit->viewport();
  QPoint at(20, 20);
  // The event goes to the viewport, where a real right click lands, with both the local point and
  // its global position filled in.
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
  QCoreApplication::sendEvent(viewport, &event);
  QMenu* menu = FormMain->pm1->Menu();
  EXPECT_TRUE(WaitUntil([menu] { return menu->isVisible(); }));
  // The menu is closed and awaited hidden so that later tests on the shared windows do not start
  // with a popup open.
  menu->close();
  EXPECT_TRUE(WaitUntil([menu] { return !menu->isVisible(); }));
}

}  // namespace
