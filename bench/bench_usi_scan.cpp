// Stock creation: a sphere of 100,352 triangles scan-converted into a
// 1000 x 1000 dexel stock seen in the isometric view.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>

#include "view/draw_area.h"
#include "view/ecran_view.h"
#include "geometry/elem_slot.h"
#include "geometry/solid.h"
#include "stock/usi_stock.h"
#include "stock/usi_stock_create.h"
#include "ui/ui_message.h"
#include "view/ui_view_preset.h"

namespace {

// Each ring and sector cell gives two triangles: 2 * 224 * 224 = 100,352.
constexpr int RINGS = 224, SECTORS = 224;
constexpr float RADIUS = 50.0f;

// Fills an empty solid with a sphere centred on the origin. The facet indices count from 0, so
// points already present would shift them. Both pole rows hold 224 coincident points, which leaves
// one triangle of each cell there without area.
void sphere(SOLID* s) {
  for (int i = 0; i <= RINGS; i++) {
    double t = M_PI * i / RINGS;
    for (int j = 0; j < SECTORS; j++) {
      double p = 2 * M_PI * j / SECTORS;
      float n[3] = {float(std::sin(t) * std::cos(p)), float(std::sin(t) * std::sin(p)), float(std::cos(t))};
      float q[3] = {RADIUS * n[0], RADIUS * n[1], RADIUS * n[2]};
      solid_add_point(s, q);
      solid_add_normal(s, n);
    }
  }
  // The modulo closes the seam: for j = 223, the neighbour j + 1 = 224 wraps to column 0 of the
  // same row.
  auto at = [](int i, int j) { return uint32_t(i * SECTORS + (j % SECTORS)); };
  for (int i = 0; i < RINGS; i++)
    for (int j = 0; j < SECTORS; j++) {
      const uint32_t tri[2][3] = {{at(i, j), at(i + 1, j), at(i + 1, j + 1)},
                                  {at(i, j), at(i + 1, j + 1), at(i, j + 1)}};
      for (const auto& t : tri) {
        FACETTE* f = solid_add_facet(s, 3, -1);
        // One index serves both arrays because each point was added together with its normal.
        for (int k = 0; k < 3; k++) f->points[k] = f->normals[k] = t[k];
      }
    }
}

// This is the high-water mark of the whole process and it never falls, so a difference of two
// readings shows only a new peak, and 0 if earlier work used more.
long peak_rss_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void BM_stock_create_sphere(benchmark::State& state) {
  ui_message_set_status_bar([](const char*) {});
  draw_set_area(1000, 1000);
  ELEMENT* e = elem_slot(0);
  elem_free(e);
  sphere(&e->solid);
  long before = peak_rss_kb();
  ECRAN v;
  ui_view_preset(&v, 4);
  // The diameter of 100 becomes 950 pixels, and the offsets of 500 centre it in the 1000 pixel
  // window.
  v.scale = 9.5f;
  v.off_x = v.off_y = 500.0f;
  const int dims[2] = {1000, 1000};
  BRUT3D* s = usi_stock_get(0);
  for (auto _ : state) {
    if (usi_stock_create(nullptr, 0, &v, dims, 1, 1)) state.SkipWithError("no stock");
  }
  // Every pixel's records, wherever they lie (its tile or the pool), and
  // what holds them: the tiles, their rests, the pool and its free stack.
  double records = 0, rests = 0;
  for (int k = 0; k < s->columns * s->rows; k++) {
    const BLOC* b = &s->tiles[k];
    if (b->rests) rests++;
    for (int y = 0; y < USI_BLOC_SIZE; y++)
      for (int x = 0; x < USI_BLOC_SIZE; x++) records += usi_px_length(s, b, y, x);
  }
  // Capacities are counted rather than used entries, so reserved space is included.
  double bytes = double(s->columns) * s->rows * sizeof(BLOC) +
                 rests * (USI_BLOC_SIZE * USI_BLOC_SIZE * sizeof(int32_t)) +
                 double(s->rec_capacity) * sizeof(RECORD) + double(s->free_capacity) * sizeof(int32_t);
  // The rate multiplies the count by the iterations before dividing by time, since every iteration
  // converts the same sphere.
  state.counters["facets/s"] =
      benchmark::Counter(e->solid.facet_count, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["dexels/s"] = benchmark::Counter(records, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["facets"] = e->solid.facet_count;
  state.counters["dexels"] = records;
  state.counters["stock_MB"] = bytes / 1e6;
  state.counters["peak_rss_MB"] = peak_rss_kb() / 1024.0;
  state.counters["rss_growth_MB"] = (peak_rss_kb() - before) / 1024.0;
  // Zero means the exact sphere volume, about 523,599; a stock of 518,363 would show -1.
  state.counters["volume_err_%"] =
      100.0 * (usi_stock_volume(s) / (4.0 / 3.0 * M_PI * RADIUS * RADIUS * RADIUS) - 1.0);
  elem_free(e);
  draw_set_area(0, 0);
  ui_message_set_status_bar(nullptr);
}
BENCHMARK(BM_stock_create_sphere)->Unit(benchmark::kMillisecond);

}  // namespace
