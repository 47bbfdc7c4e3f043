// The collision replay of the demo program (its GOTO macro handing every
// move to the kernel, so that the moves are recorded) on the demo machine
// whose spindle head is a 100,000-facet sphere, tested against the table
// and the workpiece at every display step. Reports placements tested per
// second.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "kernel/machine/colli.h"
#include "kernel/record/trajet_rejeu.h"
#include "startup/korvel_main.h"

namespace fs = std::filesystem;

namespace {

// Goes up from bench/ to the source root. Where __FILE__ is a relative path this holds only from
// the directory it is relative to, so it must be used before the working directory changes.
fs::path source_dir() { return fs::path(__FILE__).parent_path().parent_path(); }

// A UV sphere of 2 x 224 x 224 = 100,352 triangles, binary STL.
void write_sphere(const fs::path& path, float cx, float cy, float cz, float r) {
  const int n = 224;
  FILE* f = std::fopen(path.c_str(), "wb");
  char head[80] = "bench sphere";
  std::fwrite(head, 1, 80, f);
  uint32_t count = 2 * n * n;
  std::fwrite(&count, 4, 1, f);
  // Row i runs from pole to pole (0 to pi), column j once around the axis.
  auto pt = [&](int i, int j, float* v) {
    double th = M_PI * i / n, ph = 2 * M_PI * j / n;
    v[0] = cx + r * (float)(std::sin(th) * std::cos(ph));
    v[1] = cy + r * (float)(std::sin(th) * std::sin(ph));
    v[2] = cz + r * (float)std::cos(th);
  };
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      float a[3], b[3], c[3], d[3];
      pt(i, j, a), pt(i + 1, j, b), pt(i + 1, j + 1, c), pt(i, j + 1, d);
      // Each grid cell is split along its a-c diagonal. In the rows at the poles two corners
      // coincide and one of the two triangles is flat, but it is still written, so that the count
      // in the header holds.
      const float* tris[2][3] = {{a, b, c}, {a, c, d}};
      for (auto& t : tris) {
        // A binary STL facet is 50 bytes: a normal, left at zero here, three vertices and a 2-byte
        // attribute.
        float rec[12] = {0, 0, 0};
        for (int k = 0; k < 3; k++) std::memcpy(rec + 3 + 3 * k, t[k], 12);
        uint16_t attr = 0;
        std::fwrite(rec, 4, 12, f);
        std::fwrite(&attr, 2, 1, f);
      }
    }
  std::fclose(f);
}

// The hook given to korvel_main_after_config takes no arguments, so the benchmark state reaches it
// through this pointer.
benchmark::State* g_state = nullptr;

void timed_replays() {
  benchmark::State& state = *g_state;
  // The counter is read before and after, so tests made earlier do not enter the figures.
  long long before = colli_tests_run();
  for (auto _ : state) trajet_collisions(0);
  long long placements = colli_tests_run() - before;
  if (placements <= 0) state.SkipWithError("nothing was tested");
  state.counters["placements_per_replay"] = (double)placements / (double)state.iterations();
  state.counters["placements_per_s"] = benchmark::Counter((double)placements, benchmark::Counter::kIsRate);
}

void BM_CollisionReplay(benchmark::State& state) {
  char tmpl[] = "/tmp/korvel-bench-XXXXXX";
  fs::path dir = mkdtemp(tmpl);
  fs::path root = dir / "demo";
  fs::copy(source_dir() / "data" / "demo", root, fs::copy_options::recursive);
  std::ofstream(root / "macro" / "GOTO", std::ios::app) << "GOTO\n";
  write_sphere(root / "machine" / "head.stl", 0, 0, 260, 140);
  fs::create_directory(dir / "t");
  fs::path cwd = fs::current_path();
  fs::current_path(root);
  setenv("TMX", root.c_str(), 1);
  setenv("TMX_US", "1", 1);
  setenv("TMPDIR", (dir / "t").c_str(), 1);
  g_state = &state;
  korvel_main_after_config(timed_replays);
  char prog[] = "korvel-batch", lang[] = "-LU", cnf[] = "demo";
  char* argv[] = {prog, lang, cnf, nullptr};
  // Text already buffered goes to the real output before descriptor 1 is redirected; the flush
  // after the run likewise sends the rest to /dev/null before dup2 restores it.
  std::fflush(stdout);
  int saved = dup(1);
  if (!std::freopen("/dev/null", "w", stdout)) state.SkipWithError("no /dev/null");
  korvel_main(3, argv);
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  // The hook uses a state that is valid only during this benchmark, so it is taken off.
  korvel_main_after_config(nullptr);
  // Leaves the temporary directory before it is deleted.
  fs::current_path(cwd);
  fs::remove_all(dir);
}
BENCHMARK(BM_CollisionReplay)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
