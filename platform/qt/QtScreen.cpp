// The screen's cursor on Qt: an override cursor over every window of the application.
#include <QCursor>
#include <QGuiApplication>

#include "platform/Screen.h"

void TScreen::ApplyCursor(TCursor cursor) {
  // Stored before the application check, so the choice is kept even when there is no application
  // yet.
  cursor_.store(cursor);
  if (!QGuiApplication::instance()) return;
  if (cursor == crDefault) {
    // Pops every override on Qt's stack, including ones set elsewhere.
    while (override_active_ && QGuiApplication::overrideCursor()) {
      QGuiApplication::restoreOverrideCursor();
    }
    override_active_ = false;
    return;
  }
  Qt::CursorShape shape = cursor == crHourGlass  ? Qt::WaitCursor
                          : cursor == crAppStart ? Qt::BusyCursor
                                                 : Qt::ArrowCursor;
  // Replaces the top override, so repeated non-default cursors leave only one on the stack.
  if (override_active_) {
    QGuiApplication::changeOverrideCursor(QCursor(shape));
  } else {
    QGuiApplication::setOverrideCursor(QCursor(shape));
    override_active_ = true;
  }
}
