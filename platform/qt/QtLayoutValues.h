// Reading typed values out of layout properties; each throws EResourceError naming the
// property when the value is of the wrong kind.
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <initializer_list>
#include <utility>

#include "platform/Controls.h"
#include "platform/FormReader.h"
#include "platform/SysUtils.h"

namespace platform {

[[noreturn]] inline void BadValue(const LayoutProperty& p, const char* expected) {
  throw EResourceError("Layout error at line " + std::to_string(p.line) + ": " + p.name +
                       " takes " + expected);
}

inline int IntValue(const LayoutProperty& p) {
  if (p.value.kind != LayoutValue::Kind::Integer || p.value.integer < -2147483647LL - 1 ||
      p.value.integer > 2147483647LL) {
    BadValue(p, "an integer");
  }
  return static_cast<int>(p.value.integer);
}

// An integer from lo to hi. Geometry and font sizes are checked so when read: what is later
// computed from them (an edge, a frame, a negated height) then always fits an int.
inline int IntValue(const LayoutProperty& p, int lo, int hi) {
  if (p.value.kind != LayoutValue::Kind::Integer || p.value.integer < lo ||
      p.value.integer > hi) {
    BadValue(p, ("an integer from " + std::to_string(lo) + " to " + std::to_string(hi)).c_str());
  }
  return static_cast<int>(p.value.integer);
}

// The ranges of a window's coordinates and sizes, as the system's own are.
constexpr int kMinCoordinate = -32768;
constexpr int kMaxCoordinate = 32767;
constexpr int kMaxExtent = 32767;

inline bool BoolValue(const LayoutProperty& p) {
  if (p.value.kind == LayoutValue::Kind::Identifier) {
    if (p.value.text == "True") return true;
    if (p.value.text == "False") return false;
  }
  BadValue(p, "True or False");
}

inline QString TextValue(const LayoutProperty& p) {
  if (p.value.kind != LayoutValue::Kind::String) BadValue(p, "a string");
  return QString::fromStdString(p.value.text);
}

inline const std::string& IdentValue(const LayoutProperty& p) {
  if (p.value.kind != LayoutValue::Kind::Identifier) BadValue(p, "a name");
  return p.value.text;
}

template <class E>
E EnumValue(const LayoutProperty& p, std::initializer_list<std::pair<const char*, E>> names) {
  if (p.value.kind == LayoutValue::Kind::Identifier) {
    for (const auto& n : names) {
      if (p.value.text == n.first) return n.second;
    }
  }
  BadValue(p, "one of its named values");
}

inline TColor ColorValue(const LayoutProperty& p) {
  if (p.value.kind == LayoutValue::Kind::Integer) return static_cast<TColor>(p.value.integer);
  static const std::pair<const char*, TColor> kNames[] = {
      {"clBtnFace", clBtnFace}, {"clWindow", clWindow}, {"clWindowText", clWindowText}};
  if (p.value.kind == LayoutValue::Kind::Identifier) {
    for (const auto& n : kNames) {
      if (p.value.text == n.first) return n.second;
    }
  }
  BadValue(p, "a colour");
}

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
