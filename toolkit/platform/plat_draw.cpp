/*
 * Draws filled rectangles, lines, polygons, copies and bevels into 32-bit pixel memory. The
 * drawing calls first cut the caller's clip to the surface, and the pixel loops then work only
 * within that rectangle, so they need no further bounds checks. Polygons are built from rectangle
 * fills and a polyline, and bevels from rectangle fills alone. Calls on a surface without pixels
 * do nothing. Rows are addressed through the stride, counted in pixels, and a resize replaces the
 * pixel memory, so a pointer into it must not be kept across one.
 */
#include "toolkit/platform/plat_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// Rectangles are half open: x + w is the first column outside. Where two do not meet, or a size is
// negative, the result has size 0 and loops over it do not run.
PlatRect plat_rect_intersect(PlatRect a, PlatRect b) {
  // In 64 bits: a far position plus a large size must not wrap.
  int64_t x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  int64_t x1 = std::min(int64_t{a.x} + a.w, int64_t{b.x} + b.w), y1 = std::min(int64_t{a.y} + a.h, int64_t{b.y} + b.h);
  if (x1 <= x0 || y1 <= y0) return {static_cast<int>(x0), static_cast<int>(y0), 0, 0};
  return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
}

PlatSurface* plat_surface_new(int w, int h) {
  // Begins as an empty surface so that the resize has nothing to copy. If the size is 0 x 0 or
  // memory runs out, px stays null and the drawing calls skip it.
  auto* s = new PlatSurface{0, 0, 0, nullptr};
  plat_surface_resize(s, w, h);
  return s;
}

void plat_surface_free(PlatSurface* s) {
  if (!s) return;
  std::free(s->px);
  delete s;
}

void plat_surface_resize(PlatSurface* s, int w, int h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  if (w == s->w && h == s->h) return;
  // The extra element keeps the request above zero bytes, for which calloc may return null and
  // look like a failure. The old pixels are released only after this succeeds, so on failure the
  // surface keeps its content and size.
  uint32_t* px = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(w) * h + 1, sizeof(uint32_t)));
  if (!px) return;
  int cw = std::min(w, s->w), ch = std::min(h, s->h);
  // Copied row by row, because the old and new rows differ in length.
  for (int y = 0; y < ch; y++)
    std::memcpy(px + static_cast<size_t>(y) * w, s->px + static_cast<size_t>(y) * s->stride,
                sizeof(uint32_t) * cw);
  std::free(s->px);
  s->px = px;
  s->w = w;
  s->h = h;
  s->stride = w;
}

PlatRect plat_surface_rect(const PlatSurface* s) { return {0, 0, s ? s->w : 0, s ? s->h : 0}; }

