// The rough of the million-triangle sphere as a machinist meets it: in a
// fresh process, the binary STL file read into the element and the cell grid
// built once, nothing warmed beforehand. One iteration per process; run the
// binary several times (bench/rough_cold_runs does, against another build)
// for a range. It prints a digest of the element's solid (facets, points,
// normals, collision cells) and of the grid (every cell's points, facets and
// free list), so that two builds can be shown to give the same results.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/msg_hooks.h"
#include "bench/bench_rough_sphere.h"
#include "geometry/elem_slot.h"
#include "geometry/model.h"
#include "stock/usi3_grid.h"
#include "tests/support/stl_write.h"
#include "view/draw_area.h"
#include "view/ecran_view.h"
#include "view/ui_view_preset.h"

namespace {

using bench_rough::RADIUS;

// Written by a child process, so that the triangles it computes leave
// nothing in this process's heap: the timed read meets fresh memory.
std::string sphere_file() {
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/bench_rough_cold_sphere.stl";
  const off_t size = 84 + off_t(50) * 2 * bench_rough::SECTORS * (bench_rough::RINGS - 1);
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && st.st_size == size) return path;
  pid_t child = fork();
  if (child == 0) {
    std::string part = path + "." + std::to_string(getpid());
    bool ok = test_write_stl(part, bench_rough::sphere(), true) &&
              std::rename(part.c_str(), path.c_str()) == 0;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || status != 0) return "";
  return path;
}

struct Digest {
  uint64_t h = 1469598103934665603ull;
  template <class T>
  void add(const T& v) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&v);
    for (size_t i = 0; i < sizeof v; i++) h = (h ^ b[i]) * 1099511628211ull;
  }
};

uint64_t solid_digest(const SOLID* s) {
  Digest d;
  d.add(s->facet_count);
  d.add(s->point_count);
  d.add(s->normal_count);
  d.add(s->cell_count);
  for (int k = 0; k < 3; k++) d.add(s->bounds_min[k]), d.add(s->bounds_max[k]);
  for (int i = 0; i < s->facet_count; i++) {
    const FACETTE& f = s->facets[i];
    d.add(f.count), d.add(f.colour), d.add(f.entity);
    for (int k = 0; k < 4; k++) d.add(f.points[k]), d.add(f.normals[k]);
  }
  for (int i = 0; i < s->point_count; i++)
    for (int k = 0; k < 3; k++) d.add(s->points[i][k]);
  for (int i = 0; i < s->normal_count; i++)
    for (int k = 0; k < 3; k++) d.add(s->normals[i][k]);
  for (int i = 0; i < s->cell_count; i++) {
    const COL& c = s->cells[i];
    for (int k = 0; k < 3; k++) d.add(c.min[k]), d.add(c.max[k]);
    d.add(c.count);
    for (int k = 0; k < c.count; k++) d.add(c.facets[k]);
    for (int k = 0; k < 4; k++) d.add(c.children[k]);
  }
  return d.h;
}

uint64_t grid_digest(const USI3GRID* g) {
  Digest d;
  d.add(g->state), d.add(g->slot), d.add(g->ident), d.add(g->cell_count);
  for (int a = 0; a < 3; a++) d.add(g->min[a]), d.add(g->max[a]), d.add(g->size[a]), d.add(g->n[a]);
  for (size_t i = 0; i < g->cell_count; i++) {
    const USI3CELL& c = g->cells[i];
    d.add(c.material);
    for (int a = 0; a < 3; a++) d.add(c.min[a]), d.add(c.max[a]);
    d.add(c.point_count), d.add(c.facet_count), d.add(c.free.count);
    for (size_t k = 0; k < c.point_count; k++) {
      const USI3PNT& p = c.points[k];
      d.add(p.x), d.add(p.y), d.add(p.z), d.add(p.use_count);
      for (int a = 0; a < 3; a++) d.add(p.normal[a]);
    }
    for (size_t k = 0; k < c.facet_count; k++) {
      const USI3FCT& f = c.facets[k];
      d.add(f.kind), d.add(f.colour), d.add(f.flag), d.add(f.radius);
      for (int a = 0; a < 3; a++) d.add(f.normal[a]), d.add(f.centre[a]);
      for (int a = 0; a < 4; a++) d.add(f.vertices[a]);
    }
    for (size_t k = 0; k < c.free.count; k++) d.add(c.free.index[k]);
  }
  return d.h;
}

void BM_rough_cold(benchmark::State& state) {
  std::string path = sphere_file();
  if (path.empty()) {
    state.SkipWithError("the sphere's STL file cannot be written");
    return;
  }
  msg_hook_status([](const char*) {});
  draw_set_area(1200, 1200);
  // The top view at 0.1 mm over the sphere's box, with a margin.
  ECRAN v;
  ui_view_preset(&v, 1);
  v.scale = 10;
  v.off_x = v.off_y = float((RADIUS + 1) * 10 + 0.5);
  v.off_z = 0;
  const int dims[2] = {int((2 * RADIUS + 2) * 10), int((2 * RADIUS + 2) * 10)};
  using clock = std::chrono::steady_clock;
  double read_s = 0, build_s = 0;
  // The time in our code and in the system's (mostly clearing fresh pages)
  // and the page faults: steadier than the elapsed time on a busy machine.
  rusage r0{}, r1{};
  int built = 1;
  for (auto _ : state) {
    getrusage(RUSAGE_SELF, &r0);
    clock::time_point t0 = clock::now();
    model_open_stl(0, path.c_str(), 1);
    clock::time_point t1 = clock::now();
    built = usi3_grid_build(0, &v, dims, 1);
    clock::time_point t2 = clock::now();
    getrusage(RUSAGE_SELF, &r1);
    read_s = std::chrono::duration<double>(t1 - t0).count();
    build_s = std::chrono::duration<double>(t2 - t1).count();
  }
  auto secs = [](const timeval& a, const timeval& b) {
    return double(b.tv_sec - a.tv_sec) + double(b.tv_usec - a.tv_usec) * 1e-6;
  };
  if (built != 0) {
    state.SkipWithError("the grid was not built");
    return;
  }
  const USI3GRID* g = usi3_grid_get(0);
  state.counters["read_ms"] = read_s * 1e3;
  state.counters["build_ms"] = build_s * 1e3;
  state.counters["user_ms"] = secs(r0.ru_utime, r1.ru_utime) * 1e3;
  state.counters["sys_ms"] = secs(r0.ru_stime, r1.ru_stime) * 1e3;
  state.counters["faults"] = double(r1.ru_minflt - r0.ru_minflt);
  state.counters["facets"] = elem_slot(0)->solid.facet_count;
  state.counters["MB"] = double(g->bytes) / 1e6;
  std::printf(" digest solid %016llx grid %016llx\n",
              static_cast<unsigned long long>(solid_digest(&elem_slot(0)->solid)),
              static_cast<unsigned long long>(grid_digest(g)));
}
BENCHMARK(BM_rough_cold)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
