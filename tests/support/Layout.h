// The windows' layout resources (ui/*.dfm) as the tests read them: the numbers a window is
// checked against come from the layout itself, so the tests and the layout cannot drift apart.
// Backend-neutral: the Windows test binary reads them too.
#pragma once

#include <string>

#include "platform/FormReader.h"

namespace testing_support {

// The layout resource of a form class (upper case, e.g. "TFORMMAIN"), parsed.
platform::LayoutObject LayoutOf(const std::string& resource);

const platform::LayoutProperty* PropertyOf(const platform::LayoutObject& o,
                                           const std::string& name);
int IntOf(const platform::LayoutObject& o, const std::string& name, int otherwise = 0);

// The object named name anywhere below root; null when there is none.
const platform::LayoutObject* ObjectNamed(const platform::LayoutObject& root,
                                          const std::string& name);

struct LayoutRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};
// Where the control name stands in its parent's client area, at 96 dpi. A name the layout
// does not hold fails the test and gives an empty rectangle.
LayoutRect RectOf(const platform::LayoutObject& root, const std::string& name);

}  // namespace testing_support
