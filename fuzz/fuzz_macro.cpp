// Macro files: the input compiled as the macro of a word (never run: a macro
// may write files).
#include <cstdio>

#include "base/fs.h"
#include "fuzz/fuzz_kernel_env.h"
#include "fuzz/fuzz_support.h"
#include "kernel/lang/macro.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
  MACRO m{};
  FILE* f = nullptr;   // closed by the reset too: a fatal error jumps past the close
};

void body(void* ctx) {
  Input* in = static_cast<Input*>(ctx);
  CN* cn = fuzz_machine(fuzz_fixture_copy("macro") + "/", "");
  std::string path = fuzz_write("macro/GOTO", in->data, in->size);
  in->f = fs_fopen(path.c_str(), "rb");
  if (!in->f) return;
  macro_compile_file(cn, "GOTO", &in->m, in->f);
  std::fclose(in->f);
  in->f = nullptr;
}

Input* g_in = nullptr;
void reset() {
  if (g_in) {
    macro_free_lines(&g_in->m);
    if (g_in->f) std::fclose(g_in->f);
    g_in->f = nullptr;
  }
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
