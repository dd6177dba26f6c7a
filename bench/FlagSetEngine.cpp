// One flag set's engine loop, compiled with that set's flags beside its own copy of
// engine/Xmd5.cpp, whose names the build gives a suffix (TMD5Context is that copy here).
#include "bench/EngineLoop.h"
#include "engine/Xmd5.h"

namespace bench {

std::string QM_FLAG_SET_DIGEST(const unsigned char* data, std::uint64_t len) {
  return EngineDigestOf<TMD5Context>(data, len);
}

}  // namespace bench
