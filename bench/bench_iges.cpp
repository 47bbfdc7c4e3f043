// IGES files: a file of about 1 MB holding 200 trimmed bicubic faces (6 x 6
// poles, 40 x 40 mm, each bounded by a composite of three lines and a
// quadratic corner in the parameter plane and by its model-space lines), read
// from disk, translated and tessellated into the element's solid at the
// default model tolerance, as the model line of a configuration does; and
// the same faces bounded in the model only.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "base/msg_hooks.h"
#include "geometry/elem_slot.h"
#include "geometry/iges_read.h"
#include "geometry/model.h"
#include "tests/geometry/iges_make.h"

namespace {

using namespace iges_make;

std::string plate_file(bool uv_curves) {
  File f;
  for (int n = 0; n < 200; n++) {
    double x0 = 45.0 * (n % 20), y0 = 45.0 * (n / 20);
    // A gently curved patch: the poles rise towards the middle.
    std::vector<double> k = clamped(6, 3), g = greville(k, 3), c;
    for (int j = 0; j < 6; j++)
      for (int i = 0; i < 6; i++)
        c.insert(c.end(), {x0 + 40 * g[(size_t)i], y0 + 40 * g[(size_t)j], 2.0 * g[(size_t)i] * (1 - g[(size_t)j]), 1.0});
    int surf = f.bsurf(3, 3, k, k, c, 1);
    const double uv[4][2] = {{0.05, 0.05}, {0.95, 0.05}, {0.95, 0.6}, {0.05, 0.95}};
    std::vector<int> edges;
    edges.push_back(f.bspline(1, {0, 0, 1, 1}, {uv[0][0], uv[0][1], 0, 1, uv[1][0], uv[1][1], 0, 1}, 1));
    edges.push_back(f.bspline(1, {0, 0, 1, 1}, {uv[1][0], uv[1][1], 0, 1, uv[2][0], uv[2][1], 0, 1}, 1));
    edges.push_back(f.bspline(2, {0, 0, 0, 1, 1, 1}, {0.95, 0.6, 0, 1, 0.9, 0.9, 0, 0.8, 0.6, 0.95, 0, 1}, 1));
    edges.push_back(f.bspline(1, {0, 0, 1, 1}, {0.6, 0.95, 0, 1, uv[3][0], uv[3][1], 0, 1}, 1));
    edges.push_back(f.bspline(1, {0, 0, 1, 1}, {uv[3][0], uv[3][1], 0, 1, uv[0][0], uv[0][1], 0, 1}, 1));
    int loop = f.group(102, edges, 0, 1);
    std::vector<int> lines;
    for (int k2 = 0; k2 < 4; k2++) {
      const double* a = uv[k2];
      const double* b = uv[(k2 + 1) % 4];
      lines.push_back(f.line(x0 + 40 * a[0], y0 + 40 * a[1], 0, x0 + 40 * b[0], y0 + 40 * b[1], 0, 1));
    }
    int model = f.group(102, lines, 0, 1);
    int outer = on_surface(f, surf, uv_curves ? loop : 0, model);
    trimmed(f, surf, outer, {});
  }
  return f.text("\r\n");
}

// range 1: boundaries in both spaces (the parameter-plane curves are used);
// range 0: in the model only, each curve projected onto its surface.
void BM_IgesTwoHundredTrimmedFaces(benchmark::State& state) {
  std::string text = plate_file(state.range(0) != 0);
  std::string path = std::string(P_tmpdir) + "/korvel_bench_iges.igs";
  std::FILE* fp = std::fopen(path.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), fp);
  std::fclose(fp);
  msg_hook_status([](const char*) {});
  ELEMENT* e = elem_slot(6);
  // The reader's and the facetting's lines on standard output go nowhere.
  std::fflush(stdout);
  int saved = dup(1);
  std::FILE* null = std::fopen("/dev/null", "w");
  dup2(fileno(null), 1);
  for (auto _ : state) {
    iges_read_file(path.c_str(), e);
    model_finish(e);
  }
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::fclose(null);
  state.counters["bytes"] = (double)text.size();
  state.counters["faces"] = e->entity_count;
  state.counters["facets"] = e->solid.facet_count;
  elem_free(e);
  msg_hook_status(nullptr);
  std::remove(path.c_str());
}
BENCHMARK(BM_IgesTwoHundredTrimmedFaces)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
