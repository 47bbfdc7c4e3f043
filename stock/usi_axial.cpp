#include "stock/usi_axial.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/util2_geom.h"
#include "base/util2_vec.h"
#include "view/ecran_light.h"
#include "view/ecran_proj.h"
#include "geometry/outil_lib.h"
#include "stock/usi3_move.h"
#include "stock/usi3_poly.h"
#include "stock/usi_init.h"
#include "stock/usi_remove.h"
#include "stock/usi_stock.h"

int usi_axial_enabled = 1;
int usi_axial_wide = 1;
int usi_axial_skip_start = 1;
int usi_axial_reach = 1;
float usi_axial_reach_spare = 1.0f;
int usi_axial_ball_lanes = 2;

namespace {

constexpr float kNone = 1e30f;

// The move in dexel space: tips a and b, the direction (tx, ty) and length
// of its trace on the view plane, the tool's radius, top and, for the ball,
// the centre line (V from centre a to centre b).
struct Geo {
  float ax, ay, az, bx, by, bz;
  float tx, ty, len, len_ext;
  float R, R2, top;
  int turn;          // front of a lateral move: 0 none, 2 half disk, 1 the part off the next move
  float nx, ny;      // next direction on the view plane
  float Vx, Vy, Vz, inv_vv, cap_ok;
  // The oblique ball's constants: the tube's quadratic, the start and end
  // centres' depths, the cap's normal.
  float al, inv_al, inv_vz, inv_len, dz, zc, zs0, cnx, cny, cnz;
  float l0, l1, l2, amb;
  // Oblique ball from a start whose ball is cut out already: the pixels
  // behind u_from along the trace lie in that ball (-kNone: none known).
  float u_from;
  // Beyond u_ahead along the trace, only the sphere at the end reaches
  // (the tube ends within R sin(ascent) of the end).
  float u_ahead;
  // The rows the oblique ball's trace can meet: within the radius of the
  // ends across the view's y, with two pixels to spare for the rounding of
  // the rows' spans.
  float row_lo, row_hi;
  // Over how much the oblique ball's computed bottom may lie below the
  // exact envelope (the rounding of the tube's quadratic near its rim),
  // with room to spare.
  float reach_margin;
  float reach_lift;  // the margin less the lowest tip
  uint8_t flat_shade, top_shade, band_top_shade;  // with their marks
  uint8_t bottom_mark;
};

// Floor and ceiling as integers, within +-1e8 (no library call on the
// plain instruction set).
inline float clamp_pixel(float v) {
  if (!(v > -1e8f)) v = -1e8f;
  if (!(v < 1e8f)) v = 1e8f;
  return v;
}
inline int floor_int(float v) {
  v = clamp_pixel(v);
  int i = static_cast<int>(v);
  return i - (static_cast<float>(i) > v ? 1 : 0);
}
inline int ceil_int(float v) {
  v = clamp_pixel(v);
  int i = static_cast<int>(v);
  return i + (static_cast<float>(i) < v ? 1 : 0);
}

inline uint8_t shade_of(const Geo& g, float nx, float ny, float nz) {
  float lit = g.amb + (1 - g.amb) * std::fabs(g.l0 * nx - g.l1 * ny + g.l2 * nz);
  int s = static_cast<int>(127.0f * lit);
  return static_cast<uint8_t>(s < 0 ? 0 : (s > 127 ? 127 : s));
}

// The interval of pixel (px, py): top, bottom and the bottom's shade;
// false when the move's envelope does not cover the pixel.
template <int CLS, int BALL>
inline bool pixel(const Geo& g, float px, float py, float* top, float* bottom, uint8_t* shade,
                  uint8_t* top_shade) {
  if (CLS == 1) {
    float fx = px - g.bx, fy = py - g.by, r2 = fx * fx + fy * fy;
    if (r2 > g.R2) return false;
    float lo = std::min(g.az, g.bz);
    *top = std::max(g.az, g.bz) + g.top;
    if (BALL) {
      float h = std::sqrt(g.R2 - r2);
      *bottom = lo + g.R - h;
      *shade = static_cast<uint8_t>(shade_of(g, fx / g.R, fy / g.R, -h / g.R) | g.bottom_mark);
    } else {
      *bottom = lo;
      *shade = g.flat_shade;
    }
    return true;
  }
  float qx = px - g.ax, qy = py - g.ay;
  float u = qx * g.tx + qy * g.ty, e = qy * g.tx - qx * g.ty;
  if (e > g.R || e < -g.R) return false;
  float fx = px - g.bx, fy = py - g.by, rb2 = fx * fx + fy * fy;
  if (CLS == 2) {
    float z;
    if (u >= 0 && u <= g.len_ext) {
      float s = u < g.len ? u / g.len : 1.0f;
      z = g.az + (g.bz - g.az) * s;
      if (BALL) {
        float h = std::sqrt(g.R2 - e * e);
        *bottom = z + g.R - h;
        *shade =
            static_cast<uint8_t>(shade_of(g, -g.ty * e / g.R, g.tx * e / g.R, -h / g.R) | g.bottom_mark);
      }
    } else if (u > g.len && g.turn && rb2 <= g.R2 && (g.turn == 2 || fx * g.nx + fy * g.ny < 0)) {
      z = g.bz;
      if (BALL) {
        float h = std::sqrt(g.R2 - rb2);
        *bottom = z + g.R - h;
        *shade = static_cast<uint8_t>(shade_of(g, fx / g.R, fy / g.R, -h / g.R) | g.bottom_mark);
      }
    } else {
      return false;
    }
    if (!BALL) {
      *bottom = z;
      *shade = g.flat_shade;
    }
    *top = z + g.top;
    return true;
  }
  // Oblique, flat end (the ball goes through ball_oblique_body): the band
  // along the trace and the tool at the end.
  bool band = u >= 0 && u <= g.len;
  // The lowest tip over the stretch of the move whose disk covers the
  // pixel; behind the start, going down, the bottom's start closes it.
  float h = std::sqrt(g.R2 - e * e);
  float t0 = (u - h) / g.len, t1 = (u + h) / g.len;
  if (t0 < 0) t0 = 0;
  if (t1 > 1) t1 = 1;
  if (t0 > t1) return false;
  bool down = g.bz < g.az;
  float t = down ? t1 : t0;
  *bottom = g.az + (g.bz - g.az) * t;
  *shade = g.flat_shade;
  if (t > 0 && t < 1) {
    // On the rim's trace: lit by the rim's radial normal off the move.
    float dx = (qx - t * g.Vx) / g.R, dy = (qy - t * g.Vy) / g.R;
    float dv = (dx * g.Vx + dy * g.Vy) * g.inv_vv;
    float nx = dx - dv * g.Vx, ny = dy - dv * g.Vy, nz = -dv * g.Vz;
    float nl = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (nl > 1e-6f)
      *shade = static_cast<uint8_t>(shade_of(g, nx / nl, ny / nl, nz / nl) | g.bottom_mark);
  }
  if (u < 0) {
    if (!down) return false;
    *top = g.az;
    *top_shade = g.flat_shade;
    return true;
  }
  *top = (band ? g.az + (g.bz - g.az) * (u / g.len) : g.bz) + g.top;
  if (band) *top_shade = g.band_top_shade;
  return true;
}

// Where row py meets the tool's trace on the view plane (the disks at both
// ends and the band between): [*xa, *xb] and the least distance *e from
// the move's line over it; false when it misses the row.
template <int CLS>
bool row_span(const Geo& g, float py, float* xa, float* xb, float* emin) {
  float lo = kNone, hi = -kNone;
  auto disk = [&](float cx, float cy) {
    float dy = py - cy, q = g.R2 - dy * dy;
    if (q < 0) return;
    float w = std::sqrt(q);
    lo = std::min(lo, cx - w);
    hi = std::max(hi, cx + w);
  };
  disk(g.bx, g.by);
  if (CLS == 1) {
    *xa = lo;
    *xb = hi;
    *emin = std::fabs(py - g.by);
    return lo <= hi;
  }
  disk(g.ax, g.ay);
  // The band: e and u are linear along the row.
  float dy = py - g.ay, ea = dy * g.tx, ua = dy * g.ty;  // at x = ax
  float b0 = -kNone, b1 = kNone;
  auto clip = [&](float v0, float slope, float lo_v, float hi_v) {
    if (std::fabs(slope) < 1e-9f) {
      if (v0 < lo_v || v0 > hi_v) b0 = kNone;
      return;
    }
    float p = (lo_v - v0) / slope, q = (hi_v - v0) / slope;
    if (p > q) std::swap(p, q);
    b0 = std::max(b0, p);
    b1 = std::min(b1, q);
  };
  clip(ea, -g.ty, -g.R, g.R);
  clip(ua, g.tx, 0, g.len_ext);
  if (b0 <= b1) {
    lo = std::min(lo, g.ax + b0);
    hi = std::max(hi, g.ax + b1);
  }
  if (!(lo <= hi)) return false;
  *xa = lo;
  *xb = hi;
  float e0 = ea - (lo - g.ax) * g.ty, e1 = ea - (hi - g.ax) * g.ty;
  *emin = e0 * e1 <= 0 ? 0 : std::min(std::fabs(e0), std::fabs(e1));
  return true;
}

// The oblique ball over the pixels of a row, without branches so that the
// loop runs on vectors: the sphere at the end, the lower half of the tube
// of the centre line (also where it reaches behind the start), and the half
// disk that closes the tube at its start, with the pixels' marks and shades
// written into the spans. The loops run over whole vectors of eight or
// sixteen pixels (a row has room for kRowPad); only columns x0..x1 can be
// used, where the ball reaches below the top of the pixel's material.
constexpr int kRowPad = USI_SPAN_PAD;
struct BallRow {
  // The row's first depths, -kNone for an empty pixel and past its end.
  float depth[kRowPad];
};

// The row's first depths into w, empty pixels marked as above no stock.
inline void ball_row_load(BallRow* w, const BLOCROW& row) {
  std::memcpy(w->depth, row.depth, sizeof row.depth);
  for (int x = USI_BLOC_SIZE; x < kRowPad; x++) w->depth[x] = -kNone;
  for (uint32_t m = ~row.filled & ((1u << USI_BLOC_SIZE) - 1); m; m &= m - 1)
    w->depth[__builtin_ctz(m)] = -kNone;
}
// What a row gives: its first and last used column (first > last: none).
struct BallRowUse {
  int first, last;
};

// Columns [xa, xb) of a row where the trace ahead of the end leaves only
// the sphere at the end: the same bottoms, tops and shades as the whole
// body gives there, for fewer operations.
inline __attribute__((always_inline)) uint32_t ball_end_sphere(const Geo& g, int bx, float py,
                                                               int x0, int x1, int xa, int xb,
                                                               float tol, const float* stock,
                                                               float* __restrict tops,
                                                               float* __restrict bottoms,
                                                               USI_SPANS* __restrict sp, int y) {
  const float bxf = g.bx, R2 = g.R2, zs0 = g.zs0, top = g.bz + g.top, fy = py - g.by;
  const float amb = 127.0f * g.amb, dif = (1 - g.amb) * (1 / g.R) * 127.0f;
  const float l0 = g.l0, l1 = -g.l1, l2 = g.l2;
  const int32_t mark = g.bottom_mark, top_plain = g.top_shade;
  int32_t *used_ = sp->used[y], *tshade = sp->top_shade[y], *bshade = sp->bottom_shade[y];
  uint32_t mask = 0;
  for (int x = xa; x < xb; x++) {
    float fx = static_cast<float>(bx + x) - bxf;
    float rb2 = fx * fx + fy * fy;
    bool at_b = rb2 <= R2;
    float hs = std::sqrt(std::max(R2 - rb2, 0.0f));
    float best = at_b ? zs0 - hs : kNone;
    float st = stock[x];
    bool used = at_b & (best < st) & (st - best >= tol) & (x >= x0) & (x <= x1);
    float lit = amb + dif * std::fabs(l0 * fx + l1 * fy + l2 * -hs);
    lit = std::min(std::max(lit, 0.0f), 127.0f);
    used_[x] = used ? 1 : 0;
    mask |= (used ? 1u : 0u) << x;
    tshade[x] = top_plain;
    bshade[x] = static_cast<int32_t>(lit) | mark;
    tops[x] = top;
    bottoms[x] = best;
  }
  return mask;
}

// W: the loops' columns come in whole vectors of W pixels (8 or 16).
template <int W = 8>
inline __attribute__((always_inline)) BallRowUse ball_oblique_body(
    const Geo& g, int bx, float py, int x0, int x1, float tol, USI_SPANS* __restrict sp, int y,
    const BallRow* __restrict w) {
  static_assert(W == 8 || W == 16);
  const float ax = g.ax, bxf = g.bx, tx = g.tx, ty = g.ty, len = g.len, R2 = g.R2;
  const float Vx = g.Vx, Vy = g.Vy, Vz = g.Vz, inv_vv = g.inv_vv, az = g.az;
  const float qy = py - g.ay, fy = py - g.by;
  const float al = g.al, inv_al = g.inv_al, inv_vz = g.inv_vz, inv_len = g.inv_len;
  const float dz = g.dz, zc = g.zc, zs0 = g.zs0, top_h = g.top, bz = g.bz;
  const float cnx = g.cnx, cny = g.cny, cnz = g.cnz;
  const bool cap_ok = g.cap_ok != 0;
  const float amb = 127.0f * g.amb, dif = (1 - g.amb) * (1 / g.R) * 127.0f;
  const float l0 = g.l0, l1 = -g.l1, l2 = g.l2;
  const int32_t mark = g.bottom_mark, top_plain = g.top_shade, top_band = g.band_top_shade;
  const int xa = x0 & ~(W - 1), xb = std::min(kRowPad, (x1 + W) & ~(W - 1));
  float* __restrict tops = sp->top[y];
  float* __restrict bottoms = sp->bottom[y];
  int32_t *used_ = sp->used[y], *tshade = sp->top_shade[y], *bshade = sp->bottom_shade[y];
  const float* __restrict stock = w->depth;
  uint32_t mask = 0;
  static_assert(kRowPad <= 32);
  // The whole body over [ma, mb), the end sphere alone beside it.
  int ma = xa, mb = xb;
  {
    float need = g.u_ahead - qy * ty;
    if (tx > 1e-6f) {
      int xs = ceil_int(ax + need / tx - static_cast<float>(bx));
      mb = std::max(xa, std::min(xb, (xs + W - 1) & ~(W - 1)));
    } else if (tx < -1e-6f) {
      int xs = floor_int(ax + need / tx - static_cast<float>(bx));
      ma = std::min(xb, std::max(xa, xs & ~(W - 1)));
    } else if (need <= 0) {
      mb = xa;
    }
  }
  mask |= ball_end_sphere(g, bx, py, x0, x1, xa, ma, tol, stock, tops, bottoms, sp, y);
  mask |= ball_end_sphere(g, bx, py, x0, x1, mb, xb, tol, stock, tops, bottoms, sp, y);
  for (int x = ma; x < mb; x++) {
    float px = static_cast<float>(bx + x);
    float qx = px - ax, fx = px - bxf;
    float u = qx * tx + qy * ty;
    float rb2 = fx * fx + fy * fy;
    bool band = (u >= 0) & (u <= len), at_b = rb2 <= R2;
    float hs = std::sqrt(std::max(R2 - rb2, 0.0f));
    float best = at_b ? zs0 - hs : kNone;
    float nx = fx, ny = fy, nz = -hs;
    float k = qx * Vx + qy * Vy, q2 = qx * qx + qy * qy;
    float be = -k * Vz * inv_vv, ga = q2 - k * k * inv_vv - R2;
    float disc = be * be - al * ga;
    float gz = (-be - std::sqrt(std::max(disc, 0.0f))) * inv_al;
    float t = (k + gz * Vz) * inv_vv;
    float zt = zc + gz;
    bool tube = (disc >= 0) & (t >= 0) & (t <= 1) & (zt < best);
    best = tube ? zt : best;
    nx = tube ? qx - t * Vx : nx;
    ny = tube ? qy - t * Vy : ny;
    nz = tube ? gz - t * Vz : nz;
    float gc = -k * inv_vz, zcap = zc + gc;
    bool cap = cap_ok & (gc <= 0) & (q2 + gc * gc <= R2) & (zcap < best);
    best = cap ? zcap : best;
    nx = cap ? cnx : nx;
    ny = cap ? cny : ny;
    nz = cap ? cnz : nz;
    // Going down, the tube reaches behind the start by up to R times the
    // move's slope, below the ball at the start, up to the plane that closes
    // it there.
    bool behind = (u < 0) & tube & !at_b;
    bool on = (band | at_b | behind) & (best < kNone);
    // The subtraction changes nothing where the bottom lies within the
    // tolerance of the top (or above it).
    float st = stock[x];
    bool used = on & (best < st) & (st - best >= tol) & (x >= x0) & (x <= x1);
    float top = behind ? zcap : (band ? az + dz * (u * inv_len) : bz) + top_h;
    float lit = amb + dif * std::fabs(l0 * nx + l1 * ny + l2 * nz);
    lit = std::min(std::max(lit, 0.0f), 127.0f);
    used_[x] = used ? 1 : 0;
    mask |= (used ? 1u : 0u) << x;
    tshade[x] = band ? top_band : top_plain;
    bshade[x] = static_cast<int32_t>(lit) | mark;
    tops[x] = top;
    bottoms[x] = best;
  }
  if (!mask) return {1, 0};
  return {__builtin_ctz(mask), 31 - __builtin_clz(mask)};
}

BallRowUse ball_oblique_plain(const Geo& g, int bx, float py, int x0, int x1, float tol,
                              USI_SPANS* __restrict sp, int y, const BallRow* __restrict w) {
  return ball_oblique_body(g, bx, py, x0, x1, tol, sp, y, w);
}


// The intervals of the tile's pixels where the tool may reach below the
// stock row's top; false when there is none.
// The rows' spans of one move, each found once for all the tiles along it.
struct RowSpans {
  struct Span {
    int8_t known, hit;
    float xa, xb, emin;
    int32_t ix0, ix1;  // the columns of xa..xb, as fill finds them
  };
  // What the oblique ball's tiles take of a row, found once for them all:
  // the span's columns, the least height of the ball over it (NaN: none
  // known), where the pixels behind a cut start end, and the terms of the
  // row's meeting with the trace widened by a radius.
  struct BallPlan {
    uint32_t stamp;  // found for the move of this stamp
    int8_t hit;
    int8_t behind;  // 0 none, 1 from column behind_at on, 2 up to it, 3 none left
    int32_t ix0, ix1;
    float lowest, behind_at;
    float dya2, dyb2;       // squared distances across from the ends
    float band_c, band_w;   // the band's columns: band_c -+ r band_w (band_w < 0: |e| in band_c)
    float u_lo, u_hi;       // columns within the trace's length
  };
  std::vector<BallPlan> plans;
  uint32_t plan_stamp = 0;
  int y0 = 0;
  std::vector<Span> rows;
  // plan: the oblique ball's plans are wanted too.
  void reset(int first, int last, bool plan) {
    y0 = first;
    rows.assign(static_cast<size_t>(last - first + 1), Span{});
    // A new stamp rather than clearing them.
    if (plan) {
      size_t n = static_cast<size_t>(last - first + 1);
      if (plans.size() < n) plans.resize(n, BallPlan{});
      if (++plan_stamp == 0) {
        for (BallPlan& p : plans) p.stamp = 0;
        plan_stamp = 1;
      }
    }
  }
  inline const BallPlan& ball_plan(const Geo& g, int py);
  template <int CLS>
  const Span& get(const Geo& g, int py) {
    Span& r = rows[static_cast<size_t>(py - y0)];
    if (!r.known) {
      r.known = 1;
      r.hit = row_span<CLS>(g, static_cast<float>(py), &r.xa, &r.xb, &r.emin) ? 1 : 0;
      if (r.hit) {
        r.ix0 = ceil_int(r.xa - 1e-3f);
        r.ix1 = floor_int(r.xb + 1e-3f);
      }
    }
    return r;
  }
};

// Columns x0..x1 of a row (from bx) narrowed to the pixels at or ahead of
// u_from along the trace, with a pixel to spare; false when none is left.
bool clip_behind(const Geo& g, int bx, float py, int* x0, int* x1) {
  if (!(g.u_from > -kNone)) return true;
  // u(px) = (px - ax) tx + (py - ay) ty >= u_from - 1
  float need = g.u_from - 1 - (py - g.ay) * g.ty;
  if (std::fabs(g.tx) < 1e-6f) return need <= 0;
  float at = g.ax + need / g.tx - static_cast<float>(bx);
  if (g.tx > 0)
    *x0 = std::max(*x0, floor_int(at));
  else
    *x1 = std::min(*x1, ceil_int(at));
  return *x0 <= *x1;
}

const RowSpans::BallPlan& RowSpans::ball_plan(const Geo& g, int py) {
  BallPlan& p = plans[static_cast<size_t>(py - y0)];
  if (p.stamp == plan_stamp) return p;
  p.stamp = plan_stamp;
  const Span& span = get<3>(g, py);
  p.hit = span.hit;
  if (!p.hit) return p;
  const float fy = static_cast<float>(py);
  // As fill finds them tile by tile.
  p.ix0 = span.ix0;
  p.ix1 = span.ix1;
  const float emin = span.emin, low = std::min(g.az, g.bz);
  p.lowest = emin < g.R ? low + g.R - std::sqrt(g.R2 - emin * emin) : std::nanf("");
  // As clip_behind does.
  p.behind = 0;
  if (g.u_from > -kNone) {
    float need = g.u_from - 1 - (fy - g.ay) * g.ty;
    if (std::fabs(g.tx) < 1e-6f)
      p.behind = need <= 0 ? 0 : 3;
    else {
      p.behind = g.tx > 0 ? 1 : 2;
      p.behind_at = g.ax + need / g.tx;
    }
  }
  const float dya = fy - g.ay, dyb = fy - g.by;
  p.dya2 = dya * dya;
  p.dyb2 = dyb * dyb;
  // e = dya tx - (x - ax) ty and u = dya ty + (x - ax) tx along the row.
  if (std::fabs(g.ty) >= 1e-6f) {
    p.band_c = g.ax + dya * g.tx / g.ty;
    p.band_w = 1 / std::fabs(g.ty);
  } else {
    p.band_c = std::fabs(dya * g.tx);
    p.band_w = -1;
  }
  if (std::fabs(g.tx) >= 1e-6f) {
    float a = g.ax - dya * g.ty / g.tx, b = g.ax + (g.len - dya * g.ty) / g.tx;
    p.u_lo = std::min(a, b);
    p.u_hi = std::max(a, b);
  } else {
    float u = dya * g.ty;
    bool in = u >= 0 && u <= g.len;
    p.u_lo = in ? -kNone : kNone;
    p.u_hi = in ? kNone : -kNone;
  }
  return p;
}

// Columns x0..x1 of a row (from bx) narrowed to the pixels where the
// oblique ball can reach below the row's greatest top: a pixel at distance
// d from the trace sees the ball no lower than its lowest tip plus
// R - sqrt(R^2 - d^2), so only those within r of the trace, where that
// reaches the top (less the rounding margin), can change; a pixel is
// spared for the rounding of r and of the row's meeting with the trace
// widened by r. False when none is left.
inline __attribute__((always_inline)) bool clip_reach(const Geo& g, const RowSpans::BallPlan& p,
                                                      int bx, float zmax, int* x0, int* x1) {
  if (!usi_axial_reach) return true;
  float D = zmax + g.reach_lift;
  if (!(D < g.R)) return true;
  float r = std::sqrt(std::max(D, 0.0f) * (2 * g.R - D)) + usi_axial_reach_spare;
  if (!(r > 0)) return false;
  float r2 = r * r, lo = kNone, hi = -kNone;
  float qa = r2 - p.dya2, qb = r2 - p.dyb2;
  if (qa >= 0) {
    float w = std::sqrt(qa);
    lo = g.ax - w;
    hi = g.ax + w;
  }
  if (qb >= 0) {
    float w = std::sqrt(qb);
    lo = std::min(lo, g.bx - w);
    hi = std::max(hi, g.bx + w);
  }
  float b0 = p.u_lo, b1 = p.u_hi;
  if (p.band_w >= 0) {
    b0 = std::max(b0, p.band_c - r * p.band_w);
    b1 = std::min(b1, p.band_c + r * p.band_w);
  } else if (p.band_c > r) {
    b0 = kNone;
  }
  if (b0 <= b1) {
    lo = std::min(lo, b0);
    hi = std::max(hi, b1);
  }
  // Only the columns within x0..x1 matter: no conversion of far values.
  const float fbx = static_cast<float>(bx);
  float l = lo - fbx, h = hi - fbx;
  if (!(l <= h)) return false;
  if (l > static_cast<float>(*x0)) *x0 = ceil_int(std::min(l, 64.0f));
  if (h < static_cast<float>(*x1)) *x1 = floor_int(std::max(h, -64.0f));
  return *x0 <= *x1;
}

// The oblique ball over a tile's rows within the trace's reach, as fill
// does them with the plain loop: one function for the tile, so that the
// move's constants are set up once for its rows rather than row by row.
template <int W>
inline __attribute__((always_inline)) bool ball_oblique_tile_body(const Geo& g, const BLOC* b,
                                                                  float tol, RowSpans* spans,
                                                                  USI_SPANS* __restrict sp) {
  const float low = std::min(g.az, g.bz);
  for (int y = 0; y < USI_BLOC_SIZE; y++) {
    sp->row_any[y] = 0;
    sp->row_flat[y] = 0;
  }
  float row_lo = g.row_lo, row_hi = g.row_hi;
  // As clip_reach, with the tile's greatest top, which no row's passes: a
  // row is at least its distance across from the tips from the trace, and
  // those beyond the reach there (with a pixel more to spare) are passed.
  const float D = b->zmax + g.reach_lift;
  if (usi_axial_reach && D < g.R) {
    const float r = std::sqrt(std::max(D, 0.0f) * (2 * g.R - D)) + usi_axial_reach_spare + 1;
    row_lo = std::max(row_lo, std::min(g.ay, g.by) - r);
    row_hi = std::min(row_hi, std::max(g.ay, g.by) + r);
  }
  const int y_first = std::max(0, ceil_int(row_lo - static_cast<float>(b->y0)));
  const int y_last = std::min(USI_BLOC_SIZE - 1, floor_int(row_hi - static_cast<float>(b->y0)));
  // First the rows to compute and their columns, then the pixels' loops
  // over them without calls in between, which lets the move's constants
  // stay where they were set up.
  int8_t ys[USI_BLOC_SIZE], xs0[USI_BLOC_SIZE], xs1[USI_BLOC_SIZE];
  int n = 0;
  const float fbx = static_cast<float>(b->x0);
  for (int y = y_first; y <= y_last; y++) {
    const BLOCROW& row = b->rows[y];
    if (!row.active || row.zmax <= low) continue;
    const RowSpans::BallPlan& p = spans->ball_plan(g, b->y0 + y);
    if (!p.hit) continue;
    int x0 = p.ix0 - b->x0;
    int x1 = p.ix1 - b->x0;
    if (x0 < 0) x0 = 0;
    if (x1 > USI_BLOC_SIZE - 1) x1 = USI_BLOC_SIZE - 1;
    if (x0 > x1) continue;
    // The ball's lowest point over the row is at least its height at the
    // least distance from the line.
    if (p.lowest >= row.zmax) continue;
    // As clip_behind: the pixels behind a cut start.
    if (p.behind == 3) continue;
    if (p.behind == 1) x0 = std::max(x0, floor_int(p.behind_at - fbx));
    if (p.behind == 2) x1 = std::min(x1, ceil_int(p.behind_at - fbx));
    if (x0 > x1) continue;
    if (!clip_reach(g, p, b->x0, row.zmax, &x0, &x1)) continue;
    ys[n] = static_cast<int8_t>(y);
    xs0[n] = static_cast<int8_t>(x0);
    xs1[n] = static_cast<int8_t>(x1);
    n++;
  }
  // The rows' first depths are copied out for all the rows before any is
  // computed: the loops read them as whole vectors, which a copy made just
  // before could only hand on once its smaller stores were done.
  BallRow w[USI_BLOC_SIZE];
  for (int k = 0; k < n; k++) ball_row_load(&w[k], b->rows[ys[k]]);
  const Geo gl = g;
  bool any = false;
  for (int k = 0; k < n; k++) {
    const int y = ys[k];
    const float py = static_cast<float>(b->y0 + y);
    BallRowUse use = ball_oblique_body<W>(gl, b->x0, py, xs0[k], xs1[k], tol, sp, y, &w[k]);
    if (use.first > use.last) continue;
    sp->row_any[y] = 1;
    sp->row_zmin[y] = -kNone;
    sp->row_zmax[y] = kNone;
    sp->row_x0[y] = static_cast<uint8_t>(use.first);
    sp->row_x1[y] = static_cast<uint8_t>(use.last);
    any = true;
  }
  return any;
}

using BallTileFn = bool (*)(const Geo&, const BLOC*, float, RowSpans*, USI_SPANS*);

bool ball_oblique_tile_plain(const Geo& g, const BLOC* b, float tol, RowSpans* spans,
                             USI_SPANS* sp) {
  return ball_oblique_tile_body<8>(g, b, tol, spans, sp);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same loops on the wider vectors; no fused multiply-add (the file is
// built without contraction), so that all give the same numbers.
__attribute__((target("avx2"))) bool ball_oblique_tile_avx2(const Geo& g, const BLOC* b,
                                                            float tol, RowSpans* spans,
                                                            USI_SPANS* sp) {
  return ball_oblique_tile_body<8>(g, b, tol, spans, sp);
}
// Sixteen pixels a vector: a tile's row in two.
__attribute__((target("avx512f,avx512vl,avx512bw,avx512dq,prefer-vector-width=512"))) bool
ball_oblique_tile_avx512(const Geo& g, const BLOC* b, float tol, RowSpans* spans, USI_SPANS* sp) {
  return ball_oblique_tile_body<16>(g, b, tol, spans, sp);
}
// The processor runs the 512-bit instructions the compiler may use.
bool cpu_avx512() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
         __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq");
}
#endif

// The widest loops the processor runs, up to lanes (2 sixteen, 1 eight).
BallTileFn ball_oblique_tile_of(int lanes) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (lanes >= 2 && cpu_avx512()) return ball_oblique_tile_avx512;
  if (lanes >= 1 && __builtin_cpu_supports("avx2")) return ball_oblique_tile_avx2;
#endif
  (void)lanes;
  return ball_oblique_tile_plain;
}

// The flat end moved across its axis over columns x0..x1 of a row, as
// pixel<2, 0> gives each pixel, four pixels at a time: the band along the
// trace (its depth follows the move, the end's beyond it) and the front
// turn at the end, with the same operations in the same order, so that
// every value is the one pixel<2, 0> gives. Columns outside are unused;
// z0 and z1 bound the used intervals.
typedef float V4F __attribute__((vector_size(16)));
typedef int32_t V4I __attribute__((vector_size(16)));
typedef float V8F __attribute__((vector_size(32)));
typedef int32_t V8I __attribute__((vector_size(32)));

// The rows of a tile that a flat lateral move is computed on: row y, its
// columns x0..x1, and the bounds of its used intervals written back.
struct FlatRows {
  int n = 0;
  uint8_t y[USI_BLOC_SIZE], x0[USI_BLOC_SIZE], x1[USI_BLOC_SIZE];
  float z0[USI_BLOC_SIZE], z1[USI_BLOC_SIZE];
};

// LEVEL: the move keeps its depth (not zero), so that every used pixel
// holds the one interval: only the marks are written. VF and VI: vectors
// of four or eight lanes. The move's vectors are set once for the tile's
// rows (by: the tile's first row).
template <bool LEVEL, class VF, class VI>
inline __attribute__((always_inline)) void flat_lateral_body(const Geo& g, int bx, int by,
                                                             FlatRows* __restrict rows,
                                                             USI_SPANS* __restrict sp) {
  constexpr int N = sizeof(VF) / sizeof(float);
  const float gay = g.ay, gby = g.by, dz = g.bz - g.az;
  const VF ax = g.ax - VF{}, az = g.az - VF{}, bxf = g.bx - VF{}, bz = g.bz - VF{};
  const VF tx = g.tx - VF{}, ty = g.ty - VF{}, len = g.len - VF{};
  const VF len_ext = g.len_ext - VF{}, R = g.R - VF{}, R2 = g.R2 - VF{};
  const VF nx = g.nx - VF{}, ny = g.ny - VF{}, top_h = g.top - VF{}, dzv = dz - VF{};
  const VF zero = VF{}, one = 1.0f - VF{};
  const VF none = kNone - VF{}, none_neg = -kNone - VF{};
  const VI turn_on = (g.turn != 0 ? -1 : 0) - VI{}, turn_all = (g.turn == 2 ? -1 : 0) - VI{};
  const VI flat = g.flat_shade - VI{}, top_plain = g.top_shade - VI{};
  const VI onei = 1 - VI{};
  VI lane;
  for (int k = 0; k < N; k++) lane[k] = k;
  static_assert(USI_SPAN_PAD % 8 == 0 && USI_SPAN_PAD >= ((USI_BLOC_SIZE + 7) & ~7));
  for (int i = 0; i < rows->n; i++) {
    const int y = rows->y[i], x0 = rows->x0[i], x1 = rows->x1[i];
    const float py = static_cast<float>(by + y);
    const float qy = py - gay, fy = py - gby;
    const VF qyv = qy - VF{}, fyv = fy - VF{};
    const VI x0v = x0 - VI{}, x1v = x1 - VI{};
    VF lo = none, hi = none_neg;
    VI any = VI{};
    int32_t* used_ = sp->used[y];
    // A level row writes every vector of the row, the columns outside
    // x0..x1 unused, in place of clearing the row first.
    int xs = x0 & ~(N - 1);
    if constexpr (LEVEL) {
      // The band's tests are monotonic along the row, in floats too: a row
      // whose ends lie in the band lies in it whole, its columns x0..x1
      // used without their tests.
      auto in_band = [&](int x) {
        const float qx = static_cast<float>(x + bx) - g.ax;
        const float u = qx * g.tx + qy * g.ty, e = qy * g.tx - qx * g.ty;
        return !(e > g.R || e < -g.R) && u >= 0 && u <= g.len_ext;
      };
      if (in_band(x0) && in_band(x1)) {
        for (int x = 0; x < USI_SPAN_PAD; x += N) {
          const VI xi = x + lane;
          const VI used = (xi >= x0v) & (xi <= x1v) & onei;
          std::memcpy(&used_[x], &used, sizeof used);
        }
        rows->z0[i] = g.az;
        rows->z1[i] = g.az + g.top;
        continue;
      }
      xs = 0;
    } else {
      for (int x = 0; x < USI_BLOC_SIZE; x++) used_[x] = 0;
    }
    const int xe = LEVEL ? USI_SPAN_PAD - 1 : x1;
    for (int x = xs; x <= xe; x += N) {
      const VI xi = x + lane;
      const VF px = __builtin_convertvector(xi + bx, VF);
      VF qx = px - ax;
      VF u = qx * tx + qyv * ty, e = qyv * tx - qx * ty;
      VF fx = px - bxf, rb2 = fx * fx + fyv * fyv;
      VI across = ~((e > R) | (e < -R));
      VI band = (u >= zero) & (u <= len_ext);
      VI front = (u > len) & turn_on & (rb2 <= R2) & (turn_all | (fx * nx + fyv * ny < zero));
      VI use = across & (band | front) & (xi >= x0v) & (xi <= x1v);
      VI used = use & onei;
      std::memcpy(&used_[x], &used, sizeof used);
      if constexpr (LEVEL) {
        any |= use;
        continue;
      }
      VF t = u / len;
      VF sc = u < len ? t : one;
      VF z = band ? az + dzv * sc : bz;
      VF top = z + top_h;
      std::memcpy(&sp->top[y][x], &top, sizeof top);
      std::memcpy(&sp->bottom[y][x], &z, sizeof z);
      std::memcpy(&sp->top_shade[y][x], &top_plain, sizeof top_plain);
      std::memcpy(&sp->bottom_shade[y][x], &flat, sizeof flat);
      lo = (use & (z < lo)) ? z : lo;
      hi = (use & (top > hi)) ? top : hi;
    }
    if constexpr (LEVEL) {
      // The band's depth plus a zero and the end's depth are both az.
      int32_t seen = 0;
      for (int k = 0; k < N; k++) seen |= any[k];
      if (seen) {
        rows->z0[i] = g.az;
        rows->z1[i] = g.az + g.top;
      } else {
        rows->z0[i] = kNone;
        rows->z1[i] = -kNone;
      }
      continue;
    }
    // Only the sign of a zero can differ from the pixel by pixel order, and
    // the bounds are only compared.
    float l = lo[0], h = hi[0];
    for (int k = 1; k < N; k++) {
      l = std::min(l, lo[k]);
      h = std::max(h, hi[k]);
    }
    rows->z0[i] = l;
    rows->z1[i] = h;
  }
}

// The flat end moved across its axis over the given rows of a tile, as
// pixel<2, 0> gives each pixel, four pixels at a time: the band along the
// trace (its depth follows the move, the end's beyond it) and the front
// turn at the end, with the same operations in the same order, so that
// every value is the one pixel<2, 0> gives. Columns outside a row's x0..x1
// are unused; z0 and z1 bound the used intervals.
template <bool LEVEL>
void flat_lateral_rows(const Geo& g, int bx, int by, FlatRows* rows, USI_SPANS* __restrict sp) {
  flat_lateral_body<LEVEL, V4F, V4I>(g, bx, by, rows, sp);
}

#if defined(__x86_64__) && defined(__GNUC__)
// Eight pixels at a time, the same operations on each (no fused
// multiply-add on this instruction set).
template <bool LEVEL>
__attribute__((target("avx2"))) void flat_lateral_rows_avx2(const Geo& g, int bx, int by,
                                                            FlatRows* rows,
                                                            USI_SPANS* __restrict sp) {
  flat_lateral_body<LEVEL, V8F, V8I>(g, bx, by, rows, sp);
}
#endif

using FlatRowsFn = void (*)(const Geo&, int, int, FlatRows*, USI_SPANS*);
template <bool LEVEL>
FlatRowsFn flat_lateral_wide() {
#if defined(__x86_64__) && defined(__GNUC__)
  if (__builtin_cpu_supports("avx2")) return flat_lateral_rows_avx2<LEVEL>;
#endif
  return flat_lateral_rows<LEVEL>;
}

template <int CLS, int BALL>
bool fill(const Geo& g, const BRUT3D* s, const BLOC* b, float tol, RowSpans* spans,
          USI_SPANS* sp) {
  float low = std::min(g.az, g.bz);
  bool any = false;
  // A level lateral move of the flat end gives its used pixels one
  // interval, unless its depth is a zero, whose sign the band's sum may
  // change.
  const bool level = CLS == 2 && !BALL && g.az == g.bz && g.az != 0.0f;
  sp->ask_next = !BALL;
  if constexpr (CLS == 2 && !BALL) {
    // The tiles along the move come in the order of their columns: the next
    // one's rows are asked for while this one is done.
    if (const BLOC* next = usi_tile_after(s, b))
      for (size_t i = 0; i < sizeof(BLOC); i += 64) __builtin_prefetch(reinterpret_cast<const char*>(next) + i);
  }
  if (level) {
    sp->flat_bottom = g.az;
    sp->flat_top = g.az + g.top;
    sp->flat_bottom_shade = g.flat_shade;
    sp->flat_top_shade = g.top_shade;
  }
  if constexpr (CLS == 3 && BALL) {
    // On vectors, only the tile's rows within the trace's reach are looked
    // at (those beyond miss it).
    static const BallTileFn by_lanes[3] = {ball_oblique_tile_of(0), ball_oblique_tile_of(1),
                                           ball_oblique_tile_of(2)};
    if (usi_axial_wide) {
      const int lanes = usi_axial_ball_lanes < 1 ? 0 : (usi_axial_ball_lanes > 1 ? 2 : 1);
      return by_lanes[lanes](g, b, tol, spans, sp);
    }
  }
  FlatRows flat;
  for (int y = 0; y < USI_BLOC_SIZE; y++) {
    const BLOCROW& row = b->rows[y];
    sp->row_any[y] = 0;
    sp->row_flat[y] = 0;
    if (!row.active || row.zmax <= low) continue;
    float py = static_cast<float>(b->y0 + y);
    const RowSpans::Span& span = spans->get<CLS>(g, b->y0 + y);
    if (!span.hit) continue;
    const float emin = span.emin;
    int x0 = span.ix0 - b->x0;
    int x1 = span.ix1 - b->x0;
    if (x0 < 0) x0 = 0;
    if (x1 > USI_BLOC_SIZE - 1) x1 = USI_BLOC_SIZE - 1;
    if (x0 > x1) continue;
    // The ball's lowest point over the row is at least its height at the
    // least distance from the line.
    if (BALL && emin < g.R && low + g.R - std::sqrt(g.R2 - emin * emin) >= row.zmax) continue;
    if (CLS == 3 && BALL && !clip_behind(g, b->x0, py, &x0, &x1)) continue;
    float z0 = kNone, z1 = -kNone;
    int32_t* used = sp->used[y];
    if constexpr (CLS == 3 && BALL) {
      BallRow w;
      ball_row_load(&w, row);
      BallRowUse use = ball_oblique_plain(g, b->x0, py, x0, x1, tol, sp, y, &w);
      // A row where the ball stays above the stock changes nothing.
      if (use.first > use.last) continue;
      x0 = use.first;
      x1 = use.last;
      // The subtraction takes every used pixel: the row's depth range need
      // not be narrower than the whole.
      z0 = -kNone;
      z1 = kNone;
    } else if (CLS == 2 && !BALL && usi_axial_wide) {
      // Computed below for all the tile's rows at once.
      flat.y[flat.n] = static_cast<uint8_t>(y);
      flat.x0[flat.n] = static_cast<uint8_t>(x0);
      flat.x1[flat.n] = static_cast<uint8_t>(x1);
      flat.n++;
      continue;
    } else {
      for (int x = 0; x < USI_BLOC_SIZE; x++) used[x] = 0;
      for (int x = x0; x <= x1; x++) {
        float top, bottom;
        uint8_t shade, top_shade = g.top_shade;
        if (!pixel<CLS, BALL>(g, static_cast<float>(b->x0 + x), py, &top, &bottom, &shade,
                              &top_shade))
          continue;
        used[x] = 1;
        sp->top[y][x] = top;
        sp->bottom[y][x] = bottom;
        sp->top_shade[y][x] = top_shade;
        sp->bottom_shade[y][x] = shade;
        if (bottom < z0) z0 = bottom;
        if (top > z1) z1 = top;
      }
    }
    if (z0 <= z1) {
      sp->row_any[y] = 1;
      sp->row_zmin[y] = z0;
      sp->row_zmax[y] = z1;
      sp->row_x0[y] = static_cast<uint8_t>(x0);
      sp->row_x1[y] = static_cast<uint8_t>(x1);
      any = true;
    }
  }
  if constexpr (CLS == 2 && !BALL) {
    static const FlatRowsFn level_rows = flat_lateral_wide<true>();
    static const FlatRowsFn sloped_rows = flat_lateral_wide<false>();
    if (flat.n > 0) (level ? level_rows : sloped_rows)(g, b->x0, b->y0, &flat, sp);
    for (int i = 0; i < flat.n; i++) {
      const int y = flat.y[i];
      if (level) sp->row_flat[y] = 1;
      if (flat.z0[i] <= flat.z1[i]) {
        sp->row_any[y] = 1;
        sp->row_zmin[y] = flat.z0[i];
        sp->row_zmax[y] = flat.z1[i];
        sp->row_x0[y] = flat.x0[i];
        sp->row_x1[y] = flat.x1[i];
        any = true;
      }
    }
  }
  return any;
}

using Fill = bool (*)(const Geo&, const BRUT3D*, const BLOC*, float, RowSpans*, USI_SPANS*);

Fill fill_of(int cls, int ball) {
  switch (cls * 2 + ball) {
    case 2: return fill<1, 0>;
    case 3: return fill<1, 1>;
    case 4: return fill<2, 0>;
    case 5: return fill<2, 1>;
    case 6: return fill<3, 0>;
    default: return fill<3, 1>;
  }
}

// The direction the envelope builders leave for the next move's rings.
void keep_start_dir(int cls, const float from[3], const float to[3], const float axis[3]) {
  double u[3] = {axis[0], axis[1], axis[2]}, d[3];
  if (util2_normalize_d(u, 1e-11)) return;
  if (cls == 1) {
    double* e1 = usi3mv.start_dir;
    util2_vreject_d(u, e1, e1);
    if (util2_normalize_d(e1, 1e-11)) util2_perp_d(u, e1);
    return;
  }
  for (int i = 0; i < 3; i++) d[i] = static_cast<double>(to[i]) - from[i];
  if (cls == 2) {
    util2_vreject_d(u, d, d);
    if (util2_normalize_d(d, 1e-11)) return;
    for (int i = 0; i < 3; i++) usi3mv.start_dir[i] = d[i];
    return;
  }
  float D[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
  if (util2_normalize(D, 1e-4f)) return;
  for (int i = 0; i < 3; i++) {
    usi3mv_poly.start_dir[i] = D[i];
    usi3mv.start_dir[i] = D[i];
  }
}

// The front of a lateral move, as the end turn of the mesh builder: none
// without a following move or when it goes on straight, the half disk when
// it leaves the plane, else the part of the half disk off the next move.
int front_turn(const ECRAN* v, const float axis[3], const float d[3], const float* next, float* nx,
               float* ny) {
  if (!next) return 0;
  double u[3] = {axis[0], axis[1], axis[2]}, n[3] = {next[0], next[1], next[2]},
         t[3] = {d[0], d[1], d[2]};
  if (util2_normalize_d(u, 1e-11)) return 0;
  if (util2_normalize_d(n, 1e-11) || std::fabs(util2_dot_d(u, n)) > 5e-5) return 2;
  util2_vreject_d(u, n, n);
  util2_vreject_d(u, t, t);
  if (util2_normalize_d(t, 1e-11)) return 0;
  double w[3];
  util2_cross_d(t, n, w);
  double angle = util2_atan2_d(util2_vlen_d(w), util2_dot_d(n, t));
  if (static_cast<float>(angle) < 5e-5f) return 0;
  const float* r = v->rot;
  *nx = static_cast<float>(r[0] * n[0] + r[1] * n[1] + r[2] * n[2]);
  *ny = static_cast<float>(-(r[3] * n[0] + r[4] * n[1] + r[5] * n[2]));
  return 1;
}

// The ball last cut out whole by a plunge or an oblique move: the stock,
// its material epoch, the tool and the tip in dexel space, and the depth up
// to which its column was cleared. Removals only take material away, so it
// stays cut until material is put back.
struct CutBall {
  const BRUT3D* s = nullptr;
  uint32_t epoch = 0;
  float R = 0, top = 0, x = 0, y = 0, z = 0, clear_to = 0;
};
CutBall g_cut_ball;

// Where the oblique ball's pixels start to matter: the swept volume less the
// ball at the start lies at or ahead of -R sin(descent) along the trace, so
// when that ball is cut out already (and no material stands above its
// cleared column) the pixels behind change nothing.
float behind_start(const BRUT3D* s, const Geo& g) {
  const CutBall& c = g_cut_ball;
  if (!usi_axial_skip_start || c.s != s || c.epoch != usi_material_epoch || c.R != g.R ||
      c.top != g.top || c.x != g.ax || c.y != g.ay || c.z != g.az || !(s->zmax <= c.clear_to))
    return -kNone;
  double D = double(g.az) - g.bz, L = g.len, V = std::sqrt(L * L + D * D);
  return D > 0 ? static_cast<float>(-g.R * D / V) : 0.0f;
}

}  // namespace

int usi_axial_tool(const OUTIL* T, USI_AXIAL_TOOL* out) {
  if (!T || T->type != OUTIL_MILL || !T->built || T->table_n < 4 ||
      static_cast<int>(T->table.size()) < 5 * T->table_n)
    return 0;
  float R = T->d / 2;
  int shape = T->r < 1e-4f ? 1 : (std::fabs(T->r - R) < 1e-4f ? 2 : 0);
  if (!shape || !(R > 0) || !std::isfinite(R)) return 0;
  const double* last = &T->table[5 * (T->table_n - 1)];
  const double* first = &T->table[5];
  double top = last[1];
  // A ball longer than the tool pokes out of the envelope's top.
  if (!(top > (shape == 2 ? 2 * R : R)) || last[0] > 1e-9 || !std::isfinite(top)) return 0;
  // Every point of the outline within the radius, below the top.
  for (int i = 0; i < T->table_n; i++) {
    const double* p = &T->table[5 * i];
    if (p[0] > R + 1e-6 || p[1] > top + 1e-9 || p[1] < -1e-9) return 0;
  }
  *out = {shape, R, static_cast<float>(top), last[4] < 0.5 ? 1 : 0, first[4] < 0.5 ? 1 : 0};
  return 1;
}

int usi_axial_view(const BRUT3D* s, const float axis[3]) {
  if (!s) return 0;
  const float* r = s->view.rot;
  double len = std::sqrt(double(axis[0]) * axis[0] + double(axis[1]) * axis[1] +
                         double(axis[2]) * axis[2]);
  if (!(len > 0)) return 0;
  double c = (r[6] * axis[0] + r[7] * axis[1] + r[8] * axis[2]) / len;
  return c > 1 - 1e-7 ? 1 : 0;
}

int usi_axial_remove(BRUT3D* s, const USI_AXIAL_TOOL* tool, int cls, const float from[3],
                     const float to[3], const float axis[3], const float* next, uint32_t ident,
                     int k, int mode, double* volume) {
  if (!s || s->state == 0 || !s->tiles) return 0;
  double sc = s->view.scale;
  if (!(sc > 0)) return 0;
  s->ident = ident;
  float tol = static_cast<float>(usi_tol * sc / 50.0);
  Geo g{};
  {
    USI_STAGE_TIMER timer(&usi_remove_stats.project);
    double a[3] = {from[0], from[1], from[2]}, b[3] = {to[0], to[1], to[2]}, pa[3], pb[3];
    ecran_projeter_d(&s->view, a, pa);
    ecran_projeter_d(&s->view, b, pb);
    g.ax = static_cast<float>(pa[0]);
    g.ay = static_cast<float>(pa[1]);
    g.az = static_cast<float>(pa[2]);
    g.bx = static_cast<float>(pb[0]);
    g.by = static_cast<float>(pb[1]);
    g.bz = static_cast<float>(pb[2]);
    g.R = static_cast<float>(tool->R * sc);
    g.R2 = g.R * g.R;
    g.top = static_cast<float>(tool->top * sc);
    double dx = pb[0] - pa[0], dy = pb[1] - pa[1], len = std::sqrt(dx * dx + dy * dy);
    if (cls != 1) {
      if (!(len > 1e-3)) return -1;
      g.tx = static_cast<float>(dx / len);
      g.ty = static_cast<float>(dy / len);
      g.len = static_cast<float>(len);
    }
    g.len_ext = g.len;
    if (cls == 2) {
      float d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
      g.turn = front_turn(&s->view, axis, d, next, &g.nx, &g.ny);
      if (g.turn == 0) g.len_ext = static_cast<float>(len + usi_tol * sc);
    }
    if (cls == 3) {
      // Also for the flat end: the move's direction.
      g.Vx = static_cast<float>(dx);
      g.Vy = static_cast<float>(dy);
      g.Vz = g.bz - g.az;
      double vv = dx * dx + dy * dy + double(g.Vz) * g.Vz;
      g.inv_vv = static_cast<float>(1 / vv);
      g.cap_ok = std::fabs(g.Vz) > 1e-6 * std::sqrt(vv) ? 1.0f : 0.0f;
      g.al = (g.Vx * g.Vx + g.Vy * g.Vy) * g.inv_vv;
      g.inv_al = 1 / g.al;
      g.inv_vz = g.cap_ok != 0 ? 1 / g.Vz : 0;
      g.inv_len = 1 / g.len;
      g.dz = g.bz - g.az;
      g.zc = g.az + g.R;
      g.zs0 = g.bz + g.R;
      float vn = g.R * std::sqrt(g.inv_vv);
      g.cnx = g.Vx * vn;
      g.cny = g.Vy * vn;
      g.cnz = g.Vz * vn;
      double A = double(g.bz) - g.az, L = g.len, V = std::sqrt(L * L + A * A);
      g.u_ahead = static_cast<float>(L + (A > 0 ? g.R * A / V : 0.0) + 1);
      g.row_lo = std::min(g.ay, g.by) - g.R - 2;
      g.row_hi = std::max(g.ay, g.by) + g.R + 2;
      // The rounding of a quadratic's root near its double root: the square
      // root of a few units of the last place of its terms (up to the square
      // of the radius plus the length), about 6e-4 times their root, grown
      // as the move's slope narrows the tube's section; over six times that.
      // Plus the last places of the depths.
      float zs = std::fabs(g.az) + std::fabs(g.bz) + g.R + g.top;
      g.reach_margin = 4e-3f * (g.R + g.len + std::fabs(g.dz)) * g.inv_al + 1e-5f * zs;
      g.reach_lift = g.reach_margin - std::min(g.az, g.bz);
    }
    float light[4];
    ecran_lumiere_get(light);
    g.l0 = light[0];
    g.l1 = light[1];
    g.l2 = light[2];
    g.amb = light[3];
    auto lit = [&](const float n[3]) {
      int v = static_cast<int>(127.0f * ecran_eclairement(&s->view, n));
      return static_cast<uint8_t>(v < 0 ? 0 : (v > 127 ? 127 : v));
    };
    uint8_t flat = lit(axis);
    bool mark_top = mode == 1 || (mode == 2 && (cls == 3 || tool->top_noncut));
    uint8_t top_mark = mark_top ? USI_SHADE_ALERT : 0;
    g.bottom_mark = (mode == 1 || (mode == 2 && tool->bottom_noncut)) ? USI_SHADE_ALERT : 0;
    g.flat_shade = static_cast<uint8_t>(flat | g.bottom_mark);
    g.top_shade = static_cast<uint8_t>(flat | top_mark);
    g.band_top_shade = g.top_shade;
    if (cls == 3) {
      // The oblique top between the two ends faces off the move.
      float D[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]}, sd[3], w[3];
      util2_cross(axis, D, sd);
      util2_cross(D, sd, w);
      if (!util2_normalize(w, 1e-12f)) g.band_top_shade = static_cast<uint8_t>(lit(w) | top_mark);
    }
  }
  keep_start_dir(cls, from, to, axis);
  g.u_from = cls == 3 && tool->shape == 2 ? behind_start(s, g) : -kNone;
  float zlo = std::min(g.az, g.bz), zhi = std::max(g.az, g.bz) + g.top;
  double S = 0.0;
  int level = 0;
  if (zlo <= s->zmax && zhi >= s->zmin) {
    // Tiles whose centre lies within the radius and half a tile's diagonal
    // of the trace.
    float reach = g.R + 23.0f;
    auto tile_index = [](double v, int hi) {
      double t = std::floor(v / static_cast<double>(USI_BLOC_SIZE));
      return t < 0 ? 0 : (t > hi ? hi : static_cast<int>(t));
    };
    int c0 = tile_index(std::min(g.ax, g.bx) - g.R - 1.0, s->columns - 1);
    int c1 = tile_index(std::max(g.ax, g.bx) + g.R + 1.0, s->columns - 1);
    int r0 = tile_index(std::min(g.ay, g.by) - g.R - 1.0, s->rows - 1);
    int r1 = tile_index(std::max(g.ay, g.by) + g.R + 1.0, s->rows - 1);
    Fill fill_tile = fill_of(cls, tool->shape == 2);
    uint8_t colour = usi_tool_colour(k);
    static USI_SPANS spans;
    static RowSpans rows;
    rows.reset(r0 * USI_BLOC_SIZE, (r1 + 1) * USI_BLOC_SIZE - 1, cls == 3 && tool->shape == 2);
    float sx = g.bx - g.ax, sy = g.by - g.ay, ss = sx * sx + sy * sy;
    for (int r = r0; r <= r1; r++)
      for (int c = c0; c <= c1; c++) {
        BLOC* b = &s->tiles[r * s->columns + c];
        if (!b->active || !(zlo <= b->zmax && zhi >= b->zmin)) continue;
        float cx = b->x0 + 14.5f - g.ax, cy = b->y0 + 14.5f - g.ay;
        float t = ss > 0 ? (cx * sx + cy * sy) / ss : 0;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        float ex = cx - t * sx, ey = cy - t * sy;
        if (ex * ex + ey * ey > reach * reach) continue;
        usi_remove_stats.tiles_visited++;
        bool any;
        {
          USI_STAGE_TIMER timer(&usi_remove_stats.rasterise);
          any = fill_tile(g, s, b, tol, &rows, &spans);
        }
        if (!any) continue;
        USI_STAGE_TIMER timer(&usi_remove_stats.subtract);
        int lv = usi_bloc_subtract_spans(s, b, &spans, ident, colour, tol, &S);
        if (lv > level) level = lv;
      }
  }
  // A plunge or an oblique move of the ball cuts out the whole ball at its end.
  if (tool->shape == 2 && cls != 2) {
    float clear_to = std::min(g.az, g.bz) + g.top;
    g_cut_ball = {s, usi_material_epoch, g.R, g.top, g.bx, g.by, g.bz, clear_to};
  }
  return usi_remove_close(s, level, S, volume);
}
