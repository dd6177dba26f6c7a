// What the tests read off the layer's Qt widgets: a control's class, its caption, where the
// layout puts it, and where a window stands.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "platform/Forms.h"

class QRect;
class QWidget;

namespace testing_support {

template <class T>
bool IsA(TComponent* c) {
  return dynamic_cast<T*>(c) != nullptr;
}

// The text a widget shows as its caption: a label's, a group box's title, a button's, an
// edit box's text.
QString CaptionOf(const QWidget* w);

// Where the layout of a form class (e.g. "TFORMMAIN") puts the control name, in its parent's
// client area.
QRect LayoutGeometry(const std::string& resource, const std::string& name);

// Whether window's frame is centred on area, allowing for a window frame's size (a window is
// placed before the system has framed it, with a frame the layer can only estimate).
::testing::AssertionResult CentredOn(const QWidget& window, const QRect& area);

}  // namespace testing_support
