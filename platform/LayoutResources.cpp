/*
 * Looks up a form's layout text by name, first in an override map set at run time and guarded by a
 * mutex, then in the compiled-in table, which is scanned until its entry with a null name. The map
 * stores the caller's pointer, not a copy, so the text must stay alive while the override is set.
 */
#include "platform/LayoutResources.h"

#include <map>
#include <mutex>

namespace platform {
namespace {
std::mutex g_mutex;
// A function-local static, so the map exists on first use whatever the order of static
// initialisation.
std::map<std::string, const char*>& Overrides() {
  static std::map<std::string, const char*> overrides;
  return overrides;
}
}  // namespace

const char* FindLayoutResource(const std::string& name) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = Overrides().find(name);
    if (it != Overrides().end()) return it->second;
  }
  for (const LayoutResource* r = kLayoutResources; r->name; ++r) {
    if (name == r->name) return r->text;
  }
  return nullptr;
}

void SetLayoutResourceOverride(const std::string& name, const char* text) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (text) {
    Overrides()[name] = text;
  } else {
    // Erasing a name that has no override leaves the map unchanged.
    Overrides().erase(name);
  }
}

}  // namespace platform
