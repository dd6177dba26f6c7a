// Which window system the program talks to, and what its title bars need.
#pragma once

#include <QRect>
#include <optional>

class QWidget;

namespace platform {

// Chooses Qt's platform before the QApplication is made, unless QT_QPA_PLATFORM already
// names one: X11 whenever an X display answers (Xwayland's too), since only there can the
// main window be placed at the screen's centre and the comparison window be kept above;
// Wayland itself only when there is no X display to be had. With neither, Qt's own choice.
// An X display that accepts the connection but does not answer within a few seconds is no X
// display: with no Wayland beside it (or with X11 asked for), the process says so in one line
// on stderr and ends with a non-zero status.
void ChooseWindowSystem();

// The frame of a shown top-level window on the screen, as the window manager draws it: on X11
// its client area grown by the extents the manager sets (_NET_FRAME_EXTENTS), elsewhere Qt's
// frame geometry. Nothing while the window has no frame yet (or no manager frames it).
std::optional<QRect> DrawnFrame(const QWidget& window);

// On Wayland, widens a top-level window that is narrower than its title, so that Qt's own
// frame, which cuts a title rather than shorten it, shows the title whole. Call before the
// window is shown; on X11 the window manager's frame shortens a long title itself.
void FitTitle(QWidget& window);

}  // namespace platform
