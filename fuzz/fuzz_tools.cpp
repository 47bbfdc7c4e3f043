// Tool (.lib) and holder (.hol) files: one of them replaced by the input,
// read into a library whose tools then get their profiles and solids.
#include <cstdio>

#include "fuzz/fuzz_support.h"
#include "geometry/outil_lib.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
};

OUTILIB g_lib;

void body(void* ctx) {
  Input in = *static_cast<Input*>(ctx);
  int holder = fuzz_choice(in.data, in.size, 2);
  outil_lib_init(&g_lib);
  std::string input = fuzz_write(holder ? "input.hol" : "input.lib", in.data, in.size);
  std::string none = fuzz_dir() + "/none";
  std::snprintf(g_lib.lib_path, sizeof g_lib.lib_path, "%s", holder ? none.c_str() : input.c_str());
  std::snprintf(g_lib.hol_path, sizeof g_lib.hol_path, "%s", holder ? input.c_str() : none.c_str());
  outil_lib_lire(&g_lib);
}

void reset() { outil_lib_vider(&g_lib); }

}  // namespace

int fuzz_target_tools(const uint8_t* data, size_t size) {
  Input in{data, size};
  fuzz_run(body, &in, reset);
  return 0;
}
