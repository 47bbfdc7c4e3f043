// Surfaces and trimmed faces: points of a 20 x 20-pole bicubic patch,
// projection of 1,000 points onto it (its grid built each time, as a
// sampled curve does), the tessellation of a face trimmed by a 2,000-point
// loop, and an element of 200 trimmed bicubic faces of about 40 x 40 mm at
// the default model tolerance.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "base/main_settings.h"
#include "base/msg_hooks.h"
#include "geometry/elem_facet.h"
#include "geometry/ent_surf.h"
#include "geometry/ent_tess.h"
#include "tests/geometry/ent_make.h"

namespace {

using namespace ent_make;

std::vector<double> random_params(int n) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> uni(0.0, 1.0);
  std::vector<double> uv(2 * n);
  for (double& x : uv) x = uni(rng);
  return uv;
}

void BM_BsurfPoint(benchmark::State& state) {
  ENT_BSURF_BODY* b = bicubic(20, 100);
  std::vector<double> uv = random_params(4096);
  double p[3], sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < 4096; i++) {
      ent_surf_point(ENT_BSURF, b, uv[2 * i], uv[2 * i + 1], p);
      sum += p[2];
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * 4096);
  elem_ent_free(ENT_BSURF, b);
}
BENCHMARK(BM_BsurfPoint);

void BM_BsurfNormal(benchmark::State& state) {
  ENT_BSURF_BODY* b = bicubic(20, 100);
  std::vector<double> uv = random_params(4096);
  double p[3], n[3], sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < 4096; i++) {
      ent_surf_normal(ENT_BSURF, b, uv[2 * i], uv[2 * i + 1], p, n);
      sum += n[2];
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * 4096);
  elem_ent_free(ENT_BSURF, b);
}
BENCHMARK(BM_BsurfNormal);

void BM_Project1000(benchmark::State& state) {
  ENT_BSURF_BODY* b = bicubic(20, 100);
  std::vector<double> uv = random_params(1000), pts(3000);
  for (int i = 0; i < 1000; i++) ent_surf_point(ENT_BSURF, b, uv[2 * i], uv[2 * i + 1], &pts[3 * i]);
  double sum = 0;
  for (auto _ : state) {
    ent_surf_grid(ENT_BSURF, b, 0.05);
    for (int i = 0; i < 1000; i++) {
      double u, v;
      ent_surf_project(ENT_BSURF, b, &pts[3 * i], &u, &v, 0.05);
      sum += u + v;
    }
    ent_surf_grid_free();
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * 1000);
  elem_ent_free(ENT_BSURF, b);
}
BENCHMARK(BM_Project1000)->Unit(benchmark::kMillisecond);

// A bicubic patch trimmed by a round loop of 2,000 points in its parameter plane.
void BM_TrimmedFace2000(benchmark::State& state) {
  ENT_BSURF_BODY* b = bicubic(20, 100);
  ENT_FACE_BODY* f = face(ENT_BSURF, b, {{}});
  std::vector<double> circle;
  for (int i = 0; i <= 2000; i++) {
    double a = 2 * M_PI * i / 2000;
    circle.insert(circle.end(), {0.5 + 0.45 * std::cos(a), 0.5 + 0.45 * std::sin(a), 0});
  }
  f->loops[0].edges = (ENT_EDGE_BODY*)elem_ent_alloc(ENT_EDGE, 1);
  f->loops[0].edge_count = 1;
  f->loops[0].edges[0].curve_kind = ENT_POLYLINE;
  auto* poly = (ENT_POLYLINE_BODY*)elem_ent_alloc(ENT_POLYLINE, 1);
  poly->count = 2001;
  poly->points = copy(circle);
  f->loops[0].edges[0].curve = poly;
  SOLID s;
  solid_init(&s);
  ent_uv_reset();
  for (auto _ : state) {
    solid_free(&s);
    ent_surf_facets(0, f, &s, main_tolerance[1]);
  }
  state.counters["facets"] = s.facet_count;
  ent_uv_free();
  solid_free(&s);
  elem_ent_free(ENT_FACE, f);
}
BENCHMARK(BM_TrimmedFace2000)->Unit(benchmark::kMillisecond);

// 200 faces: 6 x 6-pole bicubic patches of 40 x 40 mm, each trimmed by three
// lines and a quadratic curve across one corner.
void BM_TwoHundredFaces(benchmark::State& state) {
  msg_hook_status([](const char*) {});
  ELEMENT* e = elem_slot(6);
  elem_free(e);
  e->kind = ELEM_IGES;
  for (int n = 0; n < 200; n++) {
    ENT_BSURF_BODY* b = bicubic(6, 40);
    for (int k = 0; k < 36; k++) b->control[4 * k] += 45 * (n % 20), b->control[4 * k + 1] += 45 * (n / 20);
    ENT_FACE_BODY* f = face(ENT_BSURF, b, {{0.05, 0.05, 0.95, 0.05, 0.95, 0.6, 0.6, 0.95, 0.05, 0.95}});
    ENT_EDGE_BODY& corner = f->loops[0].edges[2];
    elem_ent_free(corner.curve_kind, corner.curve);
    corner.curve_kind = ENT_BSPLINE;
    corner.curve = bspline(2, {0, 0, 0, 1, 1, 1}, {0.95, 0.6, 0, 1, 0.9, 0.9, 0, 0.8, 0.6, 0.95, 0, 1});
    elem_add_entity(e, 0, 0, ENT_FACE)->body = f;
  }
  for (auto _ : state) elem_facet(e, &e->solid, 0);
  state.counters["facets"] = e->solid.facet_count;
  elem_free(e);
  msg_hook_status(nullptr);
}
BENCHMARK(BM_TwoHundredFaces)->Unit(benchmark::kMillisecond);

}  // namespace
