// The windows' layout resources (ui/*.dfm) as the tests read them: the numbers a window is
// checked against come from the layout itself, so the tests and the layout cannot drift apart.
// Where a window is placed is read by a reader of the tests' own (IntegersOf), so that a fault
// of the layer's layout parser cannot move the expectation along with the window.
// Backend-neutral: the Windows test binary reads them too.
#pragma once

#include <map>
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
// The integer properties ("Left = 8") of every object of a layout resource, by object name
// (the form's own name included), read from the resource's text line by line: an object
// opens at "object Name: TClass" and closes at "end". Not platform::ParseLayout.
using LayoutIntegers = std::map<std::string, std::map<std::string, long>>;
LayoutIntegers IntegersOf(const std::string& resource);

// Property of object in resource, by IntegersOf. One the layout does not hold fails the test
// and gives 0.
long IntegerOf(const std::string& resource, const std::string& object, const std::string& property);

// Where the control name stands in its parent's client area, at 96 dpi, by IntegersOf. A name
// the layout does not hold fails the test and gives an empty rectangle.
LayoutRect RectOf(const std::string& resource, const std::string& name);

}  // namespace testing_support
