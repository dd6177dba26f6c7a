/*
 * libFuzzer entry points: the application initialises once, then each input is parsed and built
 * into a form.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/Forms.h"
#include "tests/fuzz/FuzzLayoutForm.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The last argument 0 keeps a Qt platform already set in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Application->Initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qmfuzz::FuzzLayoutAndForm(data, size);
  return 0;
}
