// ISO tapes: the input read block by block through the decoder and the block
// application of a machine built from the ISO fixtures.
#include <cstdio>
#include <cstdlib>

#include "base/fs.h"
#include "base/main_settings.h"
#include "base/msg.h"
#include "base/simul.h"
#include "fuzz/fuzz_kernel_env.h"
#include "fuzz/fuzz_support.h"
#include "kernel/lang/action.h"
#include "kernel/input/iso.h"
#include "kernel/machine/mach.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
};

FILE* g_file = nullptr;

void body(void* ctx) {
  Input in = *static_cast<Input*>(ctx);
  std::string root = fuzz_fixture_copy("iso") + "/";
  fuzz_machine_release();
  msg_language = 2;
  std::snprintf(main_root_dir, sizeof main_root_dir, "%s", root.c_str());
  SIMUL* s = simul_add("ISO");
  simul_set_current(0);
  mach_cn_new(s);
  mach_cn_cur = 0;
  std::string path = fuzz_write("input.nc", in.data, in.size);
  g_file = fs_fopen(path.c_str(), "rb");
  if (!g_file) return;
  char line[ISO_LINE_SIZE];
  long position = 0;
  // Every block consumes input, so more statements than bytes is a hang
  // (a block gives at most a few statements).
  for (size_t n = 0;; n++) {
    if (iso_read_action(g_file, line, &position, -1, &action_pile[0])) break;
    if (n > 8 * in.size + 64) std::abort();
  }
}

void reset() {
  if (g_file) std::fclose(g_file);
  g_file = nullptr;
  fuzz_machine_release();
  iso_init();
}

}  // namespace

int fuzz_target_iso(const uint8_t* data, size_t size) {
  Input in{data, size};
  fuzz_run(body, &in, reset);
  return 0;
}
