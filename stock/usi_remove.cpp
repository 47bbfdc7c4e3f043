#include "stock/usi_remove.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

#include "base/msg.h"
#include "view/ecran_light.h"
#include "view/ecran_proj.h"
#include "stock/usi3_move.h"
#include "stock/usi3_poly.h"
#include "stock/usi_init.h"
#include "stock/usi_rows.h"
#include "stock/usi_scan.h"
#include "stock/usi_stock.h"
#include "base/ecran_options.h"
#include "base/msg_hooks.h"
#include "base/scene_hooks.h"

USI_REMOVE_STATS usi_remove_stats;
int usi_remove_timing = 0;
int usi_remove_row_lows = 1;
int usi_remove_tight = 1;

namespace {

constexpr double kTile = USI_BLOC_SIZE;

using Timer = USI_STAGE_TIMER;

// Element e of the projected envelope: facet e, or polygon e - facet count.
struct Box {
  float x0, y0, x1, y1, z0, z1;
};

// The tiles of the last projection: the range and, per tile, the envelope's
// elements that may touch it, in their order (counting sort).
struct Bins {
  int bx0 = 0, by0 = 0, cols = 0, rows = 0;
  std::vector<Box> boxes;
  std::vector<int> start;   // cols x rows + 1
  std::vector<int> items;
  std::vector<int> fill;
  const int* cur = nullptr;  // elements of the tile being worked on
  int cur_n = 0;
} g_bins;

bool g_tool_ready = false;
// Room for a pixel's list read out of a tile, and for longer ones.
constexpr int kPairListMax = 16;
RECORD g_pair_list[kPairListMax];
std::vector<RECORD> g_list, g_kept;
// A subtraction lowered a tile's range where it met the stock's: the
// stock's range must be found again.
bool g_stock_range_stale = false;

void sphere_of(const USI3POLY& p, float* r) {
  float dx = p.points[1][0] - p.points[0][0], dy = p.points[1][1] - p.points[0][1],
        dz = p.points[1][2] - p.points[0][2];
  *r = std::sqrt(dx * dx + dy * dy + dz * dz);
}

Box element_box(int e) {
  Box b{1e30f, 1e30f, -1e30f, -1e30f, 1e30f, -1e30f};
  if (e < usi3mv.facet_count) {
    const USI3FCT& f = usi3mv.facets[e];
    if (f.kind & USI3_DELETED) return b;
    float r = static_cast<float>(f.radius);
    b = {static_cast<float>(f.centre[0] - r), static_cast<float>(f.centre[1] - r),
         static_cast<float>(f.centre[0] + r), static_cast<float>(f.centre[1] + r),
         static_cast<float>(f.centre[2] - r), static_cast<float>(f.centre[2] + r)};
    return b;
  }
  const USI3POLY& p = usi3mv_poly.entries[e - usi3mv.facet_count];
  if (p.count == 2) {
    float r;
    sphere_of(p, &r);
    const float* c = p.points[0];
    return {c[0] - r, c[1] - r, c[0] + r, c[1] + r, c[2] - r, c[2] + r};
  }
  if (p.count < 3) return b;
  for (int k = 0; k < p.count; k++) {
    const float* q = p.points[k];
    if (q[0] < b.x0) b.x0 = q[0];
    if (q[0] > b.x1) b.x1 = q[0];
    if (q[1] < b.y0) b.y0 = q[1];
    if (q[1] > b.y1) b.y1 = q[1];
    if (q[2] < b.z0) b.z0 = q[2];
    if (q[2] > b.z1) b.z1 = q[2];
  }
  return b;
}

int tile_of(float v, int lo, int hi) {
  if (!(v == v)) return lo;
  double t = std::floor(static_cast<double>(v) / kTile);
  if (t < lo) return lo;
  if (t > hi) return hi;
  return static_cast<int>(t);
}

// Calls f(row, c0, c1) for every tile row of the bin range that element e
// may reach, with the tile columns it reaches in that row: a long thin
// facet across the stock touches only the tiles along it.
template <class F>
void element_tiles(int e, const Box& b, F f) {
  const Bins& g = g_bins;
  if (!(b.x0 <= b.x1)) return;
  int bx1 = g.bx0 + g.cols - 1, by1 = g.by0 + g.rows - 1;
  if (b.x1 + 1 < g.bx0 * kTile || b.y1 + 1 < g.by0 * kTile || b.x0 - 1 >= (bx1 + 1) * kTile ||
      b.y0 - 1 >= (by1 + 1) * kTile)
    return;
  int r0 = tile_of(b.y0 - 1, g.by0, by1), r1 = tile_of(b.y1 + 1, g.by0, by1);
  // The outline of the element (a sphere: its centre and radius).
  const float (*pts)[3] = nullptr;
  int n = 0;
  float fv[4][3];
  const USI3POLY* poly = nullptr;
  if (e < usi3mv.facet_count) {
    const USI3FCT& fc = usi3mv.facets[e];
    n = fc.vertices[3] >= 0 ? 4 : 3;
    for (int k = 0; k < n; k++) {
      const USI3PNT& q = usi3mv.points[fc.vertices[k]];
      fv[k][0] = static_cast<float>(q.x);
      fv[k][1] = static_cast<float>(q.y);
      fv[k][2] = 0;
    }
    pts = fv;
  } else {
    poly = &usi3mv_poly.entries[e - usi3mv.facet_count];
    if (poly->count >= 3) {
      pts = poly->points;
      n = poly->count;
    }
  }
  for (int r = r0; r <= r1; r++) {
    double ya = r * kTile - 1, yb = (r + 1) * kTile + 1;
    double xa = 1e30, xb = -1e30;
    if (pts) {
      for (int k = 0; k < n; k++) {
        const float* p = pts[k];
        const float* q = pts[(k + 1) % n];
        if (p[1] >= ya && p[1] <= yb) {
          xa = std::min(xa, double(p[0]));
          xb = std::max(xb, double(p[0]));
        }
        double dy = double(q[1]) - p[1];
        if (std::fabs(dy) < 1e-12) continue;
        for (double yl : {ya, yb}) {
          double t = (yl - p[1]) / dy;
          if (t < 0 || t > 1) continue;
          double x = p[0] + t * (double(q[0]) - p[0]);
          xa = std::min(xa, x);
          xb = std::max(xb, x);
        }
      }
    } else {
      // A sphere, or a polygon too short to scan: its box.
      double cy = (b.y0 + b.y1) / 2.0, rad = (b.y1 - b.y0) / 2.0, cx = (b.x0 + b.x1) / 2.0;
      double dy = cy < ya ? ya - cy : (cy > yb ? cy - yb : 0);
      if (dy > rad) continue;
      double w = std::sqrt(rad * rad - dy * dy);
      xa = cx - w;
      xb = cx + w;
    }
    if (!(xa <= xb)) continue;
    f(r, tile_of(static_cast<float>(xa - 1), g.bx0, bx1), tile_of(static_cast<float>(xb + 1), g.bx0, bx1));
  }
}

void bin_elements() {
  Bins& g = g_bins;
  int n = usi3mv.facet_count + usi3mv_poly.count;
  g.boxes.resize(n);
  int ntiles = g.cols * g.rows;
  g.start.assign(ntiles + 1, 0);
  if (ntiles <= 0) return;
  for (int e = 0; e < n; e++) {
    g.boxes[e] = element_box(e);
    element_tiles(e, g.boxes[e], [&](int r, int c0, int c1) {
      for (int c = c0; c <= c1; c++) g.start[(r - g.by0) * g.cols + (c - g.bx0) + 1]++;
    });
  }
  for (int t = 0; t < ntiles; t++) g.start[t + 1] += g.start[t];
  g.items.resize(g.start[ntiles]);
  g.fill.assign(g.start.begin(), g.start.end() - 1);
  for (int e = 0; e < n; e++)
    element_tiles(e, g.boxes[e], [&](int r, int c0, int c1) {
      for (int c = c0; c <= c1; c++) g.items[g.fill[(r - g.by0) * g.cols + (c - g.bx0)]++] = e;
    });
}

void select_tile(const BLOC* tile) {
  Bins& g = g_bins;
  int c = tile->x0 / USI_BLOC_SIZE - g.bx0, r = tile->y0 / USI_BLOC_SIZE - g.by0;
  if (c < 0 || r < 0 || c >= g.cols || r >= g.rows) {
    g.cur = nullptr;
    g.cur_n = 0;
    return;
  }
  int t = r * g.cols + c;
  g.cur = g.items.data() + g.start[t];
  g.cur_n = g.start[t + 1] - g.start[t];
}

// The tool tile's lists made even: the tidy empties lists of one record and
// cuts lists of three to their ends; a longer odd list loses its farthest
// record, which can only shorten that pixel's cut.
void tool_tidy(BRUT3D* t, BLOC* b) {
  usi_bloc_tidy(t, b);
  std::vector<RECORD>& list = g_list;
  for (int y = 0; y < USI_BLOC_SIZE; y++) {
    BLOCROW& row = b->rows[y];
    if (!row.active) continue;
    // Only a listed pixel can hold an odd count.
    for (uint32_t m = row.filled & row.listed; m; m &= m - 1) {
      const int x = __builtin_ctz(m);
      usi_px_list(t, b, y, x, list);
      const size_t n = list.size();
      if (n % 2 == 0) continue;
      if (n > 1 && list[n - 2].depth < row.zmin) row.zmin = list[n - 2].depth;
      usi_px_store(t, b, y, x, list.data(), static_cast<int>(n - 1));
    }
  }
}

// Spans of the polygons over the tile being rasterised, kept per pixel and
// turned into tool records once: the same rule as usi_put_span (the first
// depth opens the interval, a larger one raises its top, a smaller one
// lowers its bottom), without a record per polygon and pixel.
struct SpanPixel {
  float top, bottom;
  uint8_t top_shade, bottom_shade, used;
};
SpanPixel g_span[USI_BLOC_SIZE][USI_BLOC_SIZE];
int g_span_x0 = 0, g_span_y0 = 0;
bool g_span_any = false;

void span_put(BRUT3D* t, int x, int y, float depth, float lighting) {
  int lx = x - g_span_x0, ly = y - g_span_y0;
  if (lx < 0 || ly < 0 || lx >= USI_BLOC_SIZE || ly >= USI_BLOC_SIZE) return;
  int s = static_cast<int>(127.0f * lighting);
  uint8_t shade =
      static_cast<uint8_t>((s < 0 ? 0 : (s > 127 ? 127 : s)) + (t->state ? USI_SHADE_ALERT : 0));
  SpanPixel& p = g_span[ly][lx];
  if (!p.used) {
    p = {depth, depth, shade, shade, 1};
    g_span_any = true;
  } else if (depth > p.top) {
    p.top = depth;
    p.top_shade = shade;
  } else if (depth < p.bottom) {
    p.bottom = depth;
    p.bottom_shade = shade;
  }
}

// The spans become two records per pixel of the tool tile; a tile that
// holds nothing else gets its depth ranges here and needs no tidy.
bool span_flush(BRUT3D* t) {
  BLOC& b = t->tiles[0];
  bool alone = b.active == 0;
  if (!g_span_any) return alone;
  uint8_t colour = usi_tool_colour(t->slot);
  for (int y = 0; y < USI_BLOC_SIZE; y++) {
    BLOCROW& row = b.rows[y];
    for (int x = 0; x < USI_BLOC_SIZE; x++) {
      SpanPixel& p = g_span[y][x];
      if (!p.used) continue;
      p.used = 0;
      if (usi_px_filled(row, x)) {
        // Facets already put depths here: the interval takes in the span.
        if (p.top > row.depth[x]) {
          row.depth[x] = p.top;
          row.shade[x] = p.top_shade;
        }
        RECORD* list = g_pair_list;
        const int n = usi_px_records(t, &b, y, x, list, kPairListMax);
        if (n > 1 && n <= kPairListMax && p.bottom < list[n - 1].depth) {
          list[n - 1].depth = p.bottom;
          list[n - 1].shade = p.bottom_shade;
          usi_px_store(t, &b, y, x, list, n);
        } else if (n > kPairListMax) {
          std::vector<RECORD>& all = g_list;
          usi_px_list(t, &b, y, x, all);
          if (p.bottom < all.back().depth) {
            all.back().depth = p.bottom;
            all.back().shade = p.bottom_shade;
            usi_px_store(t, &b, y, x, all.data(), n);
          }
        }
        continue;
      }
      row.active = 1;
      const RECORD two[2] = {{p.top, t->ident, -1, colour, p.top_shade},
                             {p.bottom, t->ident, -1, colour, p.bottom_shade}};
      usi_px_store(t, &b, y, x, two, 2);
      if (p.top > row.zmax) row.zmax = p.top;
      if (p.bottom < row.zmin) row.zmin = p.bottom;
    }
    if (alone && row.active) {
      if (row.zmin < b.zmin) b.zmin = row.zmin;
      if (row.zmax > b.zmax) b.zmax = row.zmax;
    }
  }
  b.active = 1;
  g_span_any = false;
  return alone;
}

}  // namespace

