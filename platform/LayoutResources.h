// Layout resources compiled into the binary (ui/*.dfm), found by form class name.
#pragma once

#include <string>

namespace platform {

struct LayoutResource {
  const char* name;  // upper-cased form class name, e.g. TFORMMAIN
  const char* text;  // the layout in the text form-file format
};

// The compiled-in table, ended by a null entry.
extern const LayoutResource kLayoutResources[];

// The text of the resource name, or null when there is none. An override set for tests
// takes the place of the compiled-in text.
const char* FindLayoutResource(const std::string& name);

// Test seam: makes FindLayoutResource(name) answer text (null removes the override).
void SetLayoutResourceOverride(const std::string& name, const char* text);

}  // namespace platform
