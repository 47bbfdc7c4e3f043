// The z-buffer at 1280 x 1024: flat-shaded facets of an STL-like mesh drawn
// four times, the million segments of a tool path, a 1000 x 1000 stock as
// single pixels and as squares (and seen from behind), and the copy of a
// finished image into the bitmap and onto the window. Each iteration is one
// frame.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "base/gr_color.h"
#include "base/ui_colours.h"
#include "display/draw_prim.h"
#include "display/usi_draw.h"
#include "display/zb_batch.h"
#include "display/zb_image.h"
#include "geometry/elem_slot.h"
#include "stock/usi_stock.h"
#include "toolkit/gr_draw.h"
#include "toolkit/platform/plat.h"
#include "toolkit/platform/plat_draw.h"
#include "view/ecran_view.h"

namespace {

constexpr int W = 1280, H = 1024;

// A digest of both planes, reported with each scene: a faster rasteriser
// must leave it unchanged.
double digest(const IMAGE& im) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < static_cast<size_t>(W) * H; i++) {
    uint32_t d;
    static_assert(sizeof d == sizeof im.depth[i]);
    __builtin_memcpy(&d, &im.depth[i], sizeof d);
    h = (h ^ im.index[i]) * 16777619u;
    h = (h ^ d) * 16777619u;
  }
  return static_cast<double>(h);
}

struct Scene {
  IMAGE im{};
  int colour = -1;
  Scene() {
    gr_color_init();
    gr_draw_reset();
    ui_colours_reset();
    ui_colours.background = gr_white;
    colour = gr_color_alloc("orange", 25);
    ui_colours.rough = colour;
    zb_image_new(-1, &im, W, H, 1, gr_white);
    zb_image_clear(&im, gr_white);
  }
  ~Scene() { zb_image_free(&im); }
};

