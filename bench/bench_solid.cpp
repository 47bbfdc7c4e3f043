// Loading a generated 1,000,000-facet binary STL file, against reading its
// bytes and building the same facets from memory; and contact tests of two
// 100,000-facet solids far apart, near each other and overlapping.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "geometry/col.h"
#include "geometry/elem_facet.h"
#include "geometry/elem_stl.h"

namespace {

// Measures STL reading as a ladder of growing work on one generated file: the raw bytes, the bytes
// plus facets appended by hand, the element reader, then the load that also yields collision
// cells. Setting one rung against the next shows what each stage costs. The loading benchmarks get
// their input from stl_file(), called before the timed loop so that writing it is not measured.
// The contact test stands apart: it builds two spheres in memory once and only moves them between
// runs.
constexpr int STL_FACETS = 1000000;

// ru_maxrss is in kilobytes on Linux, hence the division. It is the high-water mark of the whole
// process and never falls, so a benchmark's peak_MB includes whatever ran before it; run one alone
// with a filter to get its own figure.
double peak_mb() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return (double)u.ru_maxrss / 1024.0;
}

// A wavy sheet of triangles, written once.
const std::string& stl_file() {
  // Empty only on the first call in a process, so later calls return the path without rewriting
  // the file.
  static std::string path;
  if (!path.empty()) return path;
  path = (std::filesystem::temp_directory_path() / "korvel_bench_1m.stl").string();
  FILE* f = std::fopen(path.c_str(), "wb");
  char head[80] = "bench sheet";
  std::fwrite(head, 1, 80, f);
  uint32_t n = STL_FACETS;
  std::fwrite(&n, 4, 1, f);
  // A side of 707 would give 999,698 triangles, too few; 708 gives room for 1,002,528, and the
  // written < STL_FACETS tests stop all three loops at exactly the count put in the header.
  int side = 708;  // 2 * 707 * 707 triangles, cut at one million
  int written = 0;
  for (int j = 0; j < side && written < STL_FACETS; j++)
    for (int i = 0; i < side && written < STL_FACETS; i++)
      for (int t = 0; t < 2 && written < STL_FACETS; t++, written++) {
        auto z = [](float x, float y) { return 2.0f * std::sin(x * 0.05f) * std::cos(y * 0.05f); };
        float x0 = (float)i, y0 = (float)j, x1 = x0 + 1, y1 = y0 + 1;
        float tri[12] = {0, 0, 1};
        float* v = tri + 3;
        // The two halves of a unit square, split along the diagonal from (x0, y0) to (x1, y1).
        // Both run counterclockwise seen from above, in agreement with the +Z normal stored in
        // tri.
        float a[3][2] = {{x0, y0}, {x1, y0}, {x1, y1}};
        float b[3][2] = {{x0, y0}, {x1, y1}, {x0, y1}};
        for (int k = 0; k < 3; k++) {
          const float* p = t ? b[k] : a[k];
          v[3 * k] = p[0], v[3 * k + 1] = p[1], v[3 * k + 2] = z(p[0], p[1]);
        }
        uint16_t attr = 0;
        std::fwrite(tri, 4, 12, f);
        std::fwrite(&attr, 2, 1, f);
      }
  std::fclose(f);
  return path;
}

void BM_stl_read_bytes(benchmark::State& state) {
  const std::string& path = stl_file();
  // 84 bytes of header and count, then 50 per triangle: 50,000,084 bytes.
  std::vector<char> buf(84 + 50 * (size_t)STL_FACETS);
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "rb");
    size_t got = std::fread(buf.data(), 1, buf.size(), f);
    std::fclose(f);
    benchmark::DoNotOptimize(got);
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)buf.size());
}

