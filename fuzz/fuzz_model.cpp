// Model files and lines: the first byte chooses an ascii or a binary STL
// file (scanned, every solid shown, read, given its cells), a profile point
// file (read and turned), or configuration lines of the models offered one
// by one to the model reader.
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "geometry/col.h"
#include "geometry/elem_facet.h"
#include "geometry/elem_stl.h"
#include "geometry/ent_profil.h"
#include "geometry/model.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
};

void check_indexes(const SOLID& s) {
  for (int i = 0; i < s.facet_count; i++)
    for (int v = 0; v < s.facets[i].count && v < 4; v++)
      if (s.facets[i].points[v] >= (uint32_t)s.point_count ||
          s.facets[i].normals[v] >= (uint32_t)s.normal_count)
        std::abort();
}

void body(void* ctx) {
  Input in = *static_cast<Input*>(ctx);
  const uint8_t* data = in.data;
  size_t size = in.size;
  int choice = fuzz_choice(data, size, 4);
  ELEMENT* e = elem_slot(0);
  if (choice <= 1) {
    std::string path = fuzz_write("model.stl", data, size);
    if (elem_scan_stl(path.c_str(), e, choice) != 0) return;
    for (int l = 0; l < ELEM_LAYERS; l++)
      if (e->layers[l] < 0) e->layers[l] = 1;
    model_finish(e);
    check_indexes(e->solid);
  } else if (choice == 2) {
    std::string path = fuzz_write("model.rev", data, size);
    if (elem_read_rev(path.c_str(), e) != 0) return;
    model_finish(e);
    check_indexes(e->solid);
  } else {
    // Paths in the lines name files of the fuzz directory at most.
    std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream lines(text);
    std::string line;
    float scratch[6] = {0, 0, 0, 0, 0, 0};
    char name[ELEM_NAME_SIZE] = "";
    while (std::getline(lines, line)) model_session_read(line.c_str(), scratch, name);
    for (int i = 0; i < ELEM_SLOT_COUNT; i++) check_indexes(elem_slot(i)->solid);
  }
}

void reset() {
  for (int i = 0; i < ELEM_SLOT_COUNT; i++) elem_free(elem_slot(i));
  elem_set_current(0);
}

}  // namespace

int fuzz_target_model(const uint8_t* data, size_t size) {
  Input in{data, size};
  fuzz_run(body, &in, reset);
  return 0;
}
