// Macro files: the input compiled as the macro of a word (never run: a macro
// may write files).
#include <cstdio>

#include "base/fs.h"
#include "fuzz/fuzz_kernel_env.h"
#include "fuzz/fuzz_support.h"
#include "kernel/macro.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
  MACRO m{};
};

void body(void* ctx) {
  Input* in = static_cast<Input*>(ctx);
  CN* cn = fuzz_machine(fuzz_fixture_copy("macro") + "/", "");
  std::string path = fuzz_write("macro/GOTO", in->data, in->size);
  FILE* f = fs_fopen(path.c_str(), "rb");
  if (!f) return;
  macro_compile_file(cn, "GOTO", &in->m, f);
  std::fclose(f);
}

Input* g_in = nullptr;
void reset() {
  if (g_in) macro_free_lines(&g_in->m);
  fuzz_machine_release();
}

}  // namespace

int fuzz_target_macro(const uint8_t* data, size_t size) {
  Input in{data, size};
  g_in = &in;
  fuzz_run(body, &in, reset);
  g_in = nullptr;
  return 0;
}
