// APT source read into statements under each CL type.
#include <cstdio>
#include <cstdlib>

#include "base/fs.h"
#include "fuzz/fuzz_kernel_env.h"
#include "fuzz/fuzz_support.h"
#include "kernel/lang/action.h"
#include "kernel/run/trait_read.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
};

// Kept outside body so that reset can close it.
FILE* g_file = nullptr;

void body(void* ctx) {
  Input in = *static_cast<Input*>(ctx);
  static const char* const kTypes[] = {"", "UG", "CATIA", "PTC", "CADDS"};
  int type = fuzz_choice(in.data, in.size, 5);
  CN* cn = fuzz_machine(fuzz_fixture_copy("apt") + "/", kTypes[type]);
  std::string path = fuzz_write("input.apt", in.data, in.size);
  g_file = fs_fopen(path.c_str(), "rb");
  if (!g_file) return;
  long position = 0;
  int32_t new_line = 1, lines = 0;
  char text[TRAIT_STATEMENT_SIZE] = "";
  // Every statement consumes input, so more calls than bytes is a hang.
  for (size_t n = 0;; n++) {
    // position, new_line, lines and text live outside the loop because they carry the reader's
    // state from one call to the next; a nonzero result ends the reading.
    if (action_read_apt(cn, g_file, 0, &position, &new_line, &lines, text, action_stack(0)))
      break;
    // For an input of 100 bytes the limit is 216, so the run aborts at n = 217.
    if (n > 2 * in.size + 16) std::abort();
  }
}

void reset() {
  if (g_file) std::fclose(g_file);
  // Nulled so that a further reset does not close the same file twice.
  g_file = nullptr;
  fuzz_machine_release();
}

}  // namespace

int fuzz_target_apt(const uint8_t* data, size_t size) {
  Input in{data, size};
  fuzz_run(body, &in, reset);
  return 0;
}
