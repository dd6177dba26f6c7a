// Reading typed values out of layout properties; each throws EResourceError naming the
// property when the value is of the wrong kind.
#pragma once

#include <initializer_list>
#include <string>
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
  if (p.value.kind != LayoutValue::Kind::Integer || p.value.integer < lo || p.value.integer > hi) {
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

// A string property, in UTF-8 as the layout holds it.
inline const std::string& TextValue(const LayoutProperty& p) {
  if (p.value.kind != LayoutValue::Kind::String) BadValue(p, "a string");
  return p.value.text;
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

// The names of a set property, each of which must be one of names; their flags or'ed.
template <class E>
int SetValue(const LayoutProperty& p, std::initializer_list<std::pair<const char*, E>> names) {
  if (p.value.kind != LayoutValue::Kind::Set) BadValue(p, "a set");
  int flags = 0;
  for (const std::string& item : p.value.items) {
    bool known = false;
    for (const auto& n : names) {
      if (item == n.first) {
        flags |= static_cast<int>(n.second);
        known = true;
      }
    }
    if (!known) BadValue(p, "a set of its named values");
  }
  return flags;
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

}  // namespace platform
