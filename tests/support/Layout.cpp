#include "tests/support/Layout.h"

#include <gtest/gtest.h>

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

int IntOf(const platform::LayoutObject& o, const std::string& name, int otherwise) {
  const platform::LayoutProperty* p = PropertyOf(o, name);
  return p ? static_cast<int>(p->value.integer) : otherwise;
}

const platform::LayoutObject* ObjectNamed(const platform::LayoutObject& root,
                                          const std::string& name) {
  for (const auto& child : root.children) {
    if (child.name == name) return &child;
    if (const platform::LayoutObject* below = ObjectNamed(child, name)) return below;
  }
  return nullptr;
}

LayoutRect RectOf(const platform::LayoutObject& root, const std::string& name) {
  const platform::LayoutObject* o = ObjectNamed(root, name);
  if (!o) {
    ADD_FAILURE() << "the layout has no " << name;
    return {};
  }
  return {IntOf(*o, "Left"), IntOf(*o, "Top"), IntOf(*o, "Width"), IntOf(*o, "Height")};
}

}  // namespace testing_support
