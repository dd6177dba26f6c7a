// The layouts' colours as Qt's.
#pragma once

#include <QColor>
#include <QPalette>

#include "platform/Controls.h"

namespace platform {

// System colours map to the palette's roles; others are 0x00BBGGRR.
inline QColor ToQColor(TColor color, const QPalette& palette) {
  if (color == clBtnFace) return palette.color(QPalette::Window);
  if (color == clWindow) return palette.color(QPalette::Base);
  if (color == clWindowText) return palette.color(QPalette::WindowText);
  unsigned c = static_cast<unsigned>(color);
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

}  // namespace platform
