// Material removal on a box stock x 0..200, y 0..100, z 0..20 seen from the
// top at 2.5 dexels per unit times k (k = 1, 2, 4, 8: 0.4 to 0.05 mm):
// a pocket cleared in two levels, a ball-end finishing raster of 20,000
// moves over a sine surface, and a long diagonal move.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "view/draw_area.h"
#include "view/ecran_view.h"
#include "geometry/elem_slot.h"
#include "geometry/outil_geo.h"
#include "geometry/outil_lib.h"
#include "geometry/solid.h"
#include "stock/usi_init.h"
#include "stock/usi_move.h"
#include "stock/usi_remove.h"
#include "stock/usi_rows.h"
#include "stock/usi_stock.h"
#include "stock/usi_stock_create.h"
#include "stock/usi_sweep.h"
#include "tests/support/box_solid.h"
#include "ui/ui_message.h"
#include "view/ui_view_preset.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSlot = 1;

long peak_rss_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

struct Setup {
  OUTILIB lib;
  BRUT3D* stock = nullptr;
  double scale = 0;
  Setup(const float c[6], double dexels_per_unit, float tol = 0.01f) {
    ui_message_set_status_bar([](const char*) {});
    draw_set_area(1200, 1000);
    usi_init();
    usi_tol = tol;  // also the tools' tolerance: set before they are built
    // KORVEL_BENCH_ENVELOPES=1: arcs through the faceted envelopes, as before
    // the exact sweep, for comparison.
    const char* env = std::getenv("KORVEL_BENCH_ENVELOPES");
    usi_sweep_enabled = env && *env == '1' ? 0 : 1;
    // KORVEL_BENCH_PLAIN=remove: the tops lowered in place through the one
    // loop of every pixel; rows: the rows' greatest depths read pixel by
    // pixel; both: the two (the same stocks, for comparison).
    const char* plain = std::getenv("KORVEL_BENCH_PLAIN");
    std::string p = plain ? plain : "";
    usi_remove_tight = p == "remove" || p == "both" ? 0 : 1;
    usi_rows_wide = p == "rows" || p == "both" ? 0 : 1;
    outil_lib_init(&lib);
    add(1, 0);  // flat end mill D10
    add(2, 5);  // ball end mill R5
    ELEMENT* e = elem_slot(kSlot);
    elem_free(e);
    e->kind = ELEM_BOX;
    test_box_solid(&e->solid, c);
    scale = dexels_per_unit;
    ECRAN v;
    ui_view_preset(&v, 1);
    v.scale = static_cast<float>(scale);
    v.off_x = static_cast<float>(-c[0] * scale + 0.5);
    v.off_y = static_cast<float>(c[4] * scale + 0.5);
    v.off_z = 0;
    int dims[2] = {int((c[3] - c[0]) * scale) + 2, int((c[4] - c[1]) * scale) + 2};
    usi_stock_create(nullptr, kSlot, &v, dims, 1, 1);
    stock = usi_stock_get(kSlot);
    usi_toolbloc_init();
  }
  void add(int number, float r) {
    int i = outil_ajouter(&lib);
    OUTIL* t = &lib.tools[size_t(i)];
    t->number = number;
    t->type = 1;
    t->d = 10;
    t->r = r;
    t->h = 30;
    t->l = 60;
    outil_geometrie(&lib, i);
  }
  // A tool of revolution of the type, D10, 60 long.
  void add_revol(int number, int type, float r, float A, float h, float q) {
    int i = outil_ajouter(&lib);
    OUTIL* t = &lib.tools[size_t(i)];
    t->number = number;
    t->type = type;
    t->d = 10;
    t->r = r;
    t->A = A;
    t->h = h;
    t->l = 60;
    t->q = q;
    outil_geometrie(&lib, i);
  }
  ~Setup() {
    outil_lib_vider(&lib);
    usi_stock_free(stock);
    elem_free(elem_slot(kSlot));
    usi_exit();
  }
};

// One move of a path: target tip, arc (radius 0: straight), motion.
struct Move {
  float to[3];
  float arc[8];
  int motion;
};