namespace {

PlatRect clip_of(const PlatSurface* s, PlatRect clip) { return plat_rect_intersect(clip, plat_surface_rect(s)); }

inline void put(PlatSurface* s, PlatRect c, int x, int y, uint32_t rgb, PlatRop rop) {
  if (!plat_rect_contains(c, x, y)) return;
  uint32_t& p = s->px[static_cast<size_t>(y) * s->stride + x];
  // Invert ignores rgb and flips the 24 colour bits, so drawing the same pixel twice brings its
  // colour back.
  p = rop == PlatRop::Invert ? (~p & 0xFFFFFFu) : rgb;
}

// Cuts a segment of far ends down to the part near the clip (Liang-Barsky
// in double); false when nothing of it is near. The ends are rounded, so only
// segments too long to walk pixel by pixel take this path.
bool cut_far(PlatRect c, PlatPoint* a, PlatPoint* b, bool* end_kept) {
  // The differences are taken in double because those of two far ints can overflow.
  double x0 = a->x, y0 = a->y, dx = double(b->x) - a->x, dy = double(b->y) - a->y;
  double t0 = 0, t1 = 1;
  // The band is wider than the clip by a pixel or two on each side, so rounding the cut ends and
  // the second pixel of a wide line do not show at the edge.
  double lo_x = c.x - 2.0, hi_x = double(c.x) + c.w + 1, lo_y = c.y - 2.0, hi_y = double(c.y) + c.h + 1;
  double p[4] = {-dx, dx, -dy, dy}, q[4] = {x0 - lo_x, hi_x - x0, y0 - lo_y, hi_y - y0};
  for (int i = 0; i < 4; i++) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    // A negative p means the segment enters across this side and raises t0; a positive one means
    // it leaves and lowers t1. Once t0 passes t1 nothing of it is inside.
    double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  *end_kept = t1 >= 1;
  PlatPoint na{static_cast<int>(std::lround(x0 + t0 * dx)), static_cast<int>(std::lround(y0 + t0 * dy))};
  PlatPoint nb{static_cast<int>(std::lround(x0 + t1 * dx)), static_cast<int>(std::lround(y0 + t1 * dy))};
  // An end that needed no cut keeps its exact coordinates, and the caller goes on leaving out its
  // last pixel.
  if (!*end_kept) *b = nb;
  *a = na;
  return true;
}

// One segment by Bresenham from a to b, b itself excluded.
void segment(PlatSurface* s, PlatRect c, PlatPoint a, PlatPoint b, uint32_t rgb, int width, PlatRop rop) {
  if (c.w <= 0 || c.h <= 0) return;
  int64_t span = std::max(std::abs(int64_t{b.x} - a.x), std::abs(int64_t{b.y} - a.y));
  bool end_kept = true;
  if (span > (1 << 16) && !cut_far(c, &a, &b, &end_kept)) return;
  if (!end_kept) {
    // The original end lies outside: the cut end may be drawn.
    PlatPoint past{b.x + (b.x > a.x) - (b.x < a.x), b.y + (b.y > a.y) - (b.y < a.y)};
    // The walk leaves out its end point, so a cut end is moved one step along the longer axis:
    // from 0,0 to a cut end of 10,3 the walk goes to 11,3 and still draws column 10.
    if (std::abs(b.x - a.x) >= std::abs(b.y - a.y)) past.y = b.y;
    else past.x = b.x;
    segment(s, c, a, past, rgb, width, rop);
    return;
  }
  int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
  int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  bool x_major = dx >= dy;
  // err weighs the two directions against each other. From 0,0 to 3,1 it starts at 2, and the walk
  // draws 0,0, then 1,0, then 2,1 and stops at 3,1.
  int err = dx - dy;
  int x = a.x, y = a.y;
  while (x != b.x || y != b.y) {
    put(s, c, x, y, rgb, rop);
    // The second pixel of a wide line goes across its direction: below a mostly horizontal line,
    // to the right of a mostly vertical one.
    if (width > 1) {
      if (x_major)
        put(s, c, x, y + 1, rgb, rop);
      else
        put(s, c, x + 1, y, rgb, rop);
    }
    int e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      x += sx;
    }
    if (e2 < dx) {
      err += dx;
      y += sy;
    }
  }
}

}  // namespace

void plat_fill_rect(PlatSurface* s, PlatRect clip, PlatRect r, uint32_t rgb) {
  if (!s || !s->px) return;
  PlatRect a = plat_rect_intersect(clip_of(s, clip), r);
  for (int y = a.y; y < a.y + a.h; y++) std::fill_n(s->px + static_cast<size_t>(y) * s->stride + a.x, a.w, rgb);
}

// Each segment leaves out its end, which the next one draws as its start. With width 1 a joint is
// thus drawn once, which matters for Invert, where a second pass would undo it.
void plat_polyline(PlatSurface* s, PlatRect clip, const PlatPoint* p, int n, uint32_t rgb, int width,
                   PlatRop rop) {
  if (!s || !s->px || !p) return;
  PlatRect c = clip_of(s, clip);
  for (int i = 0; i + 1 < n; i++) segment(s, c, p[i], p[i + 1], rgb, width, rop);
}

