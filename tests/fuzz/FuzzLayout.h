// platform::ParseLayout on any text: it returns a tree or throws EResourceError, nothing
// else. A tree it returns is checked for what the grammar promises, and printed back as a
// layout, which must parse to the same tree.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/FormReader.h"
#include "platform/SysUtils.h"
#include "tests/fuzz/FuzzCheck.h"

namespace qmfuzz {

// A letter or underscore, then letters, digits or underscores: "_a1" passes, while "1a" and ""
// fail.
inline bool LayoutIsIdent(const std::string& s) {
  if (s.empty()) return false;
  if (std::isalpha(static_cast<unsigned char>(s[0])) == 0 && s[0] != '_') return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
  });
}

// Identifiers joined by single dots: "a.b" passes, while "a..b", ".a" and "a." fail, since their
// empty part is not an identifier.
inline bool LayoutIsDottedIdent(const std::string& s) {
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = s.find('.', start);
    if (!LayoutIsIdent(s.substr(start, dot == std::string::npos ? dot : dot - start))) {
      return false;
    }
    if (dot == std::string::npos) return true;
    start = dot + 1;
  }
}

// Line numbers never decrease going down the tree: an object is at or after its parent's line, a
// property at or after its object's, and all lie within the text's line count.
inline void CheckLayoutObject(const platform::LayoutObject& obj, int min_line, int max_line) {
  using platform::LayoutValue;
  Check(LayoutIsIdent(obj.name) && LayoutIsIdent(obj.class_name),
        "object name or class is not an identifier");
  Check(obj.line >= min_line && obj.line <= max_line, "object line out of order or range");
  for (const platform::LayoutProperty& p : obj.properties) {
    // "end" and "object" are the grammar's keywords, so no property may be named after them.
    Check(LayoutIsDottedIdent(p.name) && p.name != "end" && p.name != "object",
          "property name is not a dotted identifier");
    Check(p.line >= obj.line && p.line <= max_line, "property line out of order or range");
    const LayoutValue& v = p.value;
    if (v.kind == LayoutValue::Kind::Identifier) {
      Check(LayoutIsDottedIdent(v.text), "identifier value is not an identifier");
    } else if (v.kind == LayoutValue::Kind::Set) {
      Check(std::all_of(v.items.begin(), v.items.end(), LayoutIsIdent),
            "set item is not an identifier");
    }
  }
  for (const platform::LayoutObject& child : obj.children) {
    CheckLayoutObject(child, obj.line, max_line);
  }
}

// Writes a value in the syntax ParseLayout reads, so the round trip in FuzzLayout can parse it
// again.
inline void PrintLayoutValue(const platform::LayoutValue& v, std::string& out) {
  using platform::LayoutValue;
  switch (v.kind) {
    case LayoutValue::Kind::Integer:
      out += std::to_string(v.integer);
      break;
    case LayoutValue::Kind::String:
      out += '\'';
      for (char c : v.text) {
        if (c == '\'') {
          // A quote inside a string is doubled: it's prints as 'it''s'.
          out += "''";
        } else if (c == '\n') {
          // A newline closes the quoted part, adds #10 and opens a new one: a, newline, b prints
          // as 'a'#10'b'.
          out += "'#10'";  // a quoted part may not span lines
        } else {
          out += c;
        }
      }
      out += '\'';
      break;
    case LayoutValue::Kind::Identifier:
      out += v.text;
      break;
    case LayoutValue::Kind::Set:
      out += '[';
      for (std::size_t i = 0; i < v.items.size(); ++i) {
        if (i > 0) out += ", ";
        out += v.items[i];
      }
      out += ']';
      break;
  }
}

// Properties come before children, and each object is closed by "end".
inline void PrintLayoutObject(const platform::LayoutObject& obj, std::string& out) {
  out += "object " + obj.name + ": " + obj.class_name + "\n";
  for (const platform::LayoutProperty& p : obj.properties) {
    out += p.name + " = ";
    PrintLayoutValue(p.value, out);
    out += '\n';
  }
  for (const platform::LayoutObject& child : obj.children) PrintLayoutObject(child, out);
  out += "end\n";
}

// Line numbers aside.
inline bool SameLayout(const platform::LayoutObject& a, const platform::LayoutObject& b) {
  using platform::LayoutValue;
  if (a.name != b.name || a.class_name != b.class_name ||
      a.properties.size() != b.properties.size() || a.children.size() != b.children.size()) {
    return false;
  }
  // Properties are compared in order and by kind, so a reordered property or one of another kind
  // makes a different tree.
  for (std::size_t i = 0; i < a.properties.size(); ++i) {
    const platform::LayoutProperty& p = a.properties[i];
    const platform::LayoutProperty& q = b.properties[i];
    if (p.name != q.name || p.value.kind != q.value.kind) return false;
    switch (p.value.kind) {
      case LayoutValue::Kind::Integer:
        if (p.value.integer != q.value.integer) return false;
        break;
      case LayoutValue::Kind::String:
      case LayoutValue::Kind::Identifier:
        if (p.value.text != q.value.text) return false;
        break;
      case LayoutValue::Kind::Set:
        if (p.value.items != q.value.items) return false;
        break;
    }
  }
  for (std::size_t i = 0; i < a.children.size(); ++i) {
    if (!SameLayout(a.children[i], b.children[i])) return false;
  }
  return true;
}

}  // namespace qmfuzz

inline void FuzzLayout(const std::uint8_t* data, std::size_t size) {
  using namespace qmfuzz;
  const std::string text(reinterpret_cast<const char*>(data), size);
  platform::LayoutObject root;
  try {
    root = platform::ParseLayout(text);
  } catch (const EResourceError&) {
    return;
  } catch (...) {
    Fail("ParseLayout threw something other than EResourceError");
  }
  const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  CheckLayoutObject(root, 1, lines);

  std::string printed;
  PrintLayoutObject(root, printed);
  platform::LayoutObject again;
  try {
    again = platform::ParseLayout(printed);
  } catch (...) {
    // Any exception here fails, EResourceError included: a printed tree must always parse.
    Fail("a parsed tree, printed back, does not parse");
  }
  Check(SameLayout(root, again), "a parsed tree, printed back, parses to another tree");
}