void start_dir(const float from[3], const Move& m, float out[3]) {
  if (m.arc[6] > 0) {
    float r[3] = {from[0] - m.arc[0], from[1] - m.arc[1], 0};
    float s = m.arc[5] > 0 ? 1.0f : -1.0f;
    out[0] = -s * r[1];
    out[1] = s * r[0];
    out[2] = 0;
  } else {
    for (int c = 0; c < 3; c++) out[c] = m.to[c] - from[c];
  }
  float l = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
  if (l > 0)
    for (int c = 0; c < 3; c++) out[c] /= l;
}

// The sum of the chips of the moves run, in their order.
double g_chips = 0;

// Runs the path from `from`; the moves machined.
long run(Setup& s, const float from[3], const std::vector<Move>& path, int tool) {
  float prev[9] = {from[0], from[1], from[2], 0, 0, 1, 1, 0, 0}, travel = 0;
  int refresh = 0;
  long done = 0;
  for (size_t i = 0; i < path.size(); i++) {
    const Move& m = path[i];
    USI_MOVE mv{kSlot, &s.lib, tool, m.motion, 1, {m.to[0], m.to[1], m.to[2], 0, 0, 1, 1, 0, 0}, 5};
    float next[3], arc[8];
    bool has_next = i + 1 < path.size();
    if (has_next) start_dir(m.to, path[i + 1], next);
    for (int c = 0; c < 8; c++) arc[c] = m.arc[c];
    if (usi_move_do(&mv, prev, m.arc[6] > 0 ? arc : nullptr, has_next ? next : nullptr, 0, &travel,
                    &refresh)) {
      for (int c = 0; c < 3; c++) prev[c] = m.to[c];
      g_chips += usi_move_volume;
      done++;
    }
  }
  return done;
}

Move line(float x, float y, float z, int motion = 1) { return Move{{x, y, z}, {}, motion}; }
Move half(float x, float y, float z, float cx, float cy, float axis_z) {
  return Move{{x, y, z}, {cx, cy, z, 0, 0, axis_z, 4, float(kPi)}, 2};
}

std::vector<Move> pocket() {
  std::vector<Move> p;
  for (float z : {17.0f, 14.0f}) {
    p.push_back(line(19, 15, 25, 0));
    p.push_back(line(19, 15, z));
    float y = 15;
    for (int row = 0; row < 9; row++) {
      bool right = row % 2 == 0;
      p.push_back(line(right ? 181 : 19, y, z));
      if (row == 8) break;
      p.push_back(half(right ? 181 : 19, y + 8, z, right ? 181 : 19, y + 4, right ? 1 : -1));
      y += 8;
    }
    p.push_back(line(185, 85, z));
    p.push_back(line(15, 85, z));
    p.push_back(line(15, 15, z));
    p.push_back(line(185, 15, z));
    p.push_back(line(185, 85, z));
    p.push_back(line(185, 85, 25, 0));
  }
  return p;
}

double surface(double x, double y) { return 17 + 2 * std::sin(x / 20) * std::cos(y / 20); }

std::vector<Move> raster() {
  std::vector<Move> p;
  for (int row = 0; row < 100; row++) {
    float y = float(row) + 0.5f;
    if (row > 0) p.push_back(line(row % 2 ? 200 : 0, y, float(surface(row % 2 ? 200 : 0, y))));
    for (int k = 1; k <= 200; k++) {
      float x = float(row % 2 ? 200 - k : k);
      p.push_back(line(x, y, float(surface(x, y))));
    }
  }
  return p;
}

// A hash of every list of the stock (depths, idents, colours, shades in
// order), printed so that two builds can be compared bit for bit.
void print_digest(const char* what, long arg, const BRUT3D* s, double volume) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](uint64_t v) {
    for (int i = 0; i < 8; i++) {
      h ^= (v >> (8 * i)) & 0xff;
      h *= 1099511628211ull;
    }
  };
  for (int y = 0; y < s->height; y++)
    for (int x = 0; x < s->width; x++) {
      int lx, ly;
      const BLOC* b = usi_tile_of(s, x, y, &lx, &ly);
      static std::vector<RECORD> list;
      usi_px_list(s, b, ly, lx, list);
      for (const RECORD& r : list) {
        uint32_t d;
        std::memcpy(&d, &r.depth, 4);
        mix(d | uint64_t(r.ident) << 32);
        mix(r.colour | uint64_t(r.shade) << 8);
      }
      mix(~0ull);
    }
  for (double d : {volume, g_chips}) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    mix(v);
  }
  g_chips = 0;
  std::fprintf(stderr, "digest %s/%ld %016llx\n", what, arg, static_cast<unsigned long long>(h));
}

