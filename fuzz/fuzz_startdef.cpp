// The start-up definition file.
#include "base/simul.h"
#include "base/startdef_settings.h"
#include "fuzz/fuzz_support.h"
#include "startup/startdef.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
};

void body(void* ctx) {
  Input in = *static_cast<Input*>(ctx);
  std::string path = fuzz_write("korvel.def", in.data, in.size);
  int geometry[4];
  startdef_read(path.c_str(), geometry);
}

// Also runs after a fatal error has cut startdef_read short, so it must cope with a half-read
// file; otherwise one input's definitions and simul records would reach the next.
void reset() {
  startdef_reset();
  simul_clear_all();
}

}  // namespace

int fuzz_target_startdef(const uint8_t* data, size_t size) {
  Input in{data, size};
  fuzz_run(body, &in, reset);
  return 0;
}
