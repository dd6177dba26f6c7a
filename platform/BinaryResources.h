// Binary resources compiled into the program, such as its icon MAINICON (a 32 x 32 PNG).
#pragma once

#include <cstddef>
#include <string>

namespace platform {

struct BinaryResource {
  const char* name;
  const unsigned char* data;
  std::size_t size;
};

// The compiled-in table, ended by a null entry.
extern const BinaryResource kBinaryResources[];

// The resource of that name, or null.
const BinaryResource* FindBinaryResource(const std::string& name);

}  // namespace platform
