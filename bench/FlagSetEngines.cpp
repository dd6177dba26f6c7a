#include "bench/FlagSetEngines.h"

namespace bench {

// Each in its own FlagSetEngine.cpp object; the build defines QM_FLAG_SET_<name> as the flags
// of every set the compiler took.
std::string EngineDigestNative(const unsigned char* data, std::uint64_t len);
std::string EngineDigestZnver3(const unsigned char* data, std::uint64_t len);
std::string EngineDigestX86_64_V3(const unsigned char* data, std::uint64_t len);

std::vector<FlagSetEngine> FlagSetEngines() {
  std::vector<FlagSetEngine> sets;
#ifdef QM_FLAG_SET_Native
  sets.push_back({QM_FLAG_SET_Native, EngineDigestNative});
#endif
#ifdef QM_FLAG_SET_Znver3
  sets.push_back({QM_FLAG_SET_Znver3, EngineDigestZnver3});
#endif
#ifdef QM_FLAG_SET_X86_64_V3
  sets.push_back({QM_FLAG_SET_X86_64_V3, EngineDigestX86_64_V3});
#endif
  return sets;
}

}  // namespace bench
