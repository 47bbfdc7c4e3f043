// Material files (.mat) read into a machined stock, and the machining lines
// of configuration files: the first byte chooses.
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "geometry/elem_slot.h"
#include "stock/usi_init.h"
#include "stock/usi_mat.h"
#include "stock/usi_stock.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
};

constexpr int kSlot = 3;

void body(void* ctx) {
  Input in = *static_cast<Input*>(ctx);
  int lines = fuzz_choice(in.data, in.size, 2);
  if (!usi_started()) usi_init();
  if (lines) {
    std::string text(reinterpret_cast<const char*>(in.data), in.size);
    size_t at = 0;
    while (at <= text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      usi_settings_read_line(line.c_str());
      at = end + 1;
    }
    return;
  }
  ELEMENT* e = elem_slot(kSlot);
  e->kind = ELEM_STOCK_FILE;
  std::string path = fuzz_write("input.mat", in.data, in.size);
  std::snprintf(e->file_name, ELEM_NAME_SIZE, "%s", path.c_str());
  if (usi_mat_read(kSlot) == 0) {
    // A stock that was read is whole: its volume can be walked and it can
    // be written again.
    usi_stock_volume(usi_stock_get(kSlot));
    std::string out = fuzz_dir() + "/output";
    usi_mat_write(kSlot, out.c_str());
  }
}

void reset() {
  for (int s = 0; s < ELEM_SLOT_COUNT; s++) usi_stock_free(usi_stock_get(s));
  elem_free(elem_slot(kSlot));
  for (int s = 0; s < ELEM_SLOT_COUNT; s++) {
    ELEMENT* e = elem_slot(s);
    for (int i = 0; i < ELEM_PROGS; i++) e->progs[i] = -1;
  }
}

}  // namespace

int fuzz_target_material(const uint8_t* data, size_t size) {
  Input in{data, size};
  fuzz_run(body, &in, reset);
  return 0;
}