int usi_toolbloc_init() {
  BRUT3D* t = &usi_tool_stock;
  if (!t->tiles || t->columns != 1 || t->rows != 1) {
    usi_stock_free(t);
    t->width = t->height = USI_BLOC_SIZE - 1;  // one tile
    if (usi_stock_alloc_blocs(t, 0)) {
      msg_status(msg_text(18, 7));
      usi_stock_reset(t);
      g_tool_ready = false;
      return 1;
    }
  }
  t->state = 1;
  t->slot = 0;
  t->columns = t->rows = 1;
  t->width = t->height = USI_BLOC_SIZE;
  usi_bloc_init(&t->tiles[0], 0, 0);
  g_tool_ready = true;
  return 0;
}

void usi_envelope_bloc_range(BRUT3D* stock, int* bx0, int* by0, int* bx1, int* by1, float* zmin,
                             float* zmax) {
  Timer timer(&usi_remove_stats.project);
  const ECRAN* v = &stock->view;
  double xmin = stock->width, ymin = stock->height, xmax = 0, ymax = 0;
  double z0 = 100000.0, z1 = -100000.0;
  auto widen = [&](double x, double y, double z, double r) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return;
    double xa = std::trunc(x - r), xb = std::trunc(x + r), ya = std::trunc(y - r),
           yb = std::trunc(y + r);
    if (xa < xmin) xmin = xa;
    if (xb > xmax) xmax = xb;
    if (ya < ymin) ymin = ya;
    if (yb > ymax) ymax = yb;
    if (z - r < z0) z0 = z - r;
    if (z + r > z1) z1 = z + r;
  };
  for (int i = 0; i < usi3mv.point_count; i++) {
    USI3PNT& p = usi3mv.points[i];
    double w[3] = {p.x, p.y, p.z}, o[3];
    ecran_projeter_d(v, w, o);
    float lit = ecran_eclairement(v, p.normal);
    p.x = o[0];
    p.y = o[1];
    p.z = o[2];
    p.normal[0] = lit;
    widen(o[0], o[1], o[2], 0);
  }
  for (int i = 0; i < usi3mv.facet_count; i++) {
    USI3FCT& f = usi3mv.facets[i];
    if (f.kind & USI3_DELETED) continue;
    double o[3];
    ecran_projeter_d(v, f.centre, o);
    f.centre[0] = o[0];
    f.centre[1] = o[1];
    f.centre[2] = o[2];
    f.radius *= v->scale;
  }
  for (int i = 0; i < usi3mv_poly.count; i++) {
    USI3POLY& p = usi3mv_poly.entries[i];
    for (int k = 0; k < p.count; k++) {
      ecran_projeter(v, p.points[k], p.points[k]);
      p.normals[k][0] = ecran_eclairement(v, p.normals[k]);
    }
    if (p.count == 2) {
      float r;
      sphere_of(p, &r);
      widen(p.points[0][0], p.points[0][1], p.points[0][2], r);
    } else {
      for (int k = 0; k < p.count; k++) widen(p.points[k][0], p.points[k][1], p.points[k][2], 0);
    }
  }
  auto clampi = [](double t, int hi) {
    if (t < 0) return 0;
    if (t > hi) return hi;
    return static_cast<int>(t);
  };
  *bx0 = clampi(std::trunc((xmin - 1) / kTile), stock->columns - 1);
  *bx1 = clampi(std::trunc((xmax + 1) / kTile), stock->columns - 1);
  *by0 = clampi(std::trunc((ymin - 1) / kTile), stock->rows - 1);
  *by1 = clampi(std::trunc((ymax + 1) / kTile), stock->rows - 1);
  *zmin = static_cast<float>(z0);
  *zmax = static_cast<float>(z1);
  g_bins.bx0 = *bx0;
  g_bins.by0 = *by0;
  g_bins.cols = *bx1 >= *bx0 ? *bx1 - *bx0 + 1 : 0;
  g_bins.rows = *by1 >= *by0 ? *by1 - *by0 + 1 : 0;
  bin_elements();
}

