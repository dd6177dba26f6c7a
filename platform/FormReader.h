// The reader of the text form-file format:
//   object Name: TClass
//     Property = value          (integer, 'string' with #code parts, identifier, [set])
//     Font.Height = -12
//     object Child: TClass ... end
//   end
// It only parses; building the window from the tree is TForm's.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct LayoutValue {
  enum class Kind { Integer, String, Identifier, Set };
  Kind kind = Kind::Integer;
  long long integer = 0;
  std::string text;                // String: UTF-8; Identifier: the identifier
  std::vector<std::string> items;  // Set: the identifiers in the brackets
};

struct LayoutProperty {
  std::string name;  // may be dotted, e.g. Font.Name
  LayoutValue value;
  int line = 0;
};

struct LayoutObject {
  std::string name;
  std::string class_name;
  std::vector<LayoutProperty> properties;
  std::vector<LayoutObject> children;
  int line = 0;
};

// Parses text into its root object. Throws EResourceError naming the line on malformed input.
// Strings are returned as UTF-8: quoted parts are taken as they stand (the resources are
// UTF-8) and #NNN parts are Unicode code points.
LayoutObject ParseLayout(const std::string& text);

}  // namespace platform
