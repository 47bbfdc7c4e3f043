// Lines and convex polygons into the z-buffer planes.
#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>
#include <vector>

#include "base/util_num.h"
#include "display/zb_image.h"
#include "base/gr_color.h"

namespace {

// util_trunc_int, inline for the per-row work: 0 for a value that is no
// number, saturated beyond the ints.
inline int itrunc(float v) {
  if (v != v) return 0;
  if (v >= 2147483648.0f) return INT_MAX;
  if (v <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(v);
}

// Pairs of divisions done side by side: each lane is the same IEEE
// division as alone, so the results do not change.
typedef float V4 __attribute__((vector_size(16)));

// One side of a polygon at a row: position, depth and shade, and the width
// in pixels of its slope.
struct Side {
  float x, z, s;
  int width;
};

// One edge of a polygon, from vertex a to vertex b, with the differences
// that every row of it uses; skip for a horizontal one (|dy| < 0.00001).
struct Edge {
  const float* a;
  float ay, by, dy, dx, dz, ds;
  int width;
  bool skip;
};

// At most this many vertices are taken in one pass (the display's polygons
// have 3 or 4).
constexpr int EDGE_ROOM = 16;

void edges_of(int n, const float (*v)[4], Edge* e, bool widths) {
  for (int k = 0; k < n; k++) {
    const float* a = v[k];
    const float* b = v[k + 1 < n ? k + 1 : 0];
    Edge& g = e[k];
    g.a = a;
    g.ay = a[1];
    g.by = b[1];
    g.dy = b[1] - a[1];
    g.skip = std::fabs(g.dy) < 0.00001f;
    g.dx = b[0] - a[0];
    g.dz = b[2] - a[2];
    g.ds = b[3] - a[3];
    g.width = g.skip || !widths ? 0 : itrunc(std::fabs(g.dx / g.dy));
  }
}

// Rows of the polygon clamped to the image, and its clamped vertical extent;
// false when it lies wholly outside or holds a coordinate that is no number.
inline bool rows_of(int n, const float (*v)[4], int w, int h, int* r0, int* r1, float* ymin, float* ymax) {
  if (n < 3 || !v) return false;
  float xmin = v[0][0], xmax = v[0][0];
  *ymin = *ymax = v[0][1];
  for (int k = 0; k < n; k++) {
    if (!std::isfinite(v[k][0]) || !std::isfinite(v[k][1])) return false;
    xmin = std::min(xmin, v[k][0]);
    xmax = std::max(xmax, v[k][0]);
    *ymin = std::min(*ymin, v[k][1]);
    *ymax = std::max(*ymax, v[k][1]);
  }
  if (xmax < 0 || *ymax < 0 || xmin >= w || *ymin >= h) return false;
  *ymin = std::max(*ymin, 0.0f);
  *ymax = std::min(*ymax, static_cast<float>(h - 1));
  *r0 = itrunc(*ymin);
  *r1 = itrunc(*ymax);
  return true;
}

// The span of a row between the two sides: first and last column, the step
// between them (+1 or -1); false when it is empty, outside the columns or
// narrower than 0.00001.
inline bool span_of(const Side& a, const Side& b, int w, int* ia, int* ib, int* dir) {
  if (a.x < b.x) {
    *ia = itrunc(a.x + 1);
    *ib = itrunc(b.x);
    *dir = 1;
    if (*ib < *ia) return false;
  } else {
    *ia = itrunc(a.x);
    *ib = itrunc(b.x + 1);
    *dir = -1;
    if (*ib > *ia) return false;
  }
  if (std::max(*ia, *ib) < 0 || std::min(*ia, *ib) > w - 1) return false;
  *ia = std::clamp(*ia, 0, w - 1);
  *ib = std::clamp(*ib, 0, w - 1);
  return std::fabs(b.x - a.x) >= 0.00001f;
}

// One row's run of pixels of a polygon: first, first + dir, ... (count + 1
// pixels), with the depth and shade at the first pixel and their steps.
struct Span {
  int row, first, count, dir;
  float z, zstep, s, sstep;
  int left_width, right_width;
  float ymin, ymax;  // rows of the polygon, clamped to the image
};

// Coordinates within this bound keep every side's position and its column
// + 1 inside the ints, so that a plain truncation gives what itrunc gives.
constexpr float PLAIN_BOUND = 268435456.0f;  // 2^28

// The span of a row as span_of gives it, for sides whose positions are
// known to lie well inside the ints.
inline bool span_of_plain(float ax, float bx, int w, int* ia, int* ib, int* dir) {
  if (ax < bx) {
    *ia = static_cast<int>(ax + 1);
    *ib = static_cast<int>(bx);
    *dir = 1;
    if (*ib < *ia) return false;
  } else {
    *ia = static_cast<int>(ax);
    *ib = static_cast<int>(bx + 1);
    *dir = -1;
    if (*ib > *ia) return false;
  }
  if (std::max(*ia, *ib) < 0 || std::min(*ia, *ib) > w - 1) return false;
  *ia = std::clamp(*ia, 0, w - 1);
  *ib = std::clamp(*ib, 0, w - 1);
  return std::fabs(bx - ax) >= 0.00001f;
}

// The ceiling of y clamped to lo..hi, whole numbers from 0 up: a truncation
// and a step, cheaper than a call to ceil.
inline int ceil_in(float y, float lo, float hi) {
  const float c = std::clamp(y, lo, hi);
  const int i = static_cast<int>(c);
  return static_cast<float>(i) < c ? i + 1 : i;
}

// The rows r0..r1 of a polygon whose coordinates lie within PLAIN_BOUND,
// with the same spans as the row-by-row search: each edge's rows found once
// as a range of ints (ay <= row < by is ceil(ay) <= row <= ceil(by) - 1),
// and the rows cut into runs through which the left-hand and right-hand
// edges stay the same, so that a row does only its own divisions.
template <class F>
void spans_runs(int n, const Edge* e, int r0, int r1, int w, Span& sp, F&& f) {
  int lo[EDGE_ROOM], hi[EDGE_ROOM];
  bool left[EDGE_ROOM];
  const float flo = static_cast<float>(r0), fhi = static_cast<float>(r1) + 1;
  for (int k = 0; k < n; k++) {
    lo[k] = INT_MAX;
    hi[k] = INT_MIN;
    left[k] = e[k].ay < e[k].by;
    if (e[k].skip) continue;
    const float y0 = left[k] ? e[k].ay : e[k].by, y1 = left[k] ? e[k].by : e[k].ay;
    lo[k] = ceil_in(y0, flo, fhi);
    hi[k] = ceil_in(y1, flo, fhi) - 1;
    if (hi[k] < lo[k]) lo[k] = INT_MAX, hi[k] = INT_MIN;
  }
  int row = r0;
  while (row <= r1) {
    int kl = -1, kr = -1, end = r1;
    for (int k = 0; k < n; k++) {
      if (lo[k] > row) {
        end = std::min(end, lo[k] - 1);
      } else if (row <= hi[k]) {
        end = std::min(end, hi[k]);
        if (left[k] && kl < 0) kl = k;
        if (!left[k] && kr < 0) kr = k;
      }
    }
    if (kl < 0 || kr < 0) {
      row = end + 1;
      continue;
    }
    const float lay = e[kl].ay, ldy = e[kl].dy, lx = e[kl].a[0], ldx = e[kl].dx, lz = e[kl].a[2],
                ldz = e[kl].dz, ls = e[kl].a[3], lds = e[kl].ds;
    const float ray = e[kr].ay, rdy = e[kr].dy, rx = e[kr].a[0], rdx = e[kr].dx, rz = e[kr].a[2],
                rdz = e[kr].dz, rs = e[kr].a[3], rds = e[kr].ds;
    sp.left_width = e[kl].width;
    sp.right_width = e[kr].width;
    for (; row <= end; row++) {
      const float fr = static_cast<float>(row);
      const V4 t = V4{fr - lay, fr - ray, 0, 0} / V4{ldy, rdy, 1, 1};
      const float ax = lx + t[0] * ldx, az = lz + t[0] * ldz, as = ls + t[0] * lds;
      const float bx = rx + t[1] * rdx, bz = rz + t[1] * rdz, bs = rs + t[1] * rds;
      int ia, ib;
      if (!span_of_plain(ax, bx, w, &ia, &ib, &sp.dir)) continue;
      const float wx = bx - ax;
      const V4 dv = V4{bz - az, bs - as, 0, 0} / V4{wx, wx, 1, 1};
      const float dzx = dv[0], dsx = dv[1];
      const float fa = static_cast<float>(ia) - ax, fb = static_cast<float>(ib) - ax;
      sp.row = row;
      sp.first = ia;
      sp.count = std::abs(ib - ia);
      sp.z = az + fa * dzx;
      sp.s = as + fa * dsx;
      if (sp.count) {
        const float c = static_cast<float>(sp.count);
        const V4 st = V4{az + fb * dzx - sp.z, as + fb * dsx - sp.s, 0, 0} / V4{c, c, 1, 1};
        sp.zstep = st[0];
        sp.sstep = st[1];
      } else {
        sp.zstep = sp.sstep = 0.0f;
      }
      f(sp);
    }
  }
}

// Calls f with the span of every row of the convex polygon in a w x h image
// (with the edges' widths when asked).
// Only the rows band0 <= row <= band1 are handed over: each row's span is
// computed from the edges alone, so a band gives the same spans as the
// whole polygon on its rows.
template <class F>
void spans(int n, const float (*v)[4], int w, int h, int band0, int band1, bool widths, F&& f) {
  int r0, r1;
  Span sp;
  if (!rows_of(n, v, w, h, &r0, &r1, &sp.ymin, &sp.ymax)) return;
  r0 = std::max(r0, band0);
  r1 = std::min(r1, band1);
  if (r1 < r0) return;
  Edge room[EDGE_ROOM];
  std::vector<Edge> more;
  Edge* e = room;
  if (n > EDGE_ROOM) {
    more.resize(static_cast<size_t>(n));
    e = more.data();
  }
  edges_of(n, v, e, widths);
  bool plain = n <= EDGE_ROOM;
  for (int k = 0; k < n && plain; k++)
    plain = std::fabs(v[k][0]) <= PLAIN_BOUND && std::fabs(v[k][1]) <= PLAIN_BOUND;
  if (plain) {
    spans_runs(n, e, r0, r1, w, sp, f);
    return;
  }
  for (int row = r0; row <= r1; row++) {
    const float fr = static_cast<float>(row);
    // The first left-hand and right-hand edges that hold the row.
    int kl = -1, kr = -1;
    for (int k = 0; k < n && kl < 0; k++)
      if (!e[k].skip && e[k].ay <= fr && fr < e[k].by) kl = k;
    for (int k = 0; k < n && kr < 0; k++)
      if (!e[k].skip && e[k].by <= fr && fr < e[k].ay) kr = k;
    if (kl < 0 || kr < 0) continue;
    const Edge& el = e[kl];
    const Edge& er = e[kr];
    const V4 t = V4{fr - el.ay, fr - er.ay, 0, 0} / V4{el.dy, er.dy, 1, 1};
    Side a{el.a[0] + t[0] * el.dx, el.a[2] + t[0] * el.dz, el.a[3] + t[0] * el.ds, el.width};
    Side b{er.a[0] + t[1] * er.dx, er.a[2] + t[1] * er.dz, er.a[3] + t[1] * er.ds, er.width};
    int ia, ib;
    if (!span_of(a, b, w, &ia, &ib, &sp.dir)) continue;
    const float wx = b.x - a.x;
    const V4 dv = V4{b.z - a.z, b.s - a.s, 0, 0} / V4{wx, wx, 1, 1};
    const float dzx = dv[0], dsx = dv[1];
    float fa = static_cast<float>(ia) - a.x, fb = static_cast<float>(ib) - a.x;
    sp.row = row;
    sp.first = ia;
    sp.count = std::abs(ib - ia);
    sp.z = a.z + fa * dzx;
    sp.s = a.s + fa * dsx;
    if (sp.count) {
      const float c = static_cast<float>(sp.count);
      const V4 st = V4{a.z + fb * dzx - sp.z, a.s + fb * dsx - sp.s, 0, 0} / V4{c, c, 1, 1};
      sp.zstep = st[0];
      sp.sstep = st[1];
    } else {
      sp.zstep = sp.sstep = 0.0f;
    }
    sp.left_width = a.width;
    sp.right_width = b.width;
    f(sp);
  }
}

// The point of the line through a and b whose coordinate k is v; out may be
// a or b.
void at_coord(const float a[3], const float b[3], int k, float v, float out[3]) {
  const float t = (v - a[k]) / (b[k] - a[k]);
  float p[3];
  for (int c = 0; c < 3; c++) p[c] = a[c] + (b[c] - a[c]) * t;
  p[k] = v;
  for (int c = 0; c < 3; c++) out[c] = p[c];
}

}  // namespace

int zb_clip_segment(int w, int h, const float p0[3], const float p1[3], float out[6]) {
  if ((p0[0] < 0 && p1[0] < 0) || (p0[0] >= w && p1[0] >= w) || (p0[1] < 0 && p1[1] < 0) ||
      (p0[1] >= h && p1[1] >= h))
    return 1;
  const bool swap = !(p0[0] < p1[0]);
  float* a = out;
  float* b = out + 3;
  for (int c = 0; c < 3; c++) {
    a[c] = swap ? p1[c] : p0[c];
    b[c] = swap ? p0[c] : p1[c];
  }
  for (int k = 0; k < 2; k++) {
    if (k == 1 && a[1] > b[1])
      for (int c = 0; c < 3; c++) std::swap(a[c], b[c]);
    const float size = static_cast<float>(k == 0 ? w : h);
    if (a[k] < 0 && b[k] - a[k] > 0.001f) at_coord(a, b, k, 0, a);
    if (b[k] > size && b[k] - a[k] > 0.001f) at_coord(a, b, k, size, b);
  }
  return 0;
}

void zb_line(IMAGE* image, const float p0[3], const float p1[3], uint16_t index) {
  if (!image || !image->depth || !image->index) return;
  for (int k = 0; k < 3; k++)
    if (!std::isfinite(p0[k]) || !std::isfinite(p1[k])) return;
  float c[6];
  if (zb_clip_segment(image->w, image->h, p0, p1, c)) return;
  float adx = std::fabs(c[3] - c[0]), ady = std::fabs(c[4] - c[1]);
  // The major axis: 0 steps along x, 1 along y; the other coordinate follows.
  int major;
  if (adx > 0.001f && adx > ady)
    major = 0;
  else if (ady > 0.001f)
    major = 1;
  else
    return;
  int minor = 1 - major;
  float a0 = c[major], a1 = c[3 + major];
  float slope = (c[3 + minor] - c[minor]) / (a1 - a0), dz = (c[5] - c[2]) / (a1 - a0);
  int i0 = itrunc(a0), i1 = itrunc(a1), step = i1 >= i0 ? 1 : -1;
  const int w = image->w, h = image->h;
  for (int i = i0;; i += step) {
    float t = static_cast<float>(i) - a0;
    int j = itrunc(c[minor] + t * slope);
    float z = c[2] + t * dz + 0.001f;
    int x = major == 0 ? i : j, y = major == 0 ? j : i;
    if (x >= 0 && x < w && y >= 0 && y < h) {
      size_t k = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
      if (z >= image->depth[k]) {
        image->depth[k] = z;
        image->index[k] = index;
      }
    }
    if (i == i1) break;
  }
}

void zb_polygon_shaded(int n, const float (*verts)[4], int colour, int w, int h, float* depth,
                       uint16_t* index) {
  zb_polygon_shaded_rows(n, verts, colour, w, h, 0, h - 1, depth, index);
}

void zb_polygon_shaded_rows(int n, const float (*verts)[4], int colour, int w, int h, int row0, int row1,
                            float* depth, uint16_t* index) {
  const COLORRAMP* ramp = tk_color_rec(colour);
  if (!depth || !index || !ramp) return;
  const float base = static_cast<float>(ramp->first), range = static_cast<float>(ramp->nshades - 1);
  spans(n, verts, w, h, row0, row1, false, [&](const Span& sp) {
    float* dp = depth + static_cast<size_t>(sp.row) * static_cast<size_t>(w);
    uint16_t* ip = index + static_cast<size_t>(sp.row) * static_cast<size_t>(w);
    // Branch-free: where the depth test fails the pixel keeps its values;
    // the shade index as trunc of the clamped shade (a shade that is no
    // number gives entry 0).
    float z = sp.z, s = sp.s;
    const float zstep = sp.zstep, sstep = sp.sstep;
    int x = sp.first;
    const int dir = sp.dir;
    if (!std::isfinite(s) || !std::isfinite(sstep)) {
      for (int i = 0; i <= sp.count; i++, x += dir, z += zstep, s += sstep) {
        if (!(z > dp[x])) continue;
        dp[x] = z;
        const float e = base + range * std::clamp(s, 0.0f, 1.0f);
        ip[x] = static_cast<uint16_t>(e == e ? static_cast<int>(e) : 0);
      }
      return;
    }
    for (int i = 0; i <= sp.count; i++, x += dir, z += zstep, s += sstep) {
      if (!(z > dp[x])) continue;
      dp[x] = z;
      float shade = s > 0.0f ? s : 0.0f;
      shade = shade < 1.0f ? shade : 1.0f;
      ip[x] = static_cast<uint16_t>(static_cast<int>(base + range * shade));
    }
  });
}

void zb_polygon_hidden(IMAGE* image, int n, const float (*verts)[4], int colour, int background) {
  if (image) zb_polygon_hidden_rows(image, n, verts, colour, background, 0, image->h - 1);
}

void zb_polygon_hidden_rows(IMAGE* image, int n, const float (*verts)[4], int colour, int background, int row0,
                            int row1) {
  const COLORRAMP* ramp = tk_color_rec(colour);
  if (!image || !image->depth || !image->index || !ramp) return;
  const int w = image->w;
  const uint16_t edge = static_cast<uint16_t>(ramp->first + ramp->nshades - 1);
  const uint16_t inside = static_cast<uint16_t>(zb_colour_base(background));
  spans(n, verts, w, image->h, row0, row1, true, [&](const Span& sp) {
    const float fr = static_cast<float>(sp.row);
    const bool rim_row = fr <= sp.ymin + 1 || fr >= sp.ymax - 1;
    float* dp = image->depth + static_cast<size_t>(sp.row) * static_cast<size_t>(w);
    uint16_t* ip = image->index + static_cast<size_t>(sp.row) * static_cast<size_t>(w);
    float z = sp.z;
    for (int i = 0, x = sp.first; i <= sp.count; i++, x += sp.dir, z += sp.zstep) {
      bool on_edge = (i == 0 && sp.count > 0) || i == sp.count || rim_row || i <= sp.left_width ||
                     sp.count - i <= sp.right_width;
      if (on_edge ? !(z >= dp[x]) : !(z > dp[x])) continue;
      dp[x] = z;
      ip[x] = on_edge ? edge : inside;
    }
  });
}