// 27,000 triangles of a closed ellipsoid across the frame (150 meridians,
// 90 bands), turned a little for each of its four copies: vertices of x, y,
// depth and the shade of a light from the viewer's upper left.
std::vector<std::array<float, 12>> mesh() {
  std::vector<std::array<float, 12>> tris;
  const int nu = 150, nv = 90;
  const float rx = 630, ry = 500, rz = 500;
  for (int copy = 0; copy < 4; copy++) {
    const float a = 0.15f * static_cast<float>(copy), ca = std::cos(a), sa = std::sin(a);
    auto vertex = [&](int i, int j, float out[4]) {
      const float u = 6.2831853f * static_cast<float>(i) / nu, v = 3.1415927f * static_cast<float>(j) / nv;
      const float nx = std::sin(v) * std::cos(u), ny = std::cos(v), nz = std::sin(v) * std::sin(u);
      const float x = rx * nx, z = rz * nz;
      out[0] = 640 + ca * x + sa * z + 8.0f * static_cast<float>(copy);
      out[1] = 512 - ry * ny;
      out[2] = -sa * x + ca * z;
      const float tx = ca * nx + sa * nz, tz = -sa * nx + ca * nz;
      out[3] = 0.3f + 0.7f * std::fabs(-0.5f * tx + 0.5f * ny + 0.707f * tz);
    };
    for (int j = 0; j < nv; j++)
      for (int i = 0; i < nu; i++) {
        float p[4][4];
        vertex(i, j, p[0]);
        vertex(i + 1, j, p[1]);
        vertex(i + 1, j + 1, p[2]);
        vertex(i, j + 1, p[3]);
        const int order[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (const auto& o : order) {
          std::array<float, 12> t;
          for (int k = 0; k < 3; k++)
            for (int c = 0; c < 4; c++) t[static_cast<size_t>(4 * k + c)] = p[o[k]][c];
          tris.push_back(t);
        }
      }
  }
  return tris;
}

void BM_ZbFacets(benchmark::State& state) {
  Scene sc;
  const auto tris = mesh();
  for (auto _ : state) {
    zb_image_clear(&sc.im, gr_white);
    for (const auto& t : tris)
      zb_polygon_shaded(3, reinterpret_cast<const float(*)[4]>(t.data()), sc.colour, W, H, sc.im.depth,
                        sc.im.index);
    benchmark::DoNotOptimize(sc.im.index[W * H / 2]);
  }
  state.counters["facets"] = static_cast<double>(tris.size());
  state.counters["digest"] = digest(sc.im);
}
BENCHMARK(BM_ZbFacets)->Unit(benchmark::kMillisecond);

// The same facets as the display draws a solid's faces: gathered, then
// drawn in bands of rows on every core (the same digest as above).
void BM_ZbFacetsBatch(benchmark::State& state) {
  Scene sc;
  const auto tris = mesh();
  ZB_BATCH batch;
  zb_batch_threads(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    zb_image_clear(&sc.im, gr_white);
    for (const auto& t : tris)
      zb_batch_add(&batch, 3, reinterpret_cast<const float(*)[4]>(t.data()), sc.colour, 0);
    zb_batch_flush(&batch, &sc.im, gr_white);
    benchmark::DoNotOptimize(sc.im.index[W * H / 2]);
  }
  zb_batch_threads(0);
  state.counters["facets"] = static_cast<double>(tris.size());
  state.counters["digest"] = digest(sc.im);
}
BENCHMARK(BM_ZbFacetsBatch)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// A zig-zag pocket path: passes 1.2 px apart across the frame, 3-pixel
// segments, the depth rising along it.
std::vector<std::array<float, 3>> path() {
  std::vector<std::array<float, 3>> pts;
  const int segments = 1000000;
  float x = 40, y = 12, z = 0;
  int dir = 1;
  pts.push_back({x, y, z});
  for (int k = 0; k < segments; k++) {
    x += 3.0f * static_cast<float>(dir);
    y += 0.0011f;
    z += 0.0001f;
    if (x > 1240 || x < 40) {
      dir = -dir;
      y += 0.4f;
    }
    pts.push_back({x, y, z});
  }
  return pts;
}

void BM_ZbPathLines(benchmark::State& state) {
  Scene sc;
  const auto pts = path();
  const uint16_t index = zb_shade_index(sc.colour, 1.0f);
  for (auto _ : state) {
    zb_image_clear(&sc.im, gr_white);
    for (size_t k = 0; k + 1 < pts.size(); k++) zb_line(&sc.im, pts[k].data(), pts[k + 1].data(), index);
    benchmark::DoNotOptimize(sc.im.index[W * H / 2]);
  }
  state.counters["segments"] = static_cast<double>(pts.size() - 1);
  state.counters["digest"] = digest(sc.im);
}
BENCHMARK(BM_ZbPathLines)->Unit(benchmark::kMillisecond);

// A 1000 x 1000 stock, two records a pixel over one bottom, shades varying;
// with deep, every fourth pixel holds four records, its last two in the pool.
BRUT3D* stock(bool deep) {
  elem_set_current(0);
  BRUT3D* s = usi_stock_get(0);
  usi_stock_free(s);
  s->width = s->height = 1000;
  usi_stock_alloc_blocs(s, 0);
  for (int y = 0; y < 1000; y++)
    for (int x = 0; x < 1000; x++) {
      const RECORD recs[4] = {
          {static_cast<float>((x ^ y) & 63), USI_IDENT_STOCK, -1, 0, static_cast<uint8_t>((x + y) % 128)},
          {-10.0f, USI_IDENT_STOCK, -1, 0, 64},
          {-12.0f, USI_IDENT_STOCK, -1, 0, static_cast<uint8_t>(x % 128)},
          {-20.0f - static_cast<float>(y & 7), USI_IDENT_STOCK, -1, 0, static_cast<uint8_t>(y % 128)}};
      int lx = 0, ly = 0;
      BLOC* t = usi_tile_of(s, x, y, &lx, &ly);
      usi_px_store(s, t, ly, lx, recs, deep && (x + y) % 4 == 0 ? 4 : 2);
      t->active = 1;
      t->rows[ly].active = 1;
    }
  return s;
}

// The stock seen from above, or from behind (mirrored along x and depth).
ECRAN stock_view(float scale, bool behind) {
  ECRAN v{};
  v.defined = 1;
  v.rot[0] = behind ? -1 : 1;
  v.rot[4] = -1;
  v.rot[8] = behind ? -1 : 1;
  v.scale = scale;
  v.off_x = behind ? 1100 : 100;
  v.off_y = 5;
  return v;
}

void stock_frame(benchmark::State& state, float scale, bool behind, bool deep) {
  Scene sc;
  zb_image_ecran = sc.im;
  BRUT3D* s = stock(deep);
  const ECRAN v = stock_view(scale, behind);
  for (auto _ : state) {
    zb_image_clear(&zb_image_ecran, gr_white);
    usi_stock_draw_points(s, &v);
    benchmark::DoNotOptimize(zb_image_ecran.index[W * H / 2]);
  }
  state.counters["digest"] = digest(zb_image_ecran);
  usi_stock_free(s);
  zb_image_ecran = IMAGE{};
}

void BM_ZbStockPixels(benchmark::State& state) { stock_frame(state, 1.0f, false, false); }
void BM_ZbStockSquares(benchmark::State& state) { stock_frame(state, 1.01f, false, false); }
// From behind: the last records, the tiles' bottoms, then some in the pool.
void BM_ZbStockPixelsBehind(benchmark::State& state) { stock_frame(state, 1.0f, true, false); }
void BM_ZbStockPixelsBehindDeep(benchmark::State& state) { stock_frame(state, 1.0f, true, true); }
BENCHMARK(BM_ZbStockPixels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZbStockSquares)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZbStockPixelsBehind)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZbStockPixelsBehindDeep)->Unit(benchmark::kMillisecond);