void report(benchmark::State& state, Setup& s, long moves, double seconds, double before,
            long rss0) {
  const USI_REMOVE_STATS& st = usi_remove_stats;
  state.counters["moves_per_s"] = moves / seconds;
  state.counters["dexels_per_s"] = st.dexels_changed / seconds;
  state.counters["spacing_mm"] = 1.0 / s.scale;
  double total = st.build + st.project + st.range + st.rasterise + st.subtract;
  if (total > 0) {
    state.counters["build_%"] = 100 * st.build / total;
    state.counters["project_%"] = 100 * st.project / total;
    state.counters["range_%"] = 100 * st.range / total;
    state.counters["rasterise_%"] = 100 * st.rasterise / total;
    state.counters["subtract_%"] = 100 * st.subtract / total;
  }
  state.counters["peak_MB"] = peak_rss_kb() / 1024.0;
  // The tiles, the rests of those that have them, and the pool.
  const long tiles = long(s.stock->columns) * s.stock->rows;
  long with_rests = 0;
  for (long k = 0; k < tiles; k++) with_rests += s.stock->tiles[k].rests != nullptr;
  state.counters["stock_MB"] =
      (double(s.stock->rec_capacity) * sizeof(RECORD) + double(tiles) * sizeof(BLOC) +
       double(with_rests) * double(USI_BLOC_SIZE * USI_BLOC_SIZE) * sizeof(int32_t)) /
      1e6;
  (void)before;
  (void)rss0;
}

void BM_pocket(benchmark::State& state) {
  const float c[6] = {0, 0, 0, 200, 100, 20};
  double err = 0, secs = 0;
  long moves = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Setup* s = new Setup(c, 2.5 * state.range(0));
    double before = usi_stock_volume(s->stock);
    usi_remove_stats = {};
    usi_remove_timing = int(state.range(1));
    g_chips = 0;
    const float from[3] = {19, 15, 25};
    std::vector<Move> path = pocket();
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    moves = run(*s, from, path, 1);
    secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    double removed = before - usi_stock_volume(s->stock);
    print_digest("pocket", state.range(0), s->stock, removed);
    double exact = (180.0 * 80 - (4 - kPi) * 25) * 6;
    err = (removed - exact) / exact;
    report(state, *s, moves, secs, before, 0);
    delete s;
    state.ResumeTiming();
  }
  state.counters["volume_err_%"] = 100 * err;
  state.counters["moves"] = double(moves);
}

// Height of the swept envelope of the path's ball at (x, y): the lowest
// point of the ball of radius 5 whose centre runs along the path's straight
// moves, sampled finely along each move near (x, y).
double envelope_height(const std::vector<Move>& path, const float from[3], double x, double y) {
  double best = 1e9;
  float p[3] = {from[0], from[1], from[2]};
  for (const Move& m : path) {
    if (std::fabs(m.to[1] - y) <= 5.01 || std::fabs(p[1] - y) <= 5.01) {
      double lo = std::min(p[0], m.to[0]) - 5.01, hi = std::max(p[0], m.to[0]) + 5.01;
      if (x >= lo && x <= hi)
        for (int k = 0; k <= 40; k++) {
          double t = k / 40.0;
          double cx = p[0] + t * (m.to[0] - p[0]), cy = p[1] + t * (m.to[1] - p[1]);
          double cz = p[2] + t * (m.to[2] - p[2]) + 5;
          double q = 25 - (x - cx) * (x - cx) - (y - cy) * (y - cy);
          if (q >= 0) best = std::min(best, cz - std::sqrt(q));
        }
    }
    for (int c = 0; c < 3; c++) p[c] = m.to[c];
  }
  return best;
}