void plat_polygon(PlatSurface* s, PlatRect clip, const PlatPoint* p, int n, uint32_t pen, uint32_t brush) {
  if (!s || !s->px || !p || n < 2) return;
  PlatRect c = clip_of(s, clip);
  int ymin = p[0].y, ymax = p[0].y;
  for (int i = 1; i < n; i++) ymin = std::min(ymin, p[i].y), ymax = std::max(ymax, p[i].y);
  // Only rows within the clip are scanned, so corners far outside cost no time.
  ymin = std::max(ymin, c.y);
  ymax = std::min(ymax, c.y + c.h - 1);
  std::vector<int> xs;
  for (int y = ymin; y <= ymax; y++) {
    xs.clear();
    // Crossings of the scan line through the pixel centres (y + 0.5).
    for (int i = 0; i < n; i++) {
      PlatPoint a = p[i], b = p[(i + 1) % n];
      // A horizontal edge never crosses a scan line. Corners have whole coordinates and scan lines
      // lie at halves, so no line hits a corner and each row gets an even number of crossings.
      if (a.y == b.y) continue;
      if (a.y > b.y) std::swap(a, b);
      if (y + 0.5 < a.y || y + 0.5 >= b.y) continue;
      double xc = a.x + (y + 0.5 - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y);
      // The first pixel whose centre lies at or right of the crossing, kept
      // in a range where nothing overflows.
      int first = static_cast<int>(std::clamp(std::ceil(xc - 0.5), c.x - 1.0, double(c.x) + c.w + 1));
      xs.push_back(first);
    }
    std::sort(xs.begin(), xs.end());
    // Sorted crossings pair up as inside spans, the second end excluded: a square from 0 to 4
    // crosses at 0 and 4 and fills pixels 0 to 3.
    for (size_t k = 0; k + 1 < xs.size(); k += 2) plat_fill_rect(s, c, {xs[k], y, xs[k + 1] - xs[k], 1}, brush);
  }
  // The first point is repeated to close the outline, which is drawn after the fill so that the
  // pen stays on top.
  std::vector<PlatPoint> ring(p, p + n);
  ring.push_back(p[0]);
  plat_polyline(s, c, ring.data(), n + 1, pen, 1, PlatRop::Copy);
}

void plat_blit(PlatSurface* dst, PlatRect clip, int dx, int dy, const PlatSurface* src, PlatRect src_r) {
  if (!dst || !src || !dst->px || !src->px) return;
  src_r = plat_rect_intersect(src_r, plat_surface_rect(src));
  PlatRect d = plat_rect_intersect(clip_of(dst, clip), {dx, dy, src_r.w, src_r.h});
  for (int y = d.y; y < d.y + d.h; y++) {
    // Skips in the source what the clip cut off the destination: with dx = -5 and d.x = 0, reading
    // starts 5 pixels into the row.
    const uint32_t* from = src->px + static_cast<size_t>(src_r.y + y - dy) * src->stride + src_r.x + (d.x - dx);
    std::memcpy(dst->px + static_cast<size_t>(y) * dst->stride + d.x, from, sizeof(uint32_t) * d.w);
  }
}

uint32_t plat_syscolor(PlatSysColor c) {
  switch (c) {
    case PlatSysColor::ButtonFace: return 0xC0C0C0;
    case PlatSysColor::Menu: return 0xC0C0C0;
    case PlatSysColor::Highlight: return 0x000080;
    case PlatSysColor::HighlightText: return 0xFFFFFF;
    case PlatSysColor::Window: return 0xFFFFFF;
    case PlatSysColor::WindowText: return 0x000000;
    case PlatSysColor::GreyText: return 0x808080;
    case PlatSysColor::Light: return 0xFFFFFF;
    case PlatSysColor::Shadow: return 0x808080;
    case PlatSysColor::DarkShadow: return 0x000000;
    case PlatSysColor::Desktop: return 0x008080;
  }
  return 0;
}

// Light falls from the upper left, so a raised bevel is light at left and top and dark at right
// and bottom; sunken swaps this.
void plat_draw_bevel(PlatSurface* s, PlatRect clip, PlatRect r, bool sunken) {
  if (r.w < 2 || r.h < 2) return;
  uint32_t lt_out = sunken ? 0x808080 : 0xFFFFFF, rb_out = sunken ? 0xFFFFFF : 0x000000;
  uint32_t lt_in = sunken ? 0x000000 : 0xDFDFDF, rb_in = sunken ? 0xDFDFDF : 0x808080;
  auto frame = [&](PlatRect q, uint32_t lt, uint32_t rb) {
    plat_fill_rect(s, clip, {q.x, q.y, q.w, 1}, lt);
    plat_fill_rect(s, clip, {q.x, q.y, 1, q.h}, lt);
    // Drawn after the left and top lines, so the top right and bottom left corners take the right
    // and bottom colour.
    plat_fill_rect(s, clip, {q.x, q.y + q.h - 1, q.w, 1}, rb);
    plat_fill_rect(s, clip, {q.x + q.w - 1, q.y, 1, q.h}, rb);
  };
  frame(r, lt_out, rb_out);
  frame({r.x + 1, r.y + 1, r.w - 2, r.h - 2}, lt_in, rb_in);
}