// The thickness display of the comparison over the same stocks: every
// pixel's visible record, its partner and two neighbours read.
void thickness_frame(benchmark::State& state, bool behind, bool deep) {
  Scene sc;
  zb_image_ecran = sc.im;
  draw_set_target(1);
  BRUT3D* s = stock(deep);
  s->view.scale = 1;
  const ECRAN v = stock_view(1, behind);
  for (auto _ : state) {
    zb_image_clear(&zb_image_ecran, gr_white);
    usi_stock_draw_shaded(s, &v);
    benchmark::DoNotOptimize(zb_image_ecran.index[W * H / 2]);
  }
  state.counters["digest"] = digest(zb_image_ecran);
  usi_stock_free(s);
  zb_image_ecran = IMAGE{};
}

void BM_ZbStockThickness(benchmark::State& state) { thickness_frame(state, false, false); }
void BM_ZbStockThicknessBehindDeep(benchmark::State& state) { thickness_frame(state, true, true); }
BENCHMARK(BM_ZbStockThickness)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZbStockThicknessBehindDeep)->Unit(benchmark::kMillisecond);

// The copy of a finished frame: planes into the bitmap (the display's direct
// copy, or the batched runs), then the bitmap onto a window-sized surface.
void copy_frame(benchmark::State& state, bool lines, bool batched) {
  Scene sc;
  if (lines) {
    const auto pts = path();
    const uint16_t index = zb_shade_index(sc.colour, 1.0f);
    for (size_t k = 0; k + 1 < pts.size(); k++) zb_line(&sc.im, pts[k].data(), pts[k + 1].data(), index);
  }
  PlatSurface* window = plat_surface_new(W + 1, H + 1);
  for (auto _ : state) {
    if (batched) {
      zb_image_flush(&sc.im, gr_white);
      gr_polyline_flush(sc.im.dc);
    } else {
      zb_image_copy(&sc.im, 0, 0, W, H, gr_white);
    }
    plat_blit(window, {0, 0, W + 1, H + 1}, 0, 0, sc.im.bitmap, {0, 0, W + 1, H + 1});
    benchmark::DoNotOptimize(window->px[W]);
  }
  plat_surface_free(window);
}

void BM_ZbCopyEmpty(benchmark::State& state) { copy_frame(state, false, false); }
void BM_ZbCopyLines(benchmark::State& state) { copy_frame(state, true, false); }
void BM_ZbCopyLinesBatched(benchmark::State& state) { copy_frame(state, true, true); }
BENCHMARK(BM_ZbCopyEmpty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZbCopyLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZbCopyLinesBatched)->Unit(benchmark::kMillisecond);

}  // namespace
