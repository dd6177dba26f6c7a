#include "platform/qt/QtWindowSystem.h"

#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QSpacerItem>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace platform {
namespace {

// Room Qt's Wayland frame takes beside a title it centres: the window icon on the left and
// three buttons on the right, each side as wide as the wider one.
constexpr int kTitleBarRoom = 170;
// The pixel size Qt's Wayland frame draws titles in.
constexpr int kTitlePixelSize = 14;

const char* Env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// A display that accepts the connection but never sends its setup keeps xcb_connect waiting
// for ever; after this long it is taken as one that does not answer.
constexpr auto kDisplayAnswerTime = std::chrono::seconds(5);

enum class XDisplay { kNone, kAnswers, kRefuses, kSilent };

// Connects on a thread of its own, so that the wait is bounded; a connection that never
// completes leaves that thread waiting, harmlessly, until the process ends.
XDisplay ProbeXDisplay() {
  const char* display = Env("DISPLAY");
  if (!display) return XDisplay::kNone;
  struct Probe {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<bool> answers;
  };
  auto probe = std::make_shared<Probe>();
  std::thread([probe, name = std::string(display)] {
    xcb_connection_t* connection = xcb_connect(name.c_str(), nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    std::lock_guard<std::mutex> lock(probe->mutex);
    probe->answers = answers;
    probe->done.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lock(probe->mutex);
  if (!probe->done.wait_for(lock, kDisplayAnswerTime, [&] { return probe->answers.has_value(); })) {
    return XDisplay::kSilent;
  }
  return *probe->answers ? XDisplay::kAnswers : XDisplay::kRefuses;
}

// Qt would wait in the same connect, with no word: say so and end, as with no display at all.
[[noreturn]] void EndForSilentDisplay() {
  const std::string line =
      std::string("quillmere: 显示没有应答（DISPLAY=") + Env("DISPLAY") + "）\n";
  [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
  ::_exit(EXIT_FAILURE);
}

// Where libwayland-client looks: WAYLAND_SOCKET, or WAYLAND_DISPLAY (default wayland-0), a
// socket's name in XDG_RUNTIME_DIR or its absolute path.
bool WaylandDisplayPresent() {
  if (Env("WAYLAND_SOCKET")) return true;
  const char* name = Env("WAYLAND_DISPLAY");
  if (!name) name = "wayland-0";
  std::string path = name;
  if (name[0] != '/') {
    const char* runtime = Env("XDG_RUNTIME_DIR");
    if (!runtime) return false;
    path = std::string(runtime) + "/" + name;
  }
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

void ChooseWindowSystem() {
  if (const char* chosen = Env("QT_QPA_PLATFORM")) {
    if (std::string(chosen).rfind("xcb", 0) == 0 && ProbeXDisplay() == XDisplay::kSilent) {
      EndForSilentDisplay();
    }
    return;
  }
  const XDisplay x11 = ProbeXDisplay();
  if (x11 == XDisplay::kAnswers) {
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  } else if (WaylandDisplayPresent()) {
    setenv("QT_QPA_PLATFORM", "wayland", 1);
  } else if (x11 == XDisplay::kSilent) {
    EndForSilentDisplay();
  }
}

std::optional<QRect> DrawnFrame(const QWidget& window) {
  if (!window.isVisible() || !window.windowHandle()) return std::nullopt;
  const QRect client = window.geometry();
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c || xcb_connection_has_error(c)) {
    const QRect frame = window.frameGeometry();
    if (frame == client) return std::nullopt;
    return frame;
  }
  static const xcb_atom_t extents_atom = [c] {
    const char name[] = "_NET_FRAME_EXTENTS";
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
  }();
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c,
                             xcb_get_property(c, 0, static_cast<xcb_window_t>(window.winId()),
                                              extents_atom, XCB_ATOM_CARDINAL, 0, 4),
                             nullptr);
  std::optional<QRect> frame;
  if (reply && reply->type == XCB_ATOM_CARDINAL && reply->format == 32 &&
      xcb_get_property_value_length(reply) == 16) {
    const auto* e = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    // left, right, top, bottom
    frame = client.adjusted(-static_cast<int>(e[0]), -static_cast<int>(e[2]),
                            static_cast<int>(e[1]), static_cast<int>(e[3]));
  }
  std::free(reply);
  return frame;
}

void FitTitle(QWidget& window) {
  // X11 frames are the window manager's, which shortens a long title itself.
  if (QGuiApplication::platformName() != QLatin1String("wayland")) return;
  QFont font = window.font();
  font.setPixelSize(kTitlePixelSize);
  int needed = QFontMetrics(font).horizontalAdvance(window.windowTitle()) + kTitleBarRoom;
  // A message box sets its own fixed size from its layout's minimum: the layout has to widen.
  if (auto* grid = qobject_cast<QGridLayout*>(window.layout())) {
    grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
  } else if (window.minimumWidth() < needed) {
    window.setMinimumWidth(needed);
  }
}

}  // namespace platform