void usi_envelope_zrange(const BLOC* tile, float* zmin, float* zmax) {
  select_tile(tile);
  float z0 = 100000.0f, z1 = -100000.0f;
  for (int k = 0; k < g_bins.cur_n; k++) {
    const Box& b = g_bins.boxes[g_bins.cur[k]];
    if (b.z0 < z0) z0 = b.z0;
    if (b.z1 > z1) z1 = b.z1;
  }
  *zmin = z0;
  *zmax = z1;
}

void usi_envelope_rasterise(const BLOC* tile, int k, uint32_t ident, int mode) {
  BRUT3D* t = &usi_tool_stock;
  t->rec_count = 0;
  t->free_count = 0;
  t->slot = k;
  t->ident = ident;
  usi_bloc_init(&t->tiles[0], tile->x0, tile->y0);
  int x0 = tile->x0, y0 = tile->y0, x1 = x0 + USI_BLOC_SIZE, y1 = y0 + USI_BLOC_SIZE;
  g_span_x0 = x0;
  g_span_y0 = y0;
  select_tile(tile);
  for (int q = 0; q < g_bins.cur_n; q++) {
    int e = g_bins.cur[q];
    if (e < usi3mv.facet_count) {
      const USI3FCT& f = usi3mv.facets[e];
      t->state = (mode == 1 || (mode == 2 && f.kind == USI3_NONCUT)) ? 1 : 0;
      int n = f.vertices[3] >= 0 ? 4 : 3;
      float v[4][4];
      for (int j = 0; j < n; j++) {
        const USI3PNT& p = usi3mv.points[f.vertices[j]];
        v[j][0] = static_cast<float>(p.x);
        v[j][1] = static_cast<float>(p.y);
        v[j][2] = static_cast<float>(p.z);
        v[j][3] = p.normal[0];
      }
      usi_scan_polygon(t, x0, y0, x1, y1, n, v, usi_put_depth_tool);
    } else {
      const USI3POLY& p = usi3mv_poly.entries[e - usi3mv.facet_count];
      t->state = (mode == 1 || (mode == 2 && p.kind == 2)) ? 1 : 0;
      if (p.count == 2) {
        float r, c[4] = {p.points[0][0], p.points[0][1], p.points[0][2], p.normals[0][0]};
        sphere_of(p, &r);
        usi_scan_sphere(t, x0, y0, x1, y1, c, r, span_put);
      } else if (p.count >= 3) {
        // A long polygon (a circle) goes to the scan in fans of at most 64
        // points around its first point; the span rule keeps one interval,
        // so the shared edges count once.
        float v[64][4];
        auto load = [&](int slot, int j) {
          v[slot][0] = p.points[j][0];
          v[slot][1] = p.points[j][1];
          v[slot][2] = p.points[j][2];
          v[slot][3] = p.normals[j][0];
        };
        for (int first = 1; first < p.count - 1; first += 62) {
          int n = 1;
          load(0, 0);
          for (int j = first; j < p.count && n < 64; j++) load(n++, j);
          usi_scan_polygon(t, x0, y0, x1, y1, n, v, span_put);
        }
      }
    }
  }
  bool spans_only = span_flush(t);
  t->state = 1;
  if (!spans_only) tool_tidy(t, &t->tiles[0]);
}