void BM_raster(benchmark::State& state) {
  const float c[6] = {0, 0, 0, 200, 100, 20};
  double secs = 0, max_dev = 0, mean_dev = 0;
  long moves = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Setup* s = new Setup(c, 2.5 * state.range(0));
    usi_remove_stats = {};
    usi_remove_timing = int(state.range(1));
    g_chips = 0;
    const float from[3] = {0, 0.5f, float(surface(0, 0.5))};
    std::vector<Move> path = raster();
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    moves = run(*s, from, path, 2);
    secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    report(state, *s, moves, secs, 0, 0);
    print_digest("raster", state.range(0), s->stock, usi_stock_volume(s->stock));
    // The stock's top against the swept envelope, at random dexels away
    // from the borders.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> ux(10, 190), uy(10, 90);
    double sum = 0;
    max_dev = 0;
    int n = 400;
    for (int k = 0; k < n; k++) {
      double x = ux(rng), y = uy(rng);
      int px = int(x * s->scale), py = int((100 - y) * s->scale);
      double gx = (px - 0.0) / s->scale, gy = 100 - py / s->scale;
      int lx, ly;
      const BLOC* b = usi_tile_of(s->stock, px, py, &lx, &ly);
      double top = b && usi_px_filled(b->rows[ly], lx) ? b->rows[ly].depth[lx] / s->scale : 0;
      double dev = std::fabs(top - std::min(20.0, envelope_height(path, from, gx, gy)));
      if (dev > 1 && std::getenv("KORVEL_BENCH_TRACE"))
        std::fprintf(stderr, "dev %g at %g %g px %d %d top %g env %g\n", dev, gx, gy, px, py, top,
                     envelope_height(path, from, gx, gy));
      sum += dev;
      max_dev = std::max(max_dev, dev);
    }
    mean_dev = sum / n;
    delete s;
    state.ResumeTiming();
  }
  state.counters["height_err_max_mm"] = max_dev;
  state.counters["height_err_mean_mm"] = mean_dev;
  state.counters["moves"] = double(moves);
}

