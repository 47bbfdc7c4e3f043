// IGES files: the input is read as a whole file into an element slot,
// translated, facetted and given its cells; every facet must index the
// solid's points and normals, and every wire its points.
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "geometry/elem_slot.h"
#include "geometry/iges_read.h"
#include "geometry/model.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
};

void check(const SOLID& s) {
  for (int i = 0; i < s.facet_count; i++)
    for (int v = 0; v < s.facets[i].count && v < 4; v++)
      if (s.facets[i].points[v] >= (uint32_t)s.point_count || s.facets[i].normals[v] >= (uint32_t)s.normal_count)
        std::abort();
  for (int i = 0; i < s.wire_count; i++)
    if (s.wires[i].code <= FIL_LAST && (s.wires[i].index < 0 || s.wires[i].index >= s.point_count)) std::abort();
}

void body(void* ctx) {
  Input in = *static_cast<Input*>(ctx);
  ELEMENT* e = elem_slot(0);
  if (iges_read_text(reinterpret_cast<const char*>(in.data), in.size, "fuzz.igs", e) != 0) return;
  model_finish(e);
  check(e->solid);
}

void reset() { elem_free(elem_slot(0)); }

}  // namespace

int fuzz_target_iges(const uint8_t* data, size_t size) {
  Input in{data, size};
  fuzz_run(body, &in, reset);
  return 0;
}
