// The fuzzers' build compiles no layouts or icons in: each form's layout is the input.
#include "platform/BinaryResources.h"
#include "platform/LayoutResources.h"

namespace platform {
const LayoutResource kLayoutResources[] = {{nullptr, nullptr}};
const BinaryResource kBinaryResources[] = {{nullptr, nullptr, 0}};
}  // namespace platform
