/*
 * Renders the tool and, when enabled, its holder into a private z-buffered image, then paints it
 * on the graphic image's bitmap where it is nearer. zb_tool_render measures the facets' screen
 * box, sizes the planes through zb_sprite_alloc and projects the facets again to draw them;
 * zb_sprite_blend then compares depths and emits horizontal runs. They meet in zb_sprite_outil, so
 * zb_sprite_draw shows what the last rendering left there. The planes are reused between
 * renderings.
 */
#include "display/zb_sprite.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/ui_colours.h"
#include "base/util_num.h"
#include "display/usi_draw.h"
#include "display/zb_image.h"
#include "geometry/solid.h"
#include "stock/usi_init.h"
#include "toolkit/gr_draw.h"
#include "view/ecran_proj.h"

ZSPRITE zb_sprite_outil{};
// Far above any tool on a screen; what stops a runaway box from asking for
// gigabytes is the half-width rule, this only bounds a caller's w * h.
size_t zb_sprite_bytes_max = size_t{1} << 30;

namespace {

// Grows a plane to n entries; the old plane stays when it cannot.
template <class T>
bool grow(T** plane, size_t n) {
  void* p = std::realloc(*plane, n * sizeof(T));
  if (!p) return false;
  *plane = static_cast<T*>(p);
  return true;
}

void copy3(float dst[3], const float* src) {
  for (int k = 0; k < 3; k++) dst[k] = src ? src[k] : 0.0f;
}

// World point of a solid's vertex to the screen: the stock's view into the
// dexel image, then the dexel image to the screen.
void to_screen(const ECRAN* stock_view, const ECRAN* view, const SOLID* s, const float p[3], float out[3]) {
  float w[3], d[3];
  solid_point_to_world(s, p, w);
  ecran_projeter(stock_view, w, d);
  usi_dexel_to_screen(view, d, out);
}

bool has_facets(const SOLID* s) { return s && s->facet_count > 0 && s->facets && s->points; }

// A facet's vertex index that the solid holds (false for a damaged facet).
bool facet_ok(const SOLID* s, const FACETTE& f) {
  // render copies the corners into an array of four, so a larger count would write past it.
  if (f.count < 3 || f.count > 4) return false;
  for (int v = 0; v < f.count; v++)
    if (f.points[v] >= static_cast<uint32_t>(s->point_count)) return false;
  return true;
}

// Stretches a box that the caller has already seeded. It skips the same damaged facets as render,
// so the box covers the vertices that will be drawn.
void widen(const ECRAN* sv, const ECRAN* v, const SOLID* s, int* x0, int* y0, int* x1, int* y1) {
  for (int i = 0; i < s->facet_count; i++) {
    const FACETTE& f = s->facets[i];
    if (!facet_ok(s, f)) continue;
    for (int k = 0; k < f.count; k++) {
      float q[3];
      to_screen(sv, v, s, s->points[f.points[k]], q);
      const int x = util_trunc_int(q[0]), y = util_trunc_int(q[1]);
      *x0 = std::min(*x0, x);
      *x1 = std::max(*x1, x);
      *y0 = std::min(*y0, y);
      *y1 = std::max(*y1, y);
    }
  }
}

// zb_tool_render passes the box's top left and the depth of the tool's origin as corner, so the
// stored depths are relative and zb_sprite_blend can add off[2] for a new position.
void render(const ECRAN* sv, const ECRAN* v, const SOLID* s, const float corner[3], ZSPRITE* sp) {
  for (int i = 0; i < s->facet_count; i++) {
    const FACETTE& f = s->facets[i];
    if (!facet_ok(s, f)) continue;
    float verts[4][4];
    for (int k = 0; k < f.count; k++) {
      float q[3];
      to_screen(sv, v, s, s->points[f.points[k]], q);
      for (int c = 0; c < 3; c++) verts[k][c] = q[c] - corner[c];
      // This normal stays when the solid has no normals or the index is out of range, so the
      // corner still gets a shade.
      float n[3] = {0, 0, 1};
      if (s->normals && f.normals[k] < static_cast<uint32_t>(s->normal_count))
        solid_dir_to_world(s, s->normals[f.normals[k]], n);
      verts[k][3] = ecran_eclairement(v, n);
    }
    zb_polygon_shaded(f.count, verts, f.colour, sp->w, sp->h, sp->depth, sp->index);
  }
}

}  // namespace

int zb_sprite_alloc(ZSPRITE* s, const float* p0, const float* p1, const float* p2, int w, int h,
                    int colour) {
  if (!s) return 0;
  copy3(s->ref, p0);
  copy3(s->axis, p1);
  copy3(s->spare, p2);
  // Cleared before the checks so that a failing return leaves a sprite that paints nothing.
  s->w = s->h = 0;
  if (w <= 0 || h <= 0) return 0;
  // In size_t: a product of two ints overflows an int long before memory ends.
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  // The count must also fit the int32_t capacity. With the default limit and 4-byte floats,
  // 268435456 entries pass and one more fails.
  if (n > static_cast<size_t>(INT32_MAX) || n * sizeof(float) > zb_sprite_bytes_max) return 0;
  if (n > static_cast<size_t>(std::max(s->capacity, 0)) || !s->depth || !s->index) {
    if (!grow(&s->depth, n) || !grow(&s->index, n)) return 0;
    // Set once both planes have grown: if the second fails, the old capacity is still true of
    // both.
    s->capacity = static_cast<int32_t>(n);
  }
  s->w = w;
  s->h = h;
  std::fill_n(s->depth, n, ZSPRITE_ABSENT);
  std::fill_n(s->index, n, static_cast<uint16_t>(zb_colour_base(colour)));
  return 1;
}

