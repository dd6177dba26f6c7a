/*
 * Reads geometry and captions off Qt widgets for test assertions: a frame-centring check with
 * fixed slack, layout rectangles turned into QRect, and a widget's caption chosen by its Qt class.
 */
#include "tests/support/Widgets.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRect>
#include <QWidget>
#include <cstdlib>

#include "tests/support/Layout.h"

namespace testing_support {

::testing::AssertionResult CentredOn(const QWidget& window, const QRect& area) {
  // Half of the largest frame estimate (a title bar and borders), and a pixel of rounding.
  constexpr int kSlack = 24;
  QRect frame = window.frameGeometry();
  // Compares centres, not corners, so an unknown frame size mostly cancels out; for example, a
  // centre 10,-20 px off passes and one 25 px off fails.
  QPoint off = frame.center() - area.center();
  if (std::abs(off.x()) <= kSlack && std::abs(off.y()) <= kSlack) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "frame (" << frame.x() << "," << frame.y() << " " << frame.width() << "x"
         << frame.height() << ") has its centre " << off.x() << "," << off.y()
         << " px off the centre of (" << area.x() << "," << area.y() << " " << area.width() << "x"
         << area.height() << ")";
}

QRect LayoutGeometry(const std::string& resource, const std::string& name) {
  LayoutRect r = RectOf(resource, name);
  return QRect(r.left, r.top, r.width, r.height);
}

QString CaptionOf(const QWidget* w) {
  // A widget of none of these four classes gets the placeholder text, so a failure message still
  // shows something readable.
  if (auto* label = qobject_cast<const QLabel*>(w)) return label->text();
  if (auto* group = qobject_cast<const QGroupBox*>(w)) return group->title();
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
  if (auto* edit = qobject_cast<const QLineEdit*>(w)) return edit->text();
  return QStringLiteral("<no caption>");
}

}  // namespace testing_support
