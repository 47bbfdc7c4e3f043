// The rough of a model as a cell grid and the comparison of a machined
// stock with a design model: a sphere of 1,000,000 triangles read from a
// binary STL file and cut into cells, the grid turned into a 1200 x 1200
// dexel stock, and a 1000 x 1000 machined stock compared with a pocket.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/msg_hooks.h"
#include "view/draw_area.h"
#include "view/ecran_view.h"
#include "geometry/elem_slot.h"
#include "geometry/model.h"
#include "geometry/outil_geo.h"
#include "geometry/outil_lib.h"
#include "stock/usi3_grid.h"
#include "stock/usi3_grid_check.h"
#include "stock/usi_compare.h"
#include "stock/usi_init.h"
#include "stock/usi_move.h"
#include "stock/usi_remove.h"
#include "stock/usi_stock.h"
#include "stock/usi_stock_create.h"
#include "bench/bench_rough_sphere.h"
#include "tests/support/stl_write.h"
#include "view/ui_view_preset.h"

namespace {

using bench_rough::RADIUS;
using bench_rough::sphere;

std::string sphere_file() {
  static std::string path;
  if (path.empty()) {
    path = "/tmp/bench_rough_" + std::to_string(getpid()) + ".stl";
    test_write_stl(path, sphere(), true);
  }
  return path;
}

void quiet() {
  msg_hook_status([](const char*) {});
  draw_set_area(1200, 1200);
}

// The top view at 0.1 mm over the sphere's box, with a margin.
void sphere_view(ECRAN* v, int dims[2]) {
  ui_view_preset(v, 1);
  v->scale = 10;
  v->off_x = float((RADIUS + 1) * 10 + 0.5);
  v->off_y = float((RADIUS + 1) * 10 + 0.5);
  v->off_z = 0;
  dims[0] = dims[1] = int((2 * RADIUS + 2) * 10);
}

void BM_rough_read_and_build(benchmark::State& state) {
  quiet();
  std::string path = sphere_file();
  ECRAN v;
  int dims[2];
  sphere_view(&v, dims);
  for (auto _ : state) {
    model_open_stl(0, path.c_str(), 1);
    benchmark::DoNotOptimize(usi3_grid_build(0, &v, dims, 1));
  }
  state.counters["facets"] = elem_slot(0)->solid.facet_count;
  elem_free(elem_slot(0));
}
BENCHMARK(BM_rough_read_and_build)->Unit(benchmark::kMillisecond)->Iterations(3);

// Cold: every build takes fresh memory from the system, whose first touch
// the machine's paging costs. Warm: the allocator keeps what the previous
// build freed, which shows the computation alone.
void BM_rough_build(benchmark::State& state) {
  quiet();
  if (state.range(0)) {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
  }
  model_open_stl(0, sphere_file().c_str(), 1);
  ECRAN v;
  int dims[2];
  sphere_view(&v, dims);
  for (auto _ : state) benchmark::DoNotOptimize(usi3_grid_build(0, &v, dims, 1));
  const USI3GRID* g = usi3_grid_get(0);
  size_t pieces = 0;
  for (size_t i = 0; i < g->cell_count; i++) pieces += g->cells[i].facet_count;
  state.counters["facets"] = elem_slot(0)->solid.facet_count;
  state.counters["cells"] = double(g->cell_count);
  state.counters["pieces"] = double(pieces);
  state.counters["MB"] = double(g->bytes) / 1e6;
  elem_free(elem_slot(0));
}
BENCHMARK(BM_rough_build)->Arg(0)->Arg(1)->ArgName("warm")->Unit(benchmark::kMillisecond)->Iterations(3);

// The closedness and finiteness check alone, a part of every build.
void BM_rough_model_check(benchmark::State& state) {
  quiet();
  model_open_stl(0, sphere_file().c_str(), 1);
  USI3_MODEL_CHECK chk{};
  for (auto _ : state) benchmark::DoNotOptimize(usi3_model_check(elem_slot(0), &chk));
  state.counters["open_edges"] = double(chk.open_edges);
  elem_free(elem_slot(0));
}
BENCHMARK(BM_rough_model_check)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_rough_to_stock(benchmark::State& state) {
  quiet();
  model_open_stl(0, sphere_file().c_str(), 1);
  ECRAN v;
  int dims[2];
  sphere_view(&v, dims);
  double volume = 0;
  for (auto _ : state) {
    state.PauseTiming();
    usi3_grid_build(0, &v, dims, 1);
    state.ResumeTiming();
    usi3_grid_to_stock(nullptr, elem_slot(0));
    volume = usi_stock_volume(usi_stock_get(0));
  }
  state.counters["volume_error"] = volume / (4.0 / 3 * M_PI * RADIUS * RADIUS * RADIUS) - 1;
  elem_free(elem_slot(0));
}
BENCHMARK(BM_rough_to_stock)->Unit(benchmark::kMillisecond)->Iterations(3);

// A 100 x 100 block at 0.1 mm (1000 x 1000 dexels) machined with nine
// slots 3 deep, compared with a design of one pocket 60 x 60, 2 deep.
void BM_compare_1000(benchmark::State& state) {
  quiet();
  usi_init();
  usi_alert_holder = 0;
  OUTILIB lib;
  outil_lib_init(&lib);
  int t = outil_ajouter(&lib);
  OUTIL* tool = &lib.tools[size_t(t)];
  tool->number = 1;
  tool->type = 1;
  tool->d = 10;
  tool->r = 0;
  tool->h = 30;
  tool->l = 60;
  tool->holder_name[0] = 0;
  outil_geometrie(&lib, t);
  usi_toolbloc_init();
  ELEMENT* e = elem_slot(1);
  elem_free(e);
  e->kind = ELEM_BOX;
  const double c[6] = {0, 0, -20, 100, 100, 0};
  std::vector<TestTri> box = test_box_tris(c);
  test_write_stl("/tmp/bench_rough_box.stl", box, true);
  model_open_stl(1, "/tmp/bench_rough_box.stl", 1);
  ECRAN v;
  ui_view_preset(&v, 1);
  v.scale = 10;
  v.off_x = 0.5f;
  v.off_y = 1000.5f;
  v.off_z = 0;
  const int dims[2] = {1001, 1001};
  usi_stock_create(nullptr, 1, &v, dims, 1, 1);
  elem_set_current(1);
  float pos[9] = {10, 10, 10, 0, 0, 1, 1, 0, 0};
  auto go = [&](float x, float y, float z, const float* next) {
    USI_MOVE mv{};
    mv.slot = 1;
    mv.lib = &lib;
    mv.tool = 1;
    mv.motion = 1;
    mv.spindle_on = 1;
    const float p[9] = {x, y, z, 0, 0, 1, 1, 0, 0};
    for (int i = 0; i < 9; i++) mv.target[i] = p[i];
    float travel = 0;
    int refresh = 0;
    usi_move_do(&mv, pos, nullptr, next, 0, &travel, &refresh);
    for (int i = 0; i < 3; i++) pos[i] = p[i];
  };
  const float up[3] = {0, 0, 1};
  for (int k = 0; k < 9; k++) {
    float y = 10 + 10 * k;
    pos[0] = 10;
    pos[1] = y;
    pos[2] = 10;
    go(10, y, -3, nullptr);
    go(90, y, -3, up);
  }
  std::vector<TestTri> design =
      test_columns({0, 20, 80, 100}, {0, 20, 80, 100}, {0, 0, 0, 0, -2, 0, 0, 0, 0}, -20);
  test_write_stl("/tmp/bench_rough_design.stl", design, true);
  model_open_stl(4, "/tmp/bench_rough_design.stl", 1);
  elem_set_current(1);
  USI_COMPARE_MEASURE plus{}, minus{};
  for (auto _ : state) {
    usi_compare_run(nullptr, 4);
    plus = usi_compare_measure(&usi_stock_plus, usi_cart_low);
    minus = usi_compare_measure(&usi_stock_minus, usi_cart_low);
    usi_compare_end();
  }
  state.counters["plus_mm3"] = plus.volume;
  state.counters["minus_mm3"] = minus.volume;
  outil_lib_vider(&lib);
  elem_free(elem_slot(1));
  elem_free(elem_slot(4));
  usi_exit();
  std::remove("/tmp/bench_rough_box.stl");
  std::remove("/tmp/bench_rough_design.stl");
}
BENCHMARK(BM_compare_1000)->Unit(benchmark::kMillisecond)->Iterations(5);

struct RemoveFile {
  ~RemoveFile() { std::remove(("/tmp/bench_rough_" + std::to_string(getpid()) + ".stl").c_str()); }
} g_remove_file;

}  // namespace
