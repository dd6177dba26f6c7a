// The program's own start-up (WinMain), run in a test process. Its end closes the UI for the
// rest of that process, so each run is a DISABLED_ test that a visible one runs in a fresh
// process of its own.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <stdexcept>

#include "platform/LayoutResources.h"
#include "tests/support/TestSupport.h"
#include "ui/frmMD5Cmp.h"
#include "ui/frmMain.h"

namespace {

using testing_support::MessageBoxRecorder;

void ExpectPassesAlone(const std::string& test_name) {
  testing_support::ChildRun run = testing_support::RunTestInFreshProcess(test_name, -1, {});
  EXPECT_TRUE(run.passed && run.exit_code == 0) << run.output;
}

TEST(Startup, DISABLED_Alone_ShowsTheMainWindowCentredAndCreatesTheComparisonWindowHidden) {
  MessageBoxRecorder boxes;
  bool ran = false;
  int code = testing_support::RunProgram([&ran] {
    ran = true;
    ASSERT_NE(FormMain, nullptr);
    ASSERT_NE(FormMD5Cmp, nullptr) << "the comparison window is made at start-up";
    EXPECT_EQ(Application->MainForm(), FormMain);
    EXPECT_TRUE(FormMain->Visible());
    EXPECT_TRUE(FormMain->Widget()->isVisible());
    EXPECT_FALSE(FormMD5Cmp->Visible());
    EXPECT_FALSE(FormMD5Cmp->Widget()->isVisible());
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    EXPECT_TRUE(testing_support::CentredOn(*FormMain->Widget(),
                                           QGuiApplication::primaryScreen()->availableGeometry()));
    EXPECT_EQ(Application->Title(), "Quillmere!");
    EXPECT_EQ(QCoreApplication::applicationName().toStdString(), "Quillmere!");
  });
  EXPECT_TRUE(ran) << "the message loop never started";
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(boxes.Shown().empty());
}

// Where a compositor or window manager does not honour stay-on-top, only the window system's
// link to the main window keeps the comparison window from going under it.
TEST(Startup, DISABLED_Alone_TheComparisonWindowBelongsToTheMainWindowAndStillAsksToStayOnTop) {
  MessageBoxRecorder boxes;
  int code = testing_support::RunProgram([] {
    QWidget* w = FormMD5Cmp->Widget();
    for (int shown = 1; shown <= 2; ++shown) {  // chosen again while it is open
      FormMD5Cmp->Show();
      ASSERT_TRUE(testing_support::WaitUntil([w] { return w->isVisible(); }));
      ASSERT_NE(w->windowHandle(), nullptr);
      ASSERT_NE(FormMain->Widget()->windowHandle(), nullptr);
      EXPECT_EQ(w->windowHandle()->transientParent(), FormMain->Widget()->windowHandle())
          << "shown " << shown << " time(s)";
      // X11 hears of a transient parent only for a dialog's window type.
      EXPECT_EQ(w->windowHandle()->type(), Qt::Dialog);
      EXPECT_TRUE(w->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
      // Still a window's buttons, not a dialog's.
      EXPECT_TRUE(w->windowHandle()->flags() & Qt::WindowMinimizeButtonHint);
      EXPECT_TRUE(w->windowHandle()->flags() & Qt::WindowMaximizeButtonHint);
      EXPECT_TRUE(w->windowHandle()->flags() & Qt::WindowCloseButtonHint);
    }
    EXPECT_EQ(FormMain->Widget()->windowHandle()->transientParent(), nullptr);
    EXPECT_EQ(FormMain->Widget()->windowHandle()->type(), Qt::Window);
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(boxes.Shown().empty());
}

// Restores a layout resource however the test ends.
class LayoutOverride {
 public:
  LayoutOverride(const char* name, const char* text) : name_(name) {
    platform::SetLayoutResourceOverride(name_, text);
  }
  ~LayoutOverride() { platform::SetLayoutResourceOverride(name_, nullptr); }

 private:
  std::string name_;
};

TEST(Startup, DISABLED_Alone_ShowsAFailureOnceInTheExceptionBoxAndStillExitsWithZero) {
  LayoutOverride broken("TFORMMD5CMP",
                        "object FormMD5Cmp: TFormMD5Cmp\n object x: TNoSuchClass\n end\nend\n");
  MessageBoxRecorder boxes;
  bool ran = false;
  int code = testing_support::RunProgram([&ran] { ran = true; });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(ran) << "the program went on after its start-up failed";
  ASSERT_EQ(boxes.Shown().size(), 1u);
  const MessageBoxRequest& box = boxes.Shown()[0];
  EXPECT_EQ(box.flags, static_cast<UINT>(MB_ICONSTOP | MB_OK));
  EXPECT_EQ(box.caption, "Quillmere!");
  EXPECT_NE(box.text.find("TNoSuchClass"), std::string::npos) << box.text;
  EXPECT_EQ(FormMD5Cmp, nullptr);
  ASSERT_NE(FormMain, nullptr);
  EXPECT_FALSE(FormMain->Visible()) << "no window appears when start-up fails";
}

// A failure that is not one of the program's exceptions is shown with an empty message. The
// program's naming itself (SetTitle) is the seam: the desktop hears of the new name through
// Qt's applicationNameChanged, and a listener there throws.
TEST(Startup, DISABLED_Alone_ShowsAForeignFailureWithAnEmptyMessage) {
  QMetaObject::Connection listener =
      QObject::connect(QCoreApplication::instance(), &QCoreApplication::applicationNameChanged,
                       [] { throw std::runtime_error("not one of the program's exceptions"); });
  MessageBoxRecorder boxes;
  bool ran = false;
  int code = testing_support::RunProgram([&ran] { ran = true; });
  QObject::disconnect(listener);
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(ran);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  const MessageBoxRequest& box = boxes.Shown()[0];
  EXPECT_EQ(box.text, "");
  EXPECT_EQ(box.flags, static_cast<UINT>(MB_ICONSTOP | MB_OK));
  EXPECT_EQ(box.caption, "Quillmere!");
}

TEST(Startup, ShowsTheMainWindowCentredAndCreatesTheComparisonWindowHidden) {
  ExpectPassesAlone(
      "Startup.DISABLED_Alone_ShowsTheMainWindowCentredAndCreatesTheComparisonWindowHidden");
}
TEST(Startup, ShowsAFailureOnceInTheExceptionBoxAndStillExitsWithZero) {
  ExpectPassesAlone(
      "Startup.DISABLED_Alone_ShowsAFailureOnceInTheExceptionBoxAndStillExitsWithZero");
}
TEST(Startup, TheComparisonWindowBelongsToTheMainWindowAndStillAsksToStayOnTop) {
  ExpectPassesAlone(
      "Startup.DISABLED_Alone_TheComparisonWindowBelongsToTheMainWindowAndStillAsksToStayOnTop");
}
TEST(Startup, ShowsAForeignFailureWithAnEmptyMessage) {
  ExpectPassesAlone("Startup.DISABLED_Alone_ShowsAForeignFailureWithAnEmptyMessage");
}

}  // namespace
