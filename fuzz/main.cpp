// libFuzzer entry of one target, chosen at build time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const FUZZ_TARGET* target = fuzz_target(KORVEL_FUZZ_TARGET);
  if (!target) std::abort();
  return target->run(data, size);
}