int usi_px_subtract(BRUT3D* s, BLOC* b, int y, int x, const RECORD* tool, int tool_count,
                    float tol, double* volume) {
  // The stock's list read out, and the kept one built beside it; stored back
  // only when it changed.
  RECORD small[kPairListMax];
  const RECORD* sl = small;
  int sn = usi_px_records(s, b, y, x, small, kPairListMax);
  if (sn > kPairListMax) {
    usi_px_list(s, b, y, x, g_list);
    sl = g_list.data();
  }
  std::vector<RECORD>& kept = g_kept;
  kept.clear();
  int si = 0, ti = 0;
  int ns = 0, nt = 0;
  bool changed = false, marked = false;
  double last = 0.0;
  while (si < sn && ti < tool_count) {
    const RECORD tr = tool[ti];
    float sd = sl[si].depth;
    if (std::fabs(tr.depth - sd) < tol) {
      if ((ns ^ nt) & 1) {
        kept.push_back(sl[si]);
      } else {
        changed = true;
        if (nt & 1) *volume += last - tr.depth;
      }
      last = tr.depth;
      si++;
      ti++;
      ns++;
      nt++;
    } else if (tr.depth > sd) {
      if (ns & 1) {
        kept.push_back({tr.depth, tr.ident, -1, tr.colour, tr.shade});
        changed = true;
        if (tr.shade & USI_SHADE_ALERT) marked = true;
        if (nt & 1) *volume += last - tr.depth;
      }
      last = tr.depth;
      ti++;
      nt++;
    } else {
      if (nt & 1) {
        changed = true;
        if (ns & 1) *volume += last - sd;
      } else {
        kept.push_back(sl[si]);
      }
      last = sd;
      si++;
      ns++;
    }
  }
  if (!changed) return 0;
  for (; si < sn; si++) kept.push_back(sl[si]);
  usi_px_store(s, b, y, x, kept.data(), static_cast<int>(kept.size()));
  return marked ? 2 : 1;
}

namespace {

// The tile's range after a change of its rows', and the stock's found again
// once no tile meets it any more.
void tile_range_after(BRUT3D* s, BLOC* b) {
  float was_min = b->zmin, was_max = b->zmax;
  b->zmin = USI_Z_EMPTY_MIN;
  b->zmax = USI_Z_EMPTY_MAX;
  for (const BLOCROW& r : b->rows) {
    if (!r.active) continue;
    if (r.zmin < b->zmin) b->zmin = r.zmin;
    if (r.zmax > b->zmax) b->zmax = r.zmax;
  }
  if (was_max >= s->zmax && b->zmax != was_max && --s->zmax_tiles <= 0)
    g_stock_range_stale = true;
  if (was_min <= s->zmin && b->zmin != was_min && --s->zmin_tiles <= 0)
    g_stock_range_stale = true;
}

// A row's range found again from its lists, after a walk changed them.
void row_range_of_lists(BRUT3D* s, const BLOC* b, BLOCROW& sr) {
  float least = USI_Z_EMPTY_MIN;
  const int y = static_cast<int>(&sr - b->rows);
  for (uint32_t m = sr.filled; m; m &= m - 1) {
    RECORD last;
    usi_px_last(s, b, y, __builtin_ctz(m), &last);
    if (last.depth < least) least = last.depth;
  }
  sr.zmin = least;
  sr.zmax = usi_row_top(&sr);
}

// The subtraction of a tile, given for each row whether it holds any tool
// list, their depth range and columns, the pixels that hold one and the
// subtraction of each pixel's (-1 none); lists.deep tells whether a row's
// lists may have changed beyond their first record.
template <class Lists>
int bloc_subtract(BRUT3D* s, BLOC* b, float tol, double* volume, Lists& lists) {
  int level = 0;
  bool any = false;
  // Summed and counted here rather than through memory, in the same order.
  double sum = *volume;
  long changed = 0;
  // What the rows knew of their lists holds until material is put back.
  if (b->low_epoch != usi_material_epoch) {
    for (BLOCROW& r : b->rows) r.low_known = 0;
    b->low_epoch = usi_material_epoch;
  }
  for (int y = 0; y < USI_BLOC_SIZE; y++) {
    BLOCROW& sr = b->rows[y];
    float tz0, tz1;
    if (!sr.active || !lists.row(y, &tz0, &tz1) || !(sr.zmax > tz0 && sr.zmin < tz1)) continue;
    int row_level = 0, xa, xb;
    bool top_lowered = false;  // a changed list held the row's greatest depth
    const float row_top = sr.zmax;
    lists.deep = false;
    lists.cols(y, &xa, &xb);
    if constexpr (requires { &Lists::pixels; }) {
      row_level = lists.pixels(s, b, &sr, y, xa, xb, tol, sum, changed, top_lowered, row_top);
    } else for (int x = (sr.low_known = 0, xa); x <= xb; x++) {
      if (!usi_px_filled(sr, x) || !lists.has(y, x)) continue;
      float was = sr.depth[x];
      const uint8_t was_shade = sr.shade[x];
      int r = lists.subtract(s, b, y, x, tol, sum);
      // The immediate stock display shows the surface that went at once.
      if (ecran_opt_immediat) {
        if (!usi_px_filled(sr, x) || std::fabs(sr.depth[x] - was) > 5e-5f)
          zb_stock_point(b->x0 + x, b->y0 + y, was, static_cast<float>(was_shade) / 127.0f);
      }
      if (r <= 0) continue;
      changed++;
      if (was >= row_top) top_lowered = true;
      if (r > row_level) row_level = r;
    }
    if (row_level) {
      any = true;
      b->modified = 1;
      bool deep = lists.deep;
      lists.deep = true;
      // Only the first records moved: the lists' ends, and so the row's
      // least depth, stay; its greatest stays unless a list that held it
      // was lowered.
      if (!deep) {
        if (top_lowered) sr.zmax = usi_row_top(&sr);
      } else {
        row_range_of_lists(s, b, sr);
      }
    }
    if (row_level > level) level = row_level;
  }
  if (any) tile_range_after(s, b);
  *volume = sum;
  usi_remove_stats.dexels_changed += changed;
  return level;
}

}  // namespace