void zb_sprite_reset(ZSPRITE* s) {
  if (s) *s = ZSPRITE{};
}

void zb_sprite_init() { zb_sprite_reset(&zb_sprite_outil); }

void zb_sprite_buffers_free(ZSPRITE* s) {
  if (!s) return;
  std::free(s->depth);
  std::free(s->index);
  zb_sprite_reset(s);
}

void zb_sprite_free_tool() { zb_sprite_buffers_free(&zb_sprite_outil); }

void zb_sprite_blend(IMAGE* image, const ZSPRITE* s, const float off[3]) {
  if (!image || !s || !off || s->w <= 0 || s->h <= 0 || !s->depth || !s->index) return;
  if (!image->depth || !image->dc) return;
  // With the box's left edge at 460 and the tool's origin at 500, ref[0] is 40, so drawing at 510
  // puts column 0 at 470.
  const int ox = util_trunc_int(off[0] - s->ref[0]), oy = util_trunc_int(off[1] - s->ref[1]);
  const int W = image->w, H = image->h;
  if (ox >= W || oy >= H || ox + s->w < 1 || oy + s->h < 1) return;
  const int xa = std::max(ox, 0), xb = std::min(ox + s->w, W);
  const int ya = std::max(oy, 0), yb = std::min(oy + s->h, H);
  for (int y = ya; y < yb; y++) {
    const size_t srow = static_cast<size_t>(y - oy) * static_cast<size_t>(s->w);
    const float* zi = image->depth + static_cast<size_t>(y) * static_cast<size_t>(W);
    // Neighbouring pixels of one entry go as one run: the same pixels as a
    // run each.
    int start = -1;
    uint16_t entry = 0;
    // The extra step at xb, where paint stays false, closes a run that reaches the right edge.
    for (int x = xa; x <= xb; x++) {
      bool paint = false;
      uint16_t e = 0;
      if (x < xb) {
        const size_t k = srow + static_cast<size_t>(x - ox);
        // Larger is nearer. An absent pixel's -1000000 loses even to the -100000 of an empty stock
        // pixel, as long as off[2] stays below 900000.
        paint = s->depth[k] + off[2] > zi[x];
        e = s->index[k];
      }
      if (start >= 0 && (!paint || e != entry)) {
        gr_polyline_add(image->dc, start, y, x, y, entry);
        start = -1;
      }
      if (paint && start < 0) {
        start = x;
        entry = e;
      }
    }
  }
}

void zb_sprite_draw(const float off[3]) { zb_sprite_blend(&zb_image_ecran, &zb_sprite_outil, off); }

int zb_tool_render(const SOLID* tool, const SOLID* holder, const ECRAN* stock_view, const ECRAN* view,
                   float off[3], int* x0, int* y0, int* x1, int* y1) {
  ZSPRITE* sp = &zb_sprite_outil;
  // Emptied first, so that after a return of 0 zb_sprite_draw cannot paint the previous tool.
  sp->w = sp->h = 0;
  off[0] = off[1] = off[2] = 0.0f;
  if (!has_facets(tool) || !stock_view || !view) return 0;
  const bool with_holder = has_facets(holder) && usi_alert_holder;
  float q[3];
  to_screen(stock_view, view, tool, tool->points[0], q);
  *x0 = *x1 = util_trunc_int(q[0]);
  *y0 = *y1 = util_trunc_int(q[1]);
  widen(stock_view, view, tool, x0, y0, x1, y1);
  if (with_holder) widen(stock_view, view, holder, x0, y0, x1, y1);
  // Saturated: a box at the ends of the int range stays an empty answer.
  auto sat = [](long v) { return static_cast<int>(std::clamp(v, static_cast<long>(INT_MIN), static_cast<long>(INT_MAX))); };
  *x0 = sat(static_cast<long>(*x0) - 1);
  *y0 = sat(static_cast<long>(*y0) - 1);
  *x1 = sat(static_cast<long>(*x1) + 2);
  *y1 = sat(static_cast<long>(*y1) + 2);
  const int W = zb_image_ecran.w, H = zb_image_ecran.h;
  if (*x0 >= W || *y0 >= H || *x1 <= 0 || *y1 <= 0) return 0;
  // Measured before the box is clamped, since the sprite also keeps its columns off the image.
  // Vertices from 100 to 149 give a box from 99 to 151, so 52 columns.
  const long bw = static_cast<long>(*x1) - *x0, bh = static_cast<long>(*y1) - *y0;
  if (bw > W / 2 || bh > H) return 0;
  const float origin[3] = {0, 0, 0}, up[3] = {0, 0, 1};
  float a[3];
  to_screen(stock_view, view, tool, origin, off);
  to_screen(stock_view, view, tool, up, a);
  for (int k = 0; k < 3; k++) a[k] -= off[k];
  // Must be taken before the clamp below: sprite pixel (0, 0) is the corner of the whole box, even
  // when that lies left of or above the image.
  const float corner[3] = {static_cast<float>(*x0), static_cast<float>(*y0), off[2]};
  *x0 = std::max(*x0, 0);
  *y0 = std::max(*y0, 0);
  *x1 = std::min(*x1, W);
  *y1 = std::min(*y1, H);
  if (!zb_sprite_alloc(sp, nullptr, a, nullptr, static_cast<int>(bw), static_cast<int>(bh),
                       ui_colours.background))
    return 0;
  for (int k = 0; k < 3; k++) sp->ref[k] = off[k] - corner[k];
  render(stock_view, view, tool, corner, sp);
  if (with_holder) render(stock_view, view, holder, corner, sp);
  return 1;
}
