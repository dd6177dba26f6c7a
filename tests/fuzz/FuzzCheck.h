// What the fuzz bodies share: a failed check ends the process, so that libFuzzer keeps the
// input and a replay stops at the file that broke.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace qmfuzz {

// The corpus file being replayed, named in a failure; libFuzzer saves its own inputs.
inline const char* g_input_name = nullptr;

[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  if (g_input_name != nullptr) std::fprintf(stderr, "  input: %s\n", g_input_name);
  std::abort();
}

inline void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

}  // namespace qmfuzz
