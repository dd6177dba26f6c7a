/*
 * Helpers that read the layouts compiled into the program, either parsed by the platform parser or
 * scanned line by line for integer properties. A missing resource, object or property adds a gtest
 * failure and returns an empty or zero value, so the test goes on. RectOf and IntegerOf rescan the
 * whole resource on each call.
 */
#include "tests/support/Layout.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <vector>

#include "platform/LayoutResources.h"

namespace testing_support {

platform::LayoutObject LayoutOf(const std::string& resource) {
  const char* text = platform::FindLayoutResource(resource);
  if (!text) {
    ADD_FAILURE() << "no layout resource " << resource;
    return {};
  }
  return platform::ParseLayout(text);
}

const platform::LayoutProperty* PropertyOf(const platform::LayoutObject& o,
                                           const std::string& name) {
  for (const auto& p : o.properties) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

// otherwise is returned only when no property has that name.
int IntOf(const platform::LayoutObject& o, const std::string& name, int otherwise) {
  const platform::LayoutProperty* p = PropertyOf(o, name);
  return p ? static_cast<int>(p->value.integer) : otherwise;
}

// Depth first: a child's subtree is searched before its next sibling; the root's own name is never
// compared.
const platform::LayoutObject* ObjectNamed(const platform::LayoutObject& root,
                                          const std::string& name) {
  for (const auto& child : root.children) {
    if (child.name == name) return &child;
    if (const platform::LayoutObject* below = ObjectNamed(child, name)) return below;
  }
  return nullptr;
}

LayoutIntegers IntegersOf(const std::string& resource) {
  LayoutIntegers integers;
  const char* text = platform::FindLayoutResource(resource);
  if (!text) {
    ADD_FAILURE() << "no layout resource " << resource;
    return integers;
  }
  // Only lines shaped 'object Name: Type', 'end' and 'Name = integer' count; any other line is
  // skipped.
  static const std::regex object(R"(^\s*object\s+(\w+)\s*:\s*\w+\s*$)");
  static const std::regex end(R"(^\s*end\s*$)");
  static const std::regex integer(R"(^\s*([A-Za-z_][\w.]*)\s*=\s*(-?[0-9]+)\s*$)");
  std::vector<std::string> open;  // the objects the line is in, innermost last
  std::istringstream lines(text);
  std::string line;
  std::smatch m;
  while (std::getline(lines, line)) {
    // Strips the CR of CRLF text so the anchored patterns still match.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (std::regex_match(line, m, object)) {
      open.push_back(m[1]);
      // Creates the entry, so an object with no integers is still found by RectOf.
      integers[m[1]];
    } else if (std::regex_match(line, end)) {
      if (open.empty()) ADD_FAILURE() << resource << ": an 'end' closes no object";
      if (!open.empty()) open.pop_back();
    } else if (!open.empty() && std::regex_match(line, m, integer)) {
      integers[open.back()][m[1]] = std::stol(m[2]);
    }
  }
  if (!open.empty()) ADD_FAILURE() << resource << ": " << open.back() << " has no 'end'";
  return integers;
}

long IntegerOf(const std::string& resource, const std::string& object,
               const std::string& property) {
  const LayoutIntegers integers = IntegersOf(resource);
  auto o = integers.find(object);
  if (o == integers.end()) {
    ADD_FAILURE() << "the layout " << resource << " has no " << object;
    return 0;
  }
  auto p = o->second.find(property);
  if (p == o->second.end()) {
    ADD_FAILURE() << object << " of " << resource << " has no integer " << property;
    return 0;
  }
  return p->second;
}

LayoutRect RectOf(const std::string& resource, const std::string& name) {
  const LayoutIntegers integers = IntegersOf(resource);
  // Checked first, so a missing object gives one failure rather than four from IntegerOf.
  if (integers.find(name) == integers.end()) {
    ADD_FAILURE() << "the layout " << resource << " has no " << name;
    return {};
  }
  auto at = [&](const char* property) {
    return static_cast<int>(IntegerOf(resource, name, property));
  };
  return {at("Left"), at("Top"), at("Width"), at("Height")};
}

}  // namespace testing_support
