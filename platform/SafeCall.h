// Runs a handler from the message loop. An exception must not cross the backend's dispatch:
// one that escapes a handler is shown in the application's standard exception box, and the
// loop goes on.
#pragma once

#include <functional>

namespace platform {
void SafeCall(const std::function<void()>& fn);
}