// A 300 mm diagonal lateral move against the same move cut into ten: the
// cost follows the tiles swept.
void BM_diagonal(benchmark::State& state) {
  const float c[6] = {0, 0, 0, 300, 300, 20};
  Setup s(c, 5);
  int pieces = int(state.range(0));
  long tiles = 0;
  double secs = 1e30;
  for (auto _ : state) {
    state.PauseTiming();
    usi_stock_create(nullptr, kSlot, nullptr, nullptr, 1, 1);
    usi_remove_stats = {};
    std::vector<Move> path;
    for (int k = 1; k <= pieces; k++) path.push_back(line(300.0f * k / pieces, 300.0f * k / pieces, 15));
    const float from[3] = {0, 0, 15};
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    run(s, from, path, 1);
    secs = std::min(secs, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    tiles = usi_remove_stats.tiles_visited;
  }
  state.counters["ms_best"] = 1000 * secs;
  state.counters["tiles_visited"] = double(tiles);
  // The tiles of the rectangle around the move, which the cost must not follow.
  state.counters["tiles_around"] = double(s.stock->columns) * s.stock->rows;
}

// The moves the exact sweep takes, at the default tolerance: kind 0 rings
// of a ball end mill (full circles at depth 3, radius 10 to 42, stepping out
// straight), kind 1 a bull-nose mill (corner 2) going down a helix of radius
// 30 in quarter turns, kind 2 a flat end mill leaning 0.25 rad in passes
// across the stock at depth 3, kind 3 a drill of 118 degrees drilling holes
// 8 deep, then slots 3 deep and ramps down to 5 deep across the stock, kind
// 4 a conic tool of 10 degrees (corner 1) on the rings of kind 0, kind 5 the
// drill on the leaning passes of kind 2, kind 6 the ball end mill leaning
// 0.25 rad on rings about its axis (radius 10 to 34, a plane at that slope).
void BM_sweep(benchmark::State& state) {
  const float c[6] = {0, 0, 0, 200, 100, 20};
  int kind = int(state.range(1));
  double secs = 0;
  long moves = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Setup* s = new Setup(c, 2.5 * state.range(0), 0.1f);
    s->add(3, 2);
    s->add_revol(4, 2, 0, 118, 30, 0);
    s->add_revol(5, 3, 1, 10, 15, 10);
    usi_remove_stats = {};
    struct Step {
      float to[3], axis[3], arc[8];
    };
    std::vector<Step> path;
    float start[6] = {110, 50, 17, 0, 0, 1};
    const float lean = 0.25f;
    if (kind == 3) {
      start[0] = 20;
      start[1] = 20;
      start[2] = 22;
      for (int i = 0; i < 24; i++) {
        float x = 20 + 20.0f * (i % 8), y = 20 + 30.0f * (i / 8);
        path.push_back({{x, y, 22}, {0, 0, 1}, {}});
        path.push_back({{x, y, 12}, {0, 0, 1}, {}});
        path.push_back({{x, y, 22}, {0, 0, 1}, {}});
      }
      for (int pass = 0; pass < 10; pass++) {
        float y = 10 + 9.0f * pass, z = pass < 5 ? 17 : 15;
        path.push_back({{10, y, 22}, {0, 0, 1}, {}});
        path.push_back({{10, y, pass < 5 ? z : 20}, {0, 0, 1}, {}});
        path.push_back({{190, y, z}, {0, 0, 1}, {}});
        path.push_back({{190, y, 22}, {0, 0, 1}, {}});
      }
    } else if (kind == 0 || kind == 4) {
      for (float r = 10; r <= 42; r += 8) {
        path.push_back({{100 + r, 50, 17}, {0, 0, 1}, {}});
        path.push_back({{100 + r, 50, 17}, {0, 0, 1}, {100, 50, 17, 0, 0, 1, r, float(2 * kPi)}});
      }
    } else if (kind == 6) {
      const float u[3] = {std::sin(lean), 0, std::cos(lean)};
      for (int i = 3; i < 6; i++) start[i] = u[i - 3];
      for (float r = 10; r <= 34; r += 8) {
        const float p[3] = {100 + r * u[2], 50, 14 - r * u[0]};
        path.push_back({{p[0], p[1], p[2]}, {u[0], u[1], u[2]}, {}});
        path.push_back({{p[0], p[1], p[2]}, {u[0], u[1], u[2]}, {100, 50, 14, u[0], u[1], u[2], r, float(2 * kPi)}});
      }
    } else if (kind == 1) {
      start[0] = 130;
      start[2] = 20;
      for (int q = 1; q <= 24; q++) {
        float a = float(q * kPi / 2), z = 20 - 0.25f * q;
        path.push_back({{100 + 30 * std::cos(a), 50 + 30 * std::sin(a), z}, {0, 0, 1},
                        {100, 50, 20, 0, 0, 1, 30, float(kPi / 2)}});
      }
    } else {
      // Kinds 2 and 5.
      const float u[3] = {std::sin(lean), 0, std::cos(lean)};
      start[0] = 20;
      start[1] = 10;
      for (int i = 3; i < 6; i++) start[i] = u[i - 3];
      for (int pass = 0; pass < 21; pass++) {
        float x = 20 + 8.0f * pass, y = pass % 2 ? 10 : 90;
        if (pass > 0) path.push_back({{x, pass % 2 ? 90.0f : 10.0f, 17}, {u[0], u[1], u[2]}, {}});
        path.push_back({{x, y, 17}, {u[0], u[1], u[2]}, {}});
      }
    }
    float prev[9] = {start[0], start[1], start[2], start[3], start[4], start[5], 1, 0, 0};
    float travel = 0;
    int refresh = 0;
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    moves = 0;
    for (const Step& st : path) {
      const int tool[7] = {2, 3, 1, 4, 5, 4, 2};
      USI_MOVE mv{kSlot, &s->lib, tool[kind], st.arc[6] > 0 ? 2 : 1, 1,
                  {st.to[0], st.to[1], st.to[2], st.axis[0], st.axis[1], st.axis[2], 1, 0, 0}, 5};
      float arc[8];
      for (int k = 0; k < 8; k++) arc[k] = st.arc[k];
      // A helix' quarter turns start where the last one ended.
      if (kind == 1) arc[2] = prev[2];
      if (usi_move_do(&mv, prev, st.arc[6] > 0 ? arc : nullptr, nullptr, 0, &travel, &refresh)) {
        for (int k = 0; k < 6; k++) prev[k] = mv.target[k];
        moves++;
      }
    }
    secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    print_digest("sweep", kind, s->stock, usi_stock_volume(s->stock));
    report(state, *s, moves, secs, 0, 0);
    delete s;
    state.ResumeTiming();
  }
  state.counters["moves"] = double(moves);
}

}  // namespace

// Second argument: the stages timed (their split) or not (the plain speed).
BENCHMARK(BM_pocket)->ArgsProduct({{1, 2, 4, 8}, {1, 0}})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_raster)->ArgsProduct({{1, 2, 4, 8}, {1, 0}})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_sweep)->ArgsProduct({{4}, {0, 1, 2, 3, 4, 5, 6}})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_diagonal)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);
