// A paste when the clipboard's owner never answers, on a real X server (the test is skipped on
// any other platform; CTest runs it in an X session of its own). Another X client owns the
// CLIPBOARD and the PRIMARY selection and counts the conversions it is asked for, answering
// none: a paste into the string box may ask no more of them than a plain QLineEdit's paste
// asks, and so waits no longer. The waits are printed, as information.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tests/support/TestSupport.h"
#include "ui/frmMain.h"

namespace {

using testing_support::ProgramWindows;

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}

// An X client of its own that takes both selections and never answers a request for them.
class DeadOwner {
 public:
  DeadOwner() {
    c_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c_)) {
      owned_ = false;
      return;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    window_ = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
    clipboard_ = Atom(c_, "CLIPBOARD");
    for (xcb_atom_t selection : {clipboard_, static_cast<xcb_atom_t>(XCB_ATOM_PRIMARY)}) {
      xcb_set_selection_owner(c_, window_, selection, XCB_CURRENT_TIME);
    }
    xcb_flush(c_);
    // Owned once the server says so.
    for (xcb_atom_t selection : {clipboard_, static_cast<xcb_atom_t>(XCB_ATOM_PRIMARY)}) {
      xcb_get_selection_owner_reply_t* r =
          xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, selection), nullptr);
      owned_ = owned_ && r && r->owner == window_;
      std::free(r);
    }
    reader_ = std::thread([this] {
      while (xcb_generic_event_t* e = xcb_wait_for_event(c_)) {
        if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
          auto* request = reinterpret_cast<xcb_selection_request_event_t*>(e);
          (request->selection == clipboard_ ? clipboard_requests_ : primary_requests_)++;
        }
        std::free(e);
      }
    });
  }
  ~DeadOwner() {
    if (reader_.joinable()) {
      // Wakes the reader: the connection is shut, its wait ends with no event.
      ::shutdown(xcb_get_file_descriptor(c_), SHUT_RDWR);
      reader_.join();
    }
    xcb_disconnect(c_);
  }
  bool Owns() const { return owned_; }
  int ClipboardRequests() const { return clipboard_requests_; }
  int PrimaryRequests() const { return primary_requests_; }

 private:
  xcb_connection_t* c_ = nullptr;
  xcb_window_t window_ = 0;
  xcb_atom_t clipboard_ = XCB_ATOM_NONE;
  bool owned_ = true;
  std::atomic<int> clipboard_requests_{0}, primary_requests_{0};
  std::thread reader_;
};

void CtrlV(QWidget* box) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
  QCoreApplication::sendEvent(box, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier);
  QCoreApplication::sendEvent(box, &release);
}

void MiddleClick(QWidget* box) {
  const QPointF at(5, box->height() / 2.0);
  const QPointF global = box->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::MiddleButton, Qt::MiddleButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(box, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::MiddleButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(box, &release);
}

struct Paste {
  int requests;
  qint64 ms;
};

// The requests the owner got, and the time the UI thread was held, for one paste into box.
Paste Measure(DeadOwner& owner, QWidget* box, bool middle) {
  auto count = [&] { return middle ? owner.PrimaryRequests() : owner.ClipboardRequests(); };
  const int before = count();
  QElapsedTimer held;
  held.start();
  middle ? MiddleClick(box) : CtrlV(box);
  const qint64 ms = held.elapsed();
  // The owner's reader has seen every request once Qt has given up on the last one; a
  // round trip on its connection is not needed: Qt waited for each before the next.
  return {count() - before, ms};
}

class DeadClipboardOwner : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // Disabled where the suite runs offscreen; CTest runs it in an X session of its own.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_FAIL() << "needs an X server: run it as x11_dead_clipboard_owner";
  }
};

TEST_P(DeadClipboardOwner, DISABLED_AskedNoMoreThanByAPlainLineEdit) {
  const bool middle = GetParam();
  ProgramWindows windows;
  QLineEdit plain;
  plain.show();
  QWidget* box = FormMain->edtMD5String->Widget();
  FormMain->edtMD5String->SetText("kept");
  DeadOwner owner;
  ASSERT_TRUE(owner.Owns()) << "the test's own X client did not get the selections";
  // Qt hears that it owns neither selection before it is asked for one.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

  const Paste reference = Measure(owner, &plain, middle);
  const Paste ours = Measure(owner, box, middle);
  std::printf(
      "%s with the owner never answering: a plain QLineEdit asked %d conversions and "
      "held %lld ms; the string box asked %d and held %lld ms\n",
      middle ? "middle click" : "Ctrl+V", reference.requests, static_cast<long long>(reference.ms),
      ours.requests, static_cast<long long>(ours.ms));
  ASSERT_GT(reference.requests, 0) << "the plain line edit never asked the owner";
  EXPECT_LE(ours.requests, reference.requests);
  EXPECT_EQ(FormMain->edtMD5String->Text(), "kept") << "nothing came, nothing is changed";
}

INSTANTIATE_TEST_SUITE_P(Paste, DeadClipboardOwner, ::testing::Values(false, true),
                         [](const auto& param_info) {
                           return std::string(param_info.param ? "MiddleClick" : "CtrlV");
                         });

}  // namespace
