// The classes a layout resource may name, by name.
#pragma once

#include <string>

#include "platform/Classes.h"

namespace platform {

// A new component of the class named, owned by owner; null when no such class exists.
TComponent* CreateComponent(const std::string& class_name, TComponent* owner);

}  // namespace platform
