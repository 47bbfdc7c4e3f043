// Tools: building a tool's profile and solid of revolution (a fine
// tolerance gives long profiles and many sectors), and the gauge lookup the
// kinematics makes at every move.
#include <benchmark/benchmark.h>

#include "base/main_settings.h"
#include "geometry/outil_geo.h"
#include "kernel/motion/outil_kernel.h"
#include "geometry/outil_solide.h"
#include "geometry/solid.h"
#include "kernel/machine/mach.h"
#include "stock/usi_init.h"

namespace {

OUTIL* setup(CN** m, float tol) {
  usi_tol = tol;
  main_tolerance[1] = tol;
  mach_cn_free_all();
  *m = mach_cn_append(nullptr);
  int i = outil_ajouter(&(*m)->tools);
  OUTIL* t = &(*m)->tools.tools[(size_t)i];
  t->number = 1;
  t->type = 5;   // three radii: the longest profiles
  t->d = 40;
  t->r = 30;
  t->r1 = 3;
  t->r2 = 3;
  t->h = 30;
  t->hr = 15;
  t->q = 20;
  t->holder_name[0] = '\0';
  return t;
}

void BM_outil_solid_build(benchmark::State& state) {
  CN* m = nullptr;
  OUTIL* t = setup(&m, (float)state.range(0) / 1000.0f);
  int facets = 0, points = 0;
  for (auto _ : state) {
    outil_liberer_geom(t);
    float tip[3];
    SOLID* s = outil_solide(1, tip);
    facets = s->facet_count;
    points = t->profile_n;
    benchmark::DoNotOptimize(s);
  }
  state.counters["profile points"] = points;
  state.counters["facets"] = facets;
  mach_cn_free_all();
}
BENCHMARK(BM_outil_solid_build)->Arg(100)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_outil_jauge(benchmark::State& state) {
  CN* m = nullptr;
  setup(&m, 0.1f);
  float g[3];
  for (auto _ : state) {
    outil_jauge(1, g);
    benchmark::DoNotOptimize(g);
  }
  mach_cn_free_all();
}
BENCHMARK(BM_outil_jauge);

}  // namespace
