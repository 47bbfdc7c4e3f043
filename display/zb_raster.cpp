// Lines and convex polygons into the z-buffer planes.
#include <algorithm>
#include <cmath>
#include <utility>

#include "base/util_num.h"
#include "display/zb_image.h"
#include "base/gr_color.h"

namespace {

int itrunc(float v) { return util_trunc_int(v); }

// One side of a polygon at a row: position, depth and shade, and the width
// in pixels of its slope.
struct Side {
  float x, z, s;
  int width;
};

// The edge whose rows hold the row: going down (y_k <= row < y_k+1) for the
// left-hand side, going up (y_k+1 <= row < y_k) for the right-hand one.
// Horizontal edges (|dy| < 0.00001) are never taken.
bool side_at(int n, const float (*v)[4], float row, bool left, Side* out) {
  for (int k = 0; k < n; k++) {
    const float* a = v[k];
    const float* b = v[(k + 1) % n];
    float dy = b[1] - a[1];
    if (std::fabs(dy) < 0.00001f) continue;
    bool holds = left ? (a[1] <= row && row < b[1]) : (b[1] <= row && row < a[1]);
    if (!holds) continue;
    float t = (row - a[1]) / dy;
    out->x = a[0] + t * (b[0] - a[0]);
    out->z = a[2] + t * (b[2] - a[2]);
    out->s = a[3] + t * (b[3] - a[3]);
    out->width = itrunc(std::fabs((b[0] - a[0]) / dy));
    return true;
  }
  return false;
}

// Rows of the polygon clamped to the image, and its clamped vertical extent;
// false when it lies wholly outside or holds a coordinate that is no number.
bool rows_of(int n, const float (*v)[4], int w, int h, int* r0, int* r1, float* ymin, float* ymax) {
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
bool span_of(const Side& a, const Side& b, int w, int* ia, int* ib, int* dir) {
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

// Calls f with the span of every row of the convex polygon in a w x h image.
template <class F>
void spans(int n, const float (*v)[4], int w, int h, F&& f) {
  int r0, r1;
  Span sp;
  if (!rows_of(n, v, w, h, &r0, &r1, &sp.ymin, &sp.ymax)) return;
  for (int row = r0; row <= r1; row++) {
    Side a, b;
    float fr = static_cast<float>(row);
    if (!side_at(n, v, fr, true, &a) || !side_at(n, v, fr, false, &b)) continue;
    int ia, ib;
    if (!span_of(a, b, w, &ia, &ib, &sp.dir)) continue;
    float dzx = (b.z - a.z) / (b.x - a.x), dsx = (b.s - a.s) / (b.x - a.x);
    float fa = static_cast<float>(ia) - a.x, fb = static_cast<float>(ib) - a.x;
    sp.row = row;
    sp.first = ia;
    sp.count = std::abs(ib - ia);
    sp.z = a.z + fa * dzx;
    sp.s = a.s + fa * dsx;
    sp.zstep = sp.count ? (a.z + fb * dzx - sp.z) / static_cast<float>(sp.count) : 0.0f;
    sp.sstep = sp.count ? (a.s + fb * dsx - sp.s) / static_cast<float>(sp.count) : 0.0f;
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
  const COLORRAMP* ramp = tk_color_rec(colour);
  if (!depth || !index || !ramp) return;
  const float base = static_cast<float>(ramp->first), range = static_cast<float>(ramp->nshades - 1);
  spans(n, verts, w, h, [&](const Span& sp) {
    float* dp = depth + static_cast<size_t>(sp.row) * static_cast<size_t>(w);
    uint16_t* ip = index + static_cast<size_t>(sp.row) * static_cast<size_t>(w);
    float z = sp.z, s = sp.s;
    for (int i = 0, x = sp.first; i <= sp.count; i++, x += sp.dir, z += sp.zstep, s += sp.sstep) {
      if (!(z > dp[x])) continue;
      dp[x] = z;
      float shade = std::clamp(s, 0.0f, 1.0f);
      ip[x] = static_cast<uint16_t>(util_trunc_int(base + range * shade));
    }
  });
}

void zb_polygon_hidden(IMAGE* image, int n, const float (*verts)[4], int colour, int background) {
  const COLORRAMP* ramp = tk_color_rec(colour);
  if (!image || !image->depth || !image->index || !ramp) return;
  const int w = image->w;
  const uint16_t edge = static_cast<uint16_t>(ramp->first + ramp->nshades - 1);
  const uint16_t inside = static_cast<uint16_t>(zb_colour_base(background));
  spans(n, verts, w, image->h, [&](const Span& sp) {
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
