/*
 * Finds a compiled-in resource by scanning the table until the entry whose name is null.
 */
#include "platform/BinaryResources.h"

namespace platform {

const BinaryResource* FindBinaryResource(const std::string& name) {
  for (const BinaryResource* r = kBinaryResources; r->name; ++r) {
    if (name == r->name) return r;
  }
  return nullptr;
}

}  // namespace platform