int usi_bloc_subtract(BRUT3D* s, BLOC* b, BRUT3D* t, BLOC* tb, float tol, double* volume) {
  struct {
    const BRUT3D* t;
    const BLOC* tb;
    bool deep;
    bool row(int y, float* z0, float* z1) const {
      *z0 = tb->rows[y].zmin;
      *z1 = tb->rows[y].zmax;
      return tb->rows[y].active;
    }
    void cols(int, int* a, int* b) const {
      *a = 0;
      *b = USI_BLOC_SIZE - 1;
    }
    bool has(int y, int x) const { return usi_px_filled(tb->rows[y], x); }
    int subtract(BRUT3D* s, BLOC* b, int y, int x, float tol, double& sum) {
      deep = true;
      RECORD small[kPairListMax];
      const RECORD* tl = small;
      int n = usi_px_records(t, tb, y, x, small, kPairListMax);
      static std::vector<RECORD> longer;
      if (n > kPairListMax) {
        usi_px_list(t, tb, y, x, longer);
        tl = longer.data();
      }
      double part = sum;
      int r = usi_px_subtract(s, b, y, x, tl, n, tol, &part);
      sum = part;
      return r;
    }
  } lists{t, tb, true};
  return bloc_subtract(s, b, tol, volume, lists);
}

