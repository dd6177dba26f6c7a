#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <cstdlib>
#include <cstring>

#include "platform/Backend.h"
#include "platform/Clipbrd.h"
#include "platform/qt/QtCharset.h"

namespace {
QClipboard* System() {
  QClipboard* clipboard = QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr;
  if (!clipboard) throw EClipboardException("Cannot open clipboard");
  return clipboard;
}
}  // namespace

void TClipboard::SetAsText(const AnsiString& text) {
  QClipboard* clipboard = System();
  clipboard->clear(QClipboard::Clipboard);
  clipboard->setText(platform::ToQString(text), QClipboard::Clipboard);
}

AnsiString TClipboard::AsText() const {
  return platform::FromQString(System()->text(QClipboard::Clipboard));
}

void TClipboard::Clear() { System()->clear(QClipboard::Clipboard); }

TClipboard* Clipboard() {
  static TClipboard clipboard;
  return &clipboard;
}

namespace platform {
namespace {

// A manager that holds still this long is given up on, as Qt gives up on one.
constexpr int kManagerWaitMs = 5000;
// How often the wait looks whether the manager is still there.
constexpr int kManagerCheckMs = 100;

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}

xcb_window_t SelectionOwner(xcb_connection_t* c, xcb_atom_t selection) {
  xcb_get_selection_owner_reply_t* reply =
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
  xcb_window_t owner = reply ? reply->owner : static_cast<xcb_window_t>(XCB_NONE);
  std::free(reply);
  return owner;
}

// The manager's SelectionNotify to our requestor window: it has taken what it wanted (or
// refused), either way the wait is over.
class ManagerAnswer : public QAbstractNativeEventFilter {
 public:
  explicit ManagerAnswer(xcb_window_t requestor) : requestor_(requestor) {}
  bool Answered() const { return answered_; }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* /*result*/) override {
    if (type != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY) return false;
    if (reinterpret_cast<xcb_selection_notify_event_t*>(event)->requestor != requestor_) {
      return false;
    }
    answered_ = true;
    return true;
  }

 private:
  xcb_window_t requestor_;
  bool answered_ = false;
};

}  // namespace

// When the program owns the clipboard, its contents go to the desktop's clipboard manager (the
// freedesktop CLIPBOARD_MANAGER protocol, on X11). This waits for the manager's answer, a few
// seconds at most, while the message loop answers its requests; it does nothing without X11,
// without a manager, or when another program owns the clipboard. Qt makes this hand-off itself
// only when the application object is destroyed, which the program never does: a job still
// running at exit may reach it until the process is gone.
void KeepClipboardAfterExit() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) return;
  auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c || xcb_connection_has_error(c)) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard || !clipboard->ownsClipboard()) return;

  const xcb_atom_t manager = Atom(c, "CLIPBOARD_MANAGER");
  const xcb_atom_t save_targets = Atom(c, "SAVE_TARGETS");
  const xcb_atom_t property = Atom(c, "_QUILLMERE_SAVE_TARGETS");
  if (manager == XCB_ATOM_NONE || SelectionOwner(c, manager) == XCB_NONE) return;

  // A window of our own asks, so the manager's answer is told apart from Qt's traffic. It
  // stays until the connection closes with the process, as the window of Qt's own hand-off
  // does: a manager may watch the asking window for as long as it is there.
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (!screen) return;
  xcb_window_t requestor = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, requestor, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  ManagerAnswer answer(requestor);
  app->installNativeEventFilter(&answer);
  // No list of targets on the window: the manager saves every target the clipboard offers.
  xcb_convert_selection(c, requestor, manager, save_targets, property, XCB_CURRENT_TIME);
  xcb_flush(c);

  // The manager now asks Qt for the clipboard's targets and contents; the message loop has
  // ended, so its events are processed here until the answer comes.
  QTimer check;
  check.start(kManagerCheckMs);
  QDeadlineTimer deadline(kManagerWaitMs);
  while (!answer.Answered() && !deadline.hasExpired() && !xcb_connection_has_error(c) &&
         SelectionOwner(c, manager) != XCB_NONE) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::WaitForMoreEvents);
  }
  app->removeNativeEventFilter(&answer);
}

}  // namespace platform
