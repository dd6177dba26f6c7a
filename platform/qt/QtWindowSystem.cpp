#include "platform/qt/QtWindowSystem.h"

#include <sys/stat.h>
#include <xcb/xcb.h>

#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QSpacerItem>
#include <QWidget>
#include <cstdlib>
#include <string>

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

bool XDisplayAnswers() {
  const char* display = Env("DISPLAY");
  if (!display) return false;
  xcb_connection_t* connection = xcb_connect(display, nullptr);
  bool answers = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return answers;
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
  if (Env("QT_QPA_PLATFORM")) return;
  if (XDisplayAnswers()) {
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  } else if (WaylandDisplayPresent()) {
    setenv("QT_QPA_PLATFORM", "wayland", 1);
  }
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
