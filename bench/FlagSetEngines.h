// The engine's source built again with a CPU's own flags (bench/CMakeLists.txt), beside the
// program's build: the order of a step's additions is the source's, and a compiler that tunes
// it into a slower one for some CPU shows as a slower row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct FlagSetEngine {
  const char* flags;  // as given to the compiler
  // EngineDigest over this build of the engine.
  std::string (*digest)(const unsigned char* data, std::uint64_t len);
};

// The flag sets the compiler took; empty when it took none (another architecture).
std::vector<FlagSetEngine> FlagSetEngines();

}  // namespace bench
