// A window that opens has the keyboard focus on the first control of its tab order: the first
// key typed, as the window system hands it to the window, acts there. The result list in the
// main window, the first digest box in the comparison window, however it was left last time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>
#include <string>

#include "tests/support/ProgramWindows.h"
#include "tests/support/Waits.h"
#include "ui/frmMD5Cmp.h"
#include "ui/frmMain.h"

namespace {

using testing_support::WaitUntil;

// A key pressed and let go with form's window in front: to the window, which gives it to its
// focused control.
void Key(TForm* form, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
         const QString& text = QString()) {
  QWindow* window = form->Widget()->windowHandle();
  ASSERT_NE(window, nullptr);
  QKeyEvent down(QEvent::KeyPress, key, mods, text);
  QCoreApplication::sendEvent(window, &down);
  QKeyEvent up(QEvent::KeyRelease, key, mods, text);
  QCoreApplication::sendEvent(window, &up);
}

void Type(TForm* form, const std::string& letters) {
  for (char c : letters) Key(form, Qt::Key_A + (c - 'a'), Qt::NoModifier, QString(QChar(c)));
}

bool InFront(TForm* form) { return form->Visible() && form->Widget()->isActiveWindow(); }

TEST(FocusAtOpen, MainWindowOpensWithTheResultListFocused) {
  testing_support::ProgramWindows windows;
  FormMain->mmoMD5->Lines()->Add("first line");
  FormMain->mmoMD5->Lines()->Add("second line");
  ASSERT_TRUE(WaitUntil([] { return InFront(FormMain); }));
  EXPECT_EQ(QApplication::focusWidget(), FormMain->mmoMD5->Widget());
  // Ctrl+A selects the whole list.
  Key(FormMain, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(FormMain->mmoMD5->SelText(), "first line\nsecond line\n");
}

TEST(FocusAtOpen, ComparisonWindowOpensWithTheFirstBoxFocused) {
  testing_support::ProgramWindows windows;
  ASSERT_TRUE(WaitUntil([] { return InFront(FormMain); }));
  // Opened from the list's menu with nothing selected: typing fills the first box.
  FormMain->mniMD5CMP->Click();
  ASSERT_TRUE(WaitUntil([] { return InFront(FormMD5Cmp); }));
  Type(FormMD5Cmp, "abc");
  EXPECT_EQ(FormMD5Cmp->edtMD51->Text(), "abc");
  EXPECT_EQ(FormMD5Cmp->edtMD52->Text(), "");

  // Left with the focus on its close button, closed and opened again: the first box again,
  // and a digest on the clipboard is pasted into it at once.
  FormMD5Cmp->btnClose->Widget()->setFocus();
  ASSERT_TRUE(
      WaitUntil([] { return QApplication::focusWidget() == FormMD5Cmp->btnClose->Widget(); }));
  FormMD5Cmp->btnClose->Click();
  ASSERT_TRUE(WaitUntil([] { return !FormMD5Cmp->Visible(); }));
  const std::string digest = "9E107D9D372BB6826BD81D3542A419D6";
  QGuiApplication::clipboard()->setText(QString::fromStdString(digest));
  FormMain->mniMD5CMP->Click();
  ASSERT_TRUE(WaitUntil([] { return InFront(FormMD5Cmp); }));
  Key(FormMD5Cmp, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(FormMD5Cmp->edtMD51->Text(), digest);
  EXPECT_EQ(FormMD5Cmp->edtMD52->Text(), "");
}

}  // namespace