namespace {

// A row of spans being subtracted, for the pixels the tight loop leaves.
struct Row {
  BRUT3D* s;
  BLOC* b;
  BLOCROW* sr;
  int y;
  float tol, row_top;
  bool immediate, low;
  float low_max;
  uint32_t ident;
  uint8_t colour;
  RECORD* pair;
  double sum;
  long changed;
  bool top_lowered;
  bool walked = false;
};

// Whether filled pixel x of row y holds two records or more, so that its
// first may be lowered in place.
inline bool two_or_more(const BLOC* b, const BLOCROW& r, int y, int x) {
  return !usi_px_listed(r, x) || usi_px_rest(*b, y, x) >= 0;
}

// Pixel x of the row, whose interval reaches below its top: changed in
// place or through the list's walk. Its level (0 unchanged).
__attribute__((noinline)) int row_pixel(Row& w, int x, float top, float bottom, int32_t shade_word,
                                        int32_t top_shade_word) {
  BRUT3D* s = w.s;
  BLOC* b = w.b;
  BLOCROW& row = *w.sr;
  const int y = w.y;
  const float was = row.depth[x], tol = w.tol;
  const uint8_t was_shade = row.shade[x];
  int r = 0;
  // One block of material whose top the interval lowers: the list's walk
  // would drop the top record and take the new depth; it is changed in
  // place.
  bool in_place = false;
  if (two_or_more(b, row, y, x) && top - was >= tol && was - bottom >= tol) {
    if (w.low && bottom - w.low_max >= tol) {
      in_place = true;
    } else if (!usi_px_listed(row, x)) {
      in_place = bottom - b->bottom.depth >= tol;
    } else {
      const RECORD& second = s->recs[usi_px_rest(*b, y, x)];
      in_place = second.next < 0 && bottom - second.depth >= tol;
    }
  }
  if (in_place) {
    w.sum += static_cast<double>(was) - bottom;
    const uint8_t shade = static_cast<uint8_t>(shade_word);
    usi_px_set_first(row, x, bottom, w.ident, w.colour, shade);
    r = (shade & USI_SHADE_ALERT) ? 2 : 1;
  } else {
    w.pair[0].depth = top;
    w.pair[0].shade = static_cast<uint8_t>(top_shade_word);
    w.pair[1].depth = bottom;
    w.pair[1].shade = static_cast<uint8_t>(shade_word);
    double part = w.sum;
    r = usi_px_subtract(s, b, y, x, w.pair, 2, tol, &part);
    w.sum = part;
    // A walk that changes nothing leaves the list as it was.
    if (r) w.walked = true;
  }
  // The immediate stock display shows the surface that went at once.
  if (w.immediate) {
    if (!usi_px_filled(row, x) || std::fabs(row.depth[x] - was) > 5e-5f)
      zb_stock_point(b->x0 + x, b->y0 + y, was, static_cast<float>(was_shade) / 127.0f);
  }
  if (r <= 0) return 0;
  w.changed++;
  if (was >= w.row_top) w.top_lowered = true;
  return r;
}

// Word x of a row of the spans' words, `field` bytes into the spans: the
// row's words of every kind lie a fixed distance apart, so that the loop
// reads them all from one register.
template <class T>
inline T span_word(const char* row, size_t field, int x) {
  T v;
  std::memcpy(&v, row + field + sizeof(T) * static_cast<size_t>(x), sizeof v);
  return v;
}

// What the tight loop keeps for the whole tile: the tolerance, the move's
// ident and colour, and the flat rows' interval.
struct Quick {
  float tol;
  uint32_t ident;
  uint8_t colour;
  float flat_top, flat_bottom;
  double flat_bottom_d;
  uint8_t flat_shade;
};

// The row's pixels from x on while each lies above its interval, has it end
// on its top or has its top lowered in place (the fast case, for rows whose
// second records are known, the pixel's second being the tile's bottom),
// in a loop without calls, so that its values stay in registers: the first
// pixel left for row_pixel, or x1 + 1. A flat row comes here only when its
// interval ends below the second records. top_now takes the greatest first
// depth after the changes as the scan of the row in its order with ">"
// finds it, was_top the greatest first depth of the pixels lowered, marks
// their shades.
template <bool FLAT>
inline __attribute__((always_inline)) int quick_pixels(BLOCROW& r, const char* const row, int x,
                                                       const int x1, const Quick& k,
                                                       const float low_max, double& total,
                                                       long& count, float& top_now,
                                                       float& was_top, int32_t& marks) {
  auto used = [row](int x) { return span_word<int32_t>(row, offsetof(USI_SPANS, used), x); };
  auto tops = [row](int x) { return span_word<float>(row, offsetof(USI_SPANS, top), x); };
  auto bottoms = [row](int x) { return span_word<float>(row, offsetof(USI_SPANS, bottom), x); };
  auto shades = [row](int x) {
    return span_word<int32_t>(row, offsetof(USI_SPANS, bottom_shade), x);
  };
  const float tol = k.tol;
  const uint32_t filled = r.filled, listed = r.listed;
  // Most pixels here have their tops lowered in place: the hints lay that
  // path straight, without jumps, and the rest aside.
  for (; x <= x1; x++) {
    if (!((filled >> x) & 1u)) [[unlikely]]
      continue;
    const float was = r.depth[x];
    if (!used(x)) [[unlikely]] {
      top_now = was > top_now ? was : top_now;
      continue;
    }
    const float bottom = FLAT ? k.flat_bottom : bottoms(x);
    // Lowered by the tolerance at least, the interval cannot lie above
    // the material (the tolerance is positive here): that test comes second.
    if (!(was - bottom >= tol)) [[unlikely]] {
      // An interval from above that ends on the material's top (a surface
      // cut to that depth before): the walk would keep the list as it is,
      // by the same tests.
      if (!(bottom >= was + tol)) {
        const float top = FLAT ? k.flat_top : tops(x);
        if (!(std::fabs(bottom - was) < tol && top > was && !(std::fabs(top - was) < tol))) break;
      }
      top_now = was > top_now ? was : top_now;
      continue;
    }
    const float top = FLAT ? k.flat_top : tops(x);
    // A listed pixel goes to row_pixel, which lowers it in place as here
    // when its list allows.
    if (!((FLAT || bottom - low_max >= tol) && !((listed >> x) & 1u) && top - was >= tol))
        [[unlikely]]
      break;
    if constexpr (FLAT) {
      total += static_cast<double>(was) - k.flat_bottom_d;
      r.depth[x] = k.flat_bottom;
      r.ident[x] = k.ident;
      r.colour[x] = k.colour;
      r.shade[x] = k.flat_shade;
    } else {
      total += static_cast<double>(was) - bottom;
      const int32_t shade = shades(x);
      r.depth[x] = bottom;
      r.ident[x] = k.ident;
      r.colour[x] = k.colour;
      r.shade[x] = static_cast<uint8_t>(shade);
      marks |= shade;
    }
    top_now = bottom > top_now ? bottom : top_now;
    was_top = was > was_top ? was : was_top;
    count++;
  }
  return x;
}

// The row's greatest first depth, as the scan of its pixels in their order
// with ">" finds it, given that of columns x0..x1: the columns around them
// scanned alike (an empty pixel's depth is never greater).
inline float row_top_around(const BLOCROW& r, float mid, int x0, int x1) {
  float most = USI_Z_EMPTY_MAX;
  for (int x = 0; x < x0; x++)
    if (r.depth[x] > most) most = r.depth[x];
  if (mid > most) most = mid;
  for (int x = x1 + 1; x < USI_BLOC_SIZE; x++)
    if (r.depth[x] > most) most = r.depth[x];
  return most;
}

// The pixels x0..x1 of the row w holds that the tight loop does not take
// (the display shows each change at once, the row's second records are not
// known, the tolerance is not positive, or a flat row's interval does not
// end below them), as the walk of bloc_subtract does them with a
// subtraction per pixel: the row's level. Out of line, so that the rows the
// tight loop takes keep their values in registers.
__attribute__((noinline)) int row_loose(Row& w, const USI_SPANS* sp, int x0, int x1, bool fast) {
  const int y = w.y;
  const int32_t* used = sp->used[y];
  const float* tops = sp->top[y];
  const float* bottoms = sp->bottom[y];
  const int32_t* shades = sp->bottom_shade[y];
  const int32_t* top_shades = sp->top_shade[y];
  const uint32_t ident = w.ident;
  const uint8_t colour = w.colour;
  const float tol = w.tol, row_top = w.row_top, low_max = w.low_max;
  const BLOC* const b = w.b;
  BLOCROW& row = *w.sr;
  int level = 0;
  // The row's pixels, their intervals from the words or, on a flat row,
  // the one interval.
  auto run = [&]<bool FLAT>() {
    const float flat_top = sp->flat_top, flat_bottom = sp->flat_bottom;
    const int32_t flat_shade = sp->flat_bottom_shade, flat_top_shade = sp->flat_top_shade;
    // Kept in locals: the byte stores into the row may alias anything, and
    // would make every field and count go through memory.
    double total = w.sum;
    long count = w.changed;
    bool lowered = w.top_lowered;
    for (int x = x0; x <= x1; x++) {
      if (!usi_px_filled(row, x) || !used[x]) continue;
      const float bottom = FLAT ? flat_bottom : bottoms[x];
      const float was = row.depth[x];
      // An interval wholly above the pixel's material changes nothing.
      if (bottom >= was + tol) continue;
      const float top = FLAT ? flat_top : tops[x];
      const int32_t shade_word = FLAT ? flat_shade : shades[x];
      // The common case, settled here: one block of material whose top
      // the interval lowers, below every second record of the row.
      if (fast && two_or_more(b, row, y, x) && top - was >= tol && was - bottom >= tol &&
          bottom - low_max >= tol) {
        total += static_cast<double>(was) - bottom;
        const uint8_t shade = static_cast<uint8_t>(shade_word);
        usi_px_set_first(row, x, bottom, ident, colour, shade);
        const int r = (shade & USI_SHADE_ALERT) ? 2 : 1;
        count++;
        if (was >= row_top) lowered = true;
        if (r > level) level = r;
        continue;
      }
      w.sum = total;
      w.changed = count;
      w.top_lowered = lowered;
      const int r = row_pixel(w, x, top, bottom, shade_word, FLAT ? flat_top_shade : top_shades[x]);
      total = w.sum;
      count = w.changed;
      lowered = w.top_lowered;
      if (r > level) level = r;
    }
    w.sum = total;
    w.changed = count;
    w.top_lowered = lowered;
  };
  if (sp->row_flat[y])
    run.template operator()<true>();
  else
    run.template operator()<false>();
  return level;
}

// The subtraction of the spans from the tile as bloc_subtract does it
// through the tight loop, every row in one pass: what stays from row to
// row stays in registers, and only the pixels and rows the loop leaves
// (row_pixel, row_loose) and the rows whose second records are not known
// yet (usi_row_lows) go through calls. The tile's level; w.sum and
// w.changed carry the chips and the dexels changed.
inline __attribute__((always_inline)) int tile_quick_body(Row& w, const USI_SPANS* sp, bool* any_row) {
  BRUT3D* const s = w.s;
  BLOC* const b = w.b;
  Quick k;
  k.tol = w.tol;
  k.ident = w.ident;
  k.colour = w.colour;
  k.flat_top = sp->flat_top;
  k.flat_bottom = sp->flat_bottom;
  k.flat_bottom_d = k.flat_bottom;
  const int32_t flat_shade = sp->flat_bottom_shade, flat_top_shade = sp->flat_top_shade;
  k.flat_shade = static_cast<uint8_t>(flat_shade);
  const float tol = k.tol;
  double total = w.sum;
  long count = w.changed;
  int level = 0;
  bool any = false;
  // The next tile along the row of tiles, whose rows a move across the
  // tiles reads next where this tile's spans reach its last column: those
  // rows are asked for row by row while this tile is done.
  const BLOC* after = sp->ask_next ? usi_tile_after(s, b) : nullptr;
  if (after && !after->active) after = nullptr;
  auto ask_after = [sp, after](int y) {
    if (!after || !sp->row_any[y] || sp->row_x1[y] != USI_BLOC_SIZE - 1 || !after->rows[y].active)
      return;
    const char* r = reinterpret_cast<const char*>(&after->rows[y]);
    for (size_t o = 0; o < sizeof(BLOCROW); o += 64) __builtin_prefetch(r + o);
  };
  for (int y = 0; y < USI_BLOC_SIZE; y++) {
    ask_after(y);
    BLOCROW& sr = b->rows[y];
    if (!sr.active || !sp->row_any[y] || !(sr.zmax > sp->row_zmin[y] && sr.zmin < sp->row_zmax[y]))
      continue;
    const int x0 = sp->row_x0[y], x1 = sp->row_x1[y];
    const float row_top = sr.zmax;
    // The second records of the row, read once while the lists keep
    // their counts: a list of two whose interval's bottom lies below all
    // of them by the tolerance is cut in place without its second.
    if (sr.low_known == 0) usi_row_lows(s, b, &sr);
    const bool flat = sp->row_flat[y] != 0;
    const float low_max = sr.low_max;
    w.sr = &sr;
    w.y = y;
    w.row_top = row_top;
    w.low = sr.low_known == 1;
    w.low_max = low_max;
    w.top_lowered = false;
    w.walked = false;
    int row_level = 0;
    bool lowered = false;
    // Columns x0..x1 done by passes of the loop alone have the row's
    // greatest first depth over them found on the way.
    bool top_known = false;
    float top_now = USI_Z_EMPTY_MAX;
    if (w.low && (!flat || k.flat_bottom - low_max >= tol)) {
      const char* const row =
          reinterpret_cast<const char*>(sp) + static_cast<size_t>(y) * sizeof(sp->top[0]);
      float was_top = -std::numeric_limits<float>::infinity();
      int32_t marks = flat ? flat_shade : 0;
      bool quick = false;  // the loop lowered some top
      top_known = true;
      for (int x = x0;; x++) {
        const long counted = count;
        x = flat ? quick_pixels<true>(sr, row, x, x1, k, low_max, total, count, top_now, was_top,
                                      marks)
                 : quick_pixels<false>(sr, row, x, x1, k, low_max, total, count, top_now, was_top,
                                       marks);
        if (count != counted) quick = true;
        if (x > x1) break;
        top_known = false;
        w.sum = total;
        w.changed = count;
        const int r = flat ? row_pixel(w, x, k.flat_top, k.flat_bottom, flat_shade, flat_top_shade)
                           : row_pixel(w, x, sp->top[y][x], sp->bottom[y][x],
                                       sp->bottom_shade[y][x], sp->top_shade[y][x]);
        total = w.sum;
        count = w.changed;
        if (r > row_level) row_level = r;
      }
      if (quick) {
        // Some pixel held the row's greatest depth when its greatest was.
        if (was_top >= row_top) lowered = true;
        const int r = (marks & USI_SHADE_ALERT) ? 2 : 1;
        if (r > row_level) row_level = r;
      }
      if (w.top_lowered) lowered = true;
    } else {
      w.sum = total;
      w.changed = count;
      row_level = row_loose(w, sp, x0, x1, w.low);
      total = w.sum;
      count = w.changed;
      lowered = w.top_lowered;
    }
    // A walk that changed a list may have changed its count and second.
    const bool deep = w.walked;
    if (deep) sr.low_known = 0;
    if (row_level) {
      any = true;
      b->modified = 1;
      // Only the first records moved: the lists' ends, and so the row's
      // least depth, stay; its greatest stays unless a list that held it
      // was lowered.
      if (!deep) {
        if (lowered) sr.zmax = top_known ? row_top_around(sr, top_now, x0, x1) : usi_row_top(&sr);
      } else {
        row_range_of_lists(s, b, sr);
      }
    }
    if (row_level > level) level = row_level;
  }
  w.sum = total;
  w.changed = count;
  *any_row = any;
  return level;
}

__attribute__((noinline)) int tile_quick_plain(Row& w, const USI_SPANS* sp, bool* any) {
  return tile_quick_body(w, sp, any);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same loops in the three-operand encoding, which spares the register
// copies (no fused multiply-add: the same numbers).
__attribute__((noinline, target("avx2"))) int tile_quick_avx2(Row& w, const USI_SPANS* sp,
                                                             bool* any) {
  return tile_quick_body(w, sp, any);
}
#endif

int tile_quick(Row& w, const USI_SPANS* sp, bool* any) {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return tile_quick_avx2(w, sp, any);
#endif
  return tile_quick_plain(w, sp, any);
}

}  // namespace

int usi_bloc_subtract_spans(BRUT3D* s, BLOC* b, const USI_SPANS* sp, uint32_t ident,
                            uint8_t colour, float tol, double* volume) {
  // The interval of a pixel as a tool list of two records.
  RECORD pair[2] = {{0, ident, -1, colour, 0}, {0, ident, -1, colour, 0}};
  const bool immediate = ecran_opt_immediat != 0;
  // The rows' second records known and a positive tolerance: the tight loop
  // over the whole tile.
  if (usi_remove_tight && usi_remove_row_lows && tol > 0 && !immediate) {
    if (b->low_epoch != usi_material_epoch) {
      for (BLOCROW& r : b->rows) r.low_known = 0;
      b->low_epoch = usi_material_epoch;
    }
    Row w{s, b, nullptr, 0, tol, 0, false, false, 0, ident, colour, pair, *volume, 0, false};
    bool any = false;
    const int level = tile_quick(w, sp, &any);
    if (any) tile_range_after(s, b);
    *volume = w.sum;
    usi_remove_stats.dexels_changed += w.changed;
    return level;
  }
  struct Lists {
    const USI_SPANS* sp;
    bool deep;
    // The row being done: what stays from row to row is set once for the
    // tile.
    Row w;
    bool row(int y, float* z0, float* z1) const {
      *z0 = sp->row_zmin[y];
      *z1 = sp->row_zmax[y];
      return sp->row_any[y];
    }
    void cols(int y, int* a, int* b) const {
      *a = sp->row_x0[y];
      *b = sp->row_x1[y];
    }
    bool has(int y, int x) const { return sp->used[y][x] != 0; }
    int subtract(BRUT3D*, BLOC*, int, int, float, double&) { return 0; }
    // The pixels x0..x1 of row y, as the walk of bloc_subtract does them
    // with a subtraction per pixel, in one loop: the row's level; changed
    // and top_lowered as there.
    int pixels(BRUT3D* s, BLOC* b, BLOCROW* sr, int y, int x0, int x1, float, double& sum,
               long& changed, bool& top_lowered, float row_top) {
      if (sr->low_known == 0) usi_row_lows(s, b, sr);
      const bool low = sr->low_known == 1 && usi_remove_row_lows;
      const bool fast = low && !w.immediate;
      w.sr = sr;
      w.y = y;
      w.row_top = row_top;
      w.low = low;
      w.low_max = sr->low_max;
      w.sum = sum;
      w.changed = changed;
      w.top_lowered = top_lowered;
      w.walked = false;
      const int level = row_loose(w, sp, x0, x1, fast);
      sum = w.sum;
      changed = w.changed;
      top_lowered = w.top_lowered;
      // A walk that changed a list may have changed its count and second.
      if (w.walked) {
        deep = true;
        sr->low_known = 0;
      }
      return level;
    }
  };
  Lists lists{sp, false,
              Row{s, b, nullptr, 0, tol, 0, immediate, false, 0, ident, colour, pair, 0.0, 0,
                  false}};
  return bloc_subtract(s, b, tol, volume, lists);
}

int usi_remove_close(BRUT3D* s, int level, double S, double* volume) {
  double sc = s->view.scale;
  *volume += S / (sc * sc * sc);
  if (level) {
    if (g_stock_range_stale) usi_stock_zrange(s);
    if (*volume < usi_min_chipvol) level = 0;
  }
  g_stock_range_stale = false;
  return level;
}

int usi_remove_envelope(BRUT3D* s, uint32_t ident, int k, int mode, double* volume) {
  if (!s || s->state == 0 || !s->tiles) return 0;
  if (!g_tool_ready && usi_toolbloc_init()) return 0;
  s->ident = ident;
  BRUT3D* t = &usi_tool_stock;
  t->view = s->view;
  double sc = s->view.scale;
  if (!(sc > 0)) return 0;
  float tol = static_cast<float>(usi_tol * sc / 50.0);
  int bx0, by0, bx1, by1;
  float e0, e1;
  usi_envelope_bloc_range(s, &bx0, &by0, &bx1, &by1, &e0, &e1);
  if (!(e0 <= s->zmax && e1 >= s->zmin)) return 0;
  int level = 0;
  double S = 0.0;
  for (int r = 0; r < g_bins.rows; r++)
    for (int c = 0; c < g_bins.cols; c++) {
      int cell = r * g_bins.cols + c;
      if (g_bins.start[cell + 1] == g_bins.start[cell]) continue;
      BLOC* b = &s->tiles[(by0 + r) * s->columns + bx0 + c];
      if (!b->active) continue;
      float z0, z1;
      {
        Timer timer(&usi_remove_stats.range);
        usi_envelope_zrange(b, &z0, &z1);
      }
      if (!(z0 <= b->zmax && z1 >= b->zmin)) continue;
      usi_remove_stats.tiles_visited++;
      {
        Timer timer(&usi_remove_stats.rasterise);
        usi_envelope_rasterise(b, k, ident, mode);
      }
      Timer timer(&usi_remove_stats.subtract);
      int lv = usi_bloc_subtract(s, b, t, &t->tiles[0], tol, &S);
      if (lv > level) level = lv;
    }
  return usi_remove_close(s, level, S, volume);
}
