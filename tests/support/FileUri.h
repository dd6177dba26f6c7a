// A local path as file managers put it in a text/uri-list. Needs no window, no Qt and no test
// framework: the drag source tool and the benchmark build it too.
#pragma once

#include <string>

namespace testing_support {

// file:// and the path with every byte outside [A-Za-z0-9/._~-] percent-escaped.
std::string FileUri(const std::string& path);

}  // namespace testing_support
