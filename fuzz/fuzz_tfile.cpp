// The text store: a file loaded, coloured as APT and as an NC tape, saved
// back; what is saved must be the bytes that were loaded.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/fuzz_kernel_env.h"
#include "fuzz/fuzz_support.h"
#include "base/tfile.h"
#include "kernel/record/tfile_colorer.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
};

TFILE g_text{};

void body(void* ctx) {
  Input in = *static_cast<Input*>(ctx);
  CN* cn = fuzz_machine(fuzz_fixture_copy("apt") + "/", "");
  std::string path = fuzz_write("text.txt", in.data, in.size);
  if (tfile_ouvrir(&g_text, path.c_str()) != 0) return;
  tfile_colorer_cn(&g_text);
  tfile_colorer_apt(&g_text, cn);
  for (int i = 0; i < g_text.line_count; i++) {
    int colour = 0;
    tfile_ligne(&g_text, i, &colour);
  }
  if (tfile_sauver(&g_text) != 0) return;
  std::ifstream back(path, std::ios::binary);
  std::string saved((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
  std::string original(reinterpret_cast<const char*>(in.data), in.size);
  // Every byte value, the store's own marker bytes included.
  if (saved != original) {
    std::fprintf(stderr, "saved %zu of %zu bytes, lines %d\n", saved.size(), original.size(), g_text.line_count);
    std::abort();
  }
}

void reset() {
  tfile_free(&g_text);
  fuzz_machine_release();
}

}  // namespace

int fuzz_target_tfile(const uint8_t* data, size_t size) {
  Input in{data, size};
  fuzz_run(body, &in, reset);
  return 0;
}