// The least a loader does: the bytes read, then one facet, one normal and
// three points per triangle appended to the solid's tables.
void BM_stl_bytes_and_facets(benchmark::State& state) {
  const std::string& path = stl_file();
  std::vector<unsigned char> buf(84 + 50 * (size_t)STL_FACETS);
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "rb");
    size_t got = std::fread(buf.data(), 1, buf.size(), f);
    std::fclose(f);
    benchmark::DoNotOptimize(got);
    SOLID s;
    solid_init(&s);
    // Room for the final counts is requested up front, with three points per triangle since shared
    // corners are not merged here.
    solid_reserve(&s, STL_FACETS, 3 * STL_FACETS, STL_FACETS);
    for (int t = 0; t < STL_FACETS; t++) {
      const unsigned char* r = buf.data() + 84 + 50 * (size_t)t;
      float v[12];
      // Records are 50 bytes long, so every other one starts off a 4-byte boundary (84, then 134);
      // copying avoids misaligned float reads. v holds the normal, then the three corners from v +
      // 3.
      std::memcpy(v, r, sizeof v);
      int n = solid_add_normal(&s, v);
      FACETTE* fc = solid_add_facet(&s, 3, 0);
      for (int k = 0; k < 3; k++) {
        fc->points[k] = (uint32_t)solid_add_point(&s, v + 3 + 3 * k);
        fc->normals[k] = (uint32_t)n;
      }
    }
    benchmark::DoNotOptimize(s.facets);
    solid_free(&s);
  }
  state.counters["peak_MB"] = peak_mb();
}

void BM_stl_load(benchmark::State& state) {
  const std::string& path = stl_file();
  int facets = 0;
  for (auto _ : state) {
    ELEMENT* e = new ELEMENT;
    std::memset((void*)e, 0, sizeof *e);
    elem_init(e);
    elem_scan_stl(path.c_str(), e, 1);
    elem_read_stl(e, &e->solid, 1);
    // Taken before the element is freed, as the counter is set after the loop.
    facets = e->solid.facet_count;
    elem_free(e);
    delete e;
  }
  state.counters["facets"] = facets;
  state.counters["peak_MB"] = peak_mb();
}

// The whole model load: read, trim and the collision cells.
void BM_stl_load_with_cells(benchmark::State& state) {
  const std::string& path = stl_file();
  int cells = 0;
  for (auto _ : state) {
    SOLID s;
    solid_init(&s);
    elem_load_file(path.c_str(), &s, 0, nullptr);
    cells = s.cell_count;
    solid_free(&s);
  }
  state.counters["cells"] = cells;
  state.counters["peak_MB"] = peak_mb();
}

// A sphere of radius 50 in 2 x 224 x 224 triangles (about 100,000).
void sphere(SOLID* s) {
  solid_init(s);
  const int n = 224;
  for (int j = 0; j <= n; j++)
    for (int i = 0; i <= n; i++) {
      double th = M_PI * j / n, ph = 2 * M_PI * i / n;
      float p[3] = {(float)(50 * std::sin(th) * std::cos(ph)), (float)(50 * std::sin(th) * std::sin(ph)),
                    (float)(50 * std::cos(th))};
      solid_add_point(s, p);
    }
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) {
      // Each row holds n + 1 = 225 points, the last repeating the first at the seam, so no index
      // wraps around. For j = 1, i = 2: a = 227, b = 228, c = 453, d = 452.
      uint32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
      uint32_t tris[2][3] = {{a, b, c}, {a, c, d}};
      for (auto& t : tris) {
        FACETTE* f = solid_add_facet(s, 3, 0);
        for (int k = 0; k < 3; k++) f->points[k] = t[k];
      }
    }
  solid_shrink(s);
  col_build(s);
}

void BM_col_collide(benchmark::State& state) {
  static SOLID a, b;
  static bool built = false;
  if (!built) {
    sphere(&a);
    sphere(&b);
    built = true;
  }
  // 0 far apart; 1 near: the boxes overlap, the surfaces stay 1.1 apart;
  // 2 overlapping.
  const float offsets[3][3] = {{500, 0, 0}, {71.5f, 71.5f, 0}, {60, 0, 0}};
  const float* O = offsets[state.range(0)];
  // The solids outlive a run, so both are placed again each time, before timing starts. In case 1
  // the centres are 71.5 * sqrt(2) = 101.1 apart against radii summing to 100, while 71.5 on each
  // axis is less than the boxes' width of 100.
  solid_place(nullptr, nullptr, &a);
  solid_place(nullptr, O, &b);
  int hit = 0;
  for (auto _ : state) hit = col_collide(&a, &b);
  state.counters["contact"] = hit;
  state.counters["facets"] = a.facet_count;
  state.counters["peak_MB"] = peak_mb();
}

}  // namespace

BENCHMARK(BM_stl_read_bytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_stl_bytes_and_facets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_stl_load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_stl_load_with_cells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_col_collide)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
