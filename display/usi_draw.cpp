#include "display/usi_draw.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "base/ecran_options.h"
#include "base/gr_color.h"
#include "base/startdef_settings.h"
#include "base/ui_colours.h"
#include "base/util_num.h"
#include "display/draw_prim.h"
#include "display/zb_image.h"
#include "geometry/elem_slot.h"
#include "geometry/outil_colour.h"
#include "kernel/machine/mach.h"
#include "stock/usi3_poly.h"
#include "stock/usi_init.h"
#include "stock/usi_stock.h"
#include "view/ecran_proj.h"
#include "view/ecran_view.h"

namespace {

// util_trunc_int, inline for the per-pixel work.
inline int trunc_i(float v) {
  if (v != v) return 0;
  if (v >= 2147483648.0f) return INT_MAX;
  if (v <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(v);
}

// A pen and its ramp, remembered for the last record key: the pen lookup
// goes through the channel's tool library, the same for long runs of pixels.
struct PenCache {
  uint32_t channel = 0xFFFFFFFFu;
  int code = -1;
  int pen = 0;
  int rough = -1;
  int get(uint32_t ident, uint8_t code_in) {
    const uint32_t ch = code_in < 10 ? 0xFFFFFFFEu : ident >> 27;
    if (code_in == code && ch == channel && rough == ui_colours.rough) return pen;
    channel = ch;
    code = code_in;
    rough = ui_colours.rough;
    pen = usi_rec_colour(ident, code_in);
    return pen;
  }
};

// The visible record of pixel x of row y of tile b (its first, or its
// last: the tile's bottom unless the pixel is listed); false without a list.
template <bool First>
inline bool visible_at(const BRUT3D* s, const BLOC& b, int y, int x, RECORD* out) {
  const BLOCROW& row = b.rows[y];
  if (!usi_px_filled(row, x)) return false;
  if (First) {
    *out = usi_px_first(row, x);
  } else if (!usi_px_listed(row, x)) {
    *out = b.bottom;
  } else {
    usi_px_last(s, &b, y, x, out);
  }
  out->next = -1;
  return true;
}

// The record beside the visible one into the material: the second for the
// first, the one before the last for the last; false for a list of one.
template <bool First>
inline bool partner_at(const BRUT3D* s, const BLOC& b, int y, int x, RECORD* out) {
  const BLOCROW& row = b.rows[y];
  if (!usi_px_filled(row, x)) return false;
  if (!usi_px_listed(row, x)) {
    *out = First ? b.bottom : usi_px_first(row, x);
    out->next = -1;
    return true;
  }
  const int32_t rest = usi_px_rest(b, y, x);
  if (First) {
    if (rest < 0 || rest >= s->rec_count) return false;
    *out = s->recs[rest];
    out->next = -1;
    return true;
  }
  RECORD before{}, last = usi_px_first(row, x);
  bool two = false;
  usi_chain_each(s, rest, [&](int32_t k) {
    before = last;
    last = s->recs[k];
    two = true;
  });
  if (two) {
    *out = before;
    out->next = -1;
  }
  return two;
}

void pen_of(PenCache& cache, const RECORD& r, int* pen, float* intensity) {
  if (r.shade & USI_SHADE_ALERT) {
    *pen = ui_colours.rapid;
    *intensity = 1.0f;
  } else {
    *pen = cache.get(r.ident, r.colour);
    *intensity = static_cast<float>(r.shade) / 127.0f;
  }
}

// Calls f(column, row, tile, i, j) for every pixel with a list of every
// active row of every active tile, in index order, and clears the tiles'
// modified flags.
template <class F>
void each_pixel(BRUT3D* s, F&& f) {
  if (!s || !s->tiles) return;
  const int n = s->columns * s->rows;
  for (int t = 0; t < n; t++) {
    BLOC& b = s->tiles[t];
    if (!b.active) continue;
    for (int j = 0; j < USI_BLOC_SIZE; j++) {
      const BLOCROW& row = b.rows[j];
      if (!row.active) continue;
      for (uint32_t m = row.filled; m; m &= m - 1) {
        const int i = __builtin_ctz(m);
        f(b.x0 + i, b.y0 + j, t, i, j);
      }
    }
  }
  for (int t = 0; t < n; t++) s->tiles[t].modified = 0;
}

// Visible record of pixel (i, j) of tile b; false when it has no list or
// lies outside the tile or in a row that is not active.
template <bool First>
inline bool visible_in_tile(const BRUT3D* s, const BLOC& b, int i, int j, RECORD* out) {
  if (i < 0 || j < 0 || i >= USI_BLOC_SIZE || j >= USI_BLOC_SIZE || !b.rows[j].active) return false;
  return visible_at<First>(s, b, j, i, out);
}

// What the rows of the stock's point display share: the stock, the planes,
// the screen columns of every stock column, and the pen's shade entries.
struct DexelRows {
  BRUT3D* s = nullptr;
  bool first = true;
  float kz = 1;
  float* depth = nullptr;
  uint16_t* index = nullptr;
  int w = 0;
  int ncols = 0;
  const int* cols = nullptr;  // first and last screen column of each stock column
  PenCache cache;
  int ramp_colour = -1;
  uint16_t entries[129] = {};  // shades 0..127, then full intensity
};

// The entry of every shade of the pen, made again when the pen changes.
[[gnu::noinline]] void dexel_ramp(DexelRows& d, int pen) {
  const COLORRAMP* ramp = tk_color_rec(pen);
  d.ramp_colour = pen;
  const int rf = ramp ? ramp->first : -1;
  const int top = ramp ? (ramp->nshades > 0 ? ramp->nshades : 1) - 1 : 0;
  for (int k = 0; k < 129; k++) {
    float sh = k == 128 ? 1.0f : static_cast<float>(k) / 127.0f;
    if (!(sh > 0)) sh = 0;
    if (sh > 1) sh = 1;
    d.entries[k] = rf < 0 ? 0 : static_cast<uint16_t>(rf + static_cast<int>(static_cast<float>(top) * sh));
  }
}

// The entry and depth of a record.
inline void dexel_entry(DexelRows& d, float depth, uint32_t ident, uint8_t colour, uint8_t shade, float* z,
                        uint16_t* entry) {
  const bool alert = shade & USI_SHADE_ALERT;
  const int pen = alert ? ui_colours.rapid : colour < 10 ? ui_colours.rough : d.cache.get(ident, colour);
  if (pen != d.ramp_colour) dexel_ramp(d, pen);
  *entry = d.entries[alert ? 128 : shade];
  *z = d.kz * depth;
}

// The visible record of filled pixel i of row j of tile b with its entry.
// The first lies in the row itself, the last of a pixel not listed is the
// tile's bottom: only a listed pixel seen from behind goes to the pool.
template <bool First>
inline void dexel_visible(DexelRows& d, const BLOC& b, int j, int i, float* z, uint16_t* entry) {
  const BLOCROW& row = b.rows[j];
  if (First) {
    dexel_entry(d, row.depth[i], row.ident[i], row.colour[i], row.shade[i], z, entry);
    return;
  }
  if (!usi_px_listed(row, i)) {
    const RECORD& r = b.bottom;
    dexel_entry(d, r.depth, r.ident, r.colour, r.shade, z, entry);
    return;
  }
  RECORD r;
  usi_px_last(d.s, &b, j, i, &r);
  dexel_entry(d, r.depth, r.ident, r.colour, r.shade, z, entry);
}

// The pool records that a view from behind reads for row j of tile b.
void dexel_prefetch(const BRUT3D* s, const BLOC& b, int j) {
  const uint32_t listed = b.rows[j].filled & b.rows[j].listed;
  if (!listed || !b.rests) return;
  for (uint32_t m = listed; m; m &= m - 1) {
    const int32_t h = usi_px_rest(b, j, __builtin_ctz(m));
    if (h >= 0 && h < s->rec_count) __builtin_prefetch(s->recs + h);
  }
}

// The row's pixels with a list, within the columns whose screen columns
// were found.
inline uint32_t row_pixels(const DexelRows& d, const BLOCROW& row, int x0) {
  const int n = std::min(static_cast<int>(USI_BLOC_SIZE), d.ncols - x0);
  return n >= 32 ? row.filled : n <= 0 ? 0u : row.filled & ((1u << n) - 1u);
}

// Row j of tile b as single pixels into screen row r.
template <bool First>
void dexel_row_pixels(DexelRows& d, const BLOC& b, int j, int r) {
  float* dp = d.depth + static_cast<size_t>(r) * static_cast<size_t>(d.w);
  uint16_t* ip = d.index + static_cast<size_t>(r) * static_cast<size_t>(d.w);
  const int x0 = b.x0;
  for (uint32_t m = row_pixels(d, b.rows[j], x0); m; m &= m - 1) {
    const int i = __builtin_ctz(m);
    const int c = d.cols[2 * (x0 + i)];
    if (c > d.cols[2 * (x0 + i) + 1]) continue;
    float z;
    uint16_t entry;
    dexel_visible<First>(d, b, j, i, &z, &entry);
    dp[c] = z;
    ip[c] = entry;
  }
}

// Columns c0..c1 of screen rows r0..r1.
inline void dexel_fill(DexelRows& d, int c0, int c1, int r0, int r1, float z, uint16_t entry) {
  float* dp = d.depth + static_cast<size_t>(r0) * static_cast<size_t>(d.w) + c0;
  uint16_t* ip = d.index + static_cast<size_t>(r0) * static_cast<size_t>(d.w) + c0;
  const size_t w = static_cast<size_t>(d.w);
  // A square's part is mostly one column wide: no loop set up for it.
  if (c0 == c1) {
    for (int rr = r0; rr <= r1; rr++, dp += w, ip += w) {
      *dp = z;
      *ip = entry;
    }
    return;
  }
  const int n = c1 - c0;
  for (int rr = r0; rr <= r1; rr++, dp += w, ip += w)
    for (int k = 0; k <= n; k++) {
      dp[k] = z;
      ip[k] = entry;
    }
}

// Row j of tile b as squares over screen rows r0..r1. The squares of a
// row share their rows, so the part of a square that the next square of the
// row covers would be written over before anything else is drawn: it is
// left out.
template <bool First>
void dexel_row_squares(DexelRows& d, const BLOC& b, int j, int r0, int r1) {
  const int x0 = b.x0;
  bool pending = false;
  int p0 = 0, p1 = 0;
  float pz = 0;
  uint16_t pe = 0;
  for (uint32_t m = row_pixels(d, b.rows[j], x0); m; m &= m - 1) {
    const int i = __builtin_ctz(m);
    const int c0 = d.cols[2 * (x0 + i)], c1 = d.cols[2 * (x0 + i) + 1];
    if (c0 > c1) continue;
    float z;
    uint16_t entry;
    dexel_visible<First>(d, b, j, i, &z, &entry);
    if (pending) {
      if (c0 <= p0 && c1 >= p0)
        p0 = c1 + 1;
      else if (c0 <= p1 && c1 >= p1)
        p1 = c0 - 1;
      if (p0 <= p1) dexel_fill(d, p0, p1, r0, r1, pz, pe);
    }
    pending = true;
    p0 = c0;
    p1 = c1;
    pz = z;
    pe = entry;
  }
  if (pending) dexel_fill(d, p0, p1, r0, r1, pz, pe);
}

// Draws every active row of every active tile that meets the image.
template <bool First>
void dexel_tiles(DexelRows& d, const ECRAN* view, int h, bool squares) {
  BRUT3D* s = d.s;
  const float half = 0.75f * view->scale;
  const float ky = view->scale * view->rot[4], off_y = view->off_y;
  const int n = s->columns * s->rows;
  for (int t = 0; t < n; t++) {
    const BLOC& b = s->tiles[t];
    if (!b.active) continue;
    for (int j = 0; j < USI_BLOC_SIZE; j++) {
      const BLOCROW& row = b.rows[j];
      if (!row.active) continue;
      const float y = off_y - ky * static_cast<float>(b.y0 + j);
      int r0 = 1, r1 = 0;
      if (!squares) {
        const int iy = trunc_i(y);
        if (iy >= 0 && iy < h) r0 = r1 = iy;
      } else if (y + half >= 0 && !(y - half >= h)) {
        r0 = std::max(trunc_i(y - half), 0);
        r1 = std::min(trunc_i(y + half + 1), h - 1);
      }
      if (r0 > r1) continue;
      // Seen from behind, the next row's pool records are asked for while
      // this one is drawn; the first records lie in the rows themselves.
      if (!First && j + 1 < USI_BLOC_SIZE && b.rows[j + 1].active) dexel_prefetch(s, b, j + 1);
      if (squares)
        dexel_row_squares<First>(d, b, j, r0, r1);
      else
        dexel_row_pixels<First>(d, b, j, r0);
    }
  }
}

// The thickness display seen from the front (First) or from behind.
template <bool First>
void draw_shaded(BRUT3D* s, const ECRAN* view) {
  const float low = usi_cart_low * s->view.scale, high = usi_cart_high * s->view.scale;
  PenCache cache;
  each_pixel(s, [&](int c, int r, int t, int i, int j) {
    const BLOC& b = s->tiles[t];
    RECORD f, partner;
    if (!visible_at<First>(s, b, j, i, &f) || !partner_at<First>(s, b, j, i, &partner)) return;
    RECORD a, bb;
    float nz = 1.0f;
    if (visible_in_tile<First>(s, b, i == 0 ? 1 : i - 1, j, &a) &&
        visible_in_tile<First>(s, b, i, j == 0 ? 1 : j - 1, &bb)) {
      const float u[3] = {static_cast<float>((i == 0 ? 1 : i - 1) - i), 0.0f, a.depth - f.depth};
      const float v[3] = {0.0f, static_cast<float>((j == 0 ? 1 : j - 1) - j), bb.depth - f.depth};
      const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                          u[0] * v[1] - u[1] * v[0]};
      float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      if (len < 1e-4f) len = 1e-4f;
      nz = n[2] / len;
    }
    const float thick = std::fabs((f.depth - partner.depth) * nz);
    if (!(thick >= low)) return;
    const int pen = thick > high ? ui_colours.rapid : cache.get(f.ident, f.colour);
    const float in[3] = {static_cast<float>(c), static_cast<float>(r), f.depth};
    float p[3];
    usi_dexel_to_screen(view, in, p);
    draw_dexel_z(p[0], p[1], p[2], pen, static_cast<float>(f.shade) / 127.0f, view->scale);
  });
}

}  // namespace

void usi_dexel_to_screen(const ECRAN* view, const float in[3], float out[3]) {
  const float c = in[0], r = in[1], d = in[2];
  out[0] = view->scale * view->rot[0] * c + view->off_x;
  out[1] = view->off_y - view->scale * view->rot[4] * r;
  out[2] = view->rot[8] * d;
}

int usi_visible_first(const ECRAN* view) { return !view || view->rot[8] >= 0 ? 1 : 0; }

int usi_rec_colour(uint32_t ident, uint8_t colour_code) {
  if (colour_code < 10) return ui_colours.rough;
  const OUTILIB* lib = mach_outilib_of_prog(static_cast<int>(ident >> 27));
  if (!lib) return ui_colours.rough;
  return static_cast<int>(outil_couleur(lib, colour_code - 10));
}

void usi_stock_draw_points(BRUT3D* s, const ECRAN* view) {
  if (!s || !view) return;
  const float scale = view->scale;
  const float kx = view->scale * view->rot[0];
  const float off_x = view->off_x;
  IMAGE* im = &zb_image_ecran;
  if (!s->tiles || !im->depth || !im->index) {
    for (int t = 0; s->tiles && t < s->columns * s->rows; t++) s->tiles[t].modified = 0;
    return;
  }
  // The planes are written here as draw_dexel writes them (zb_pixel_put or
  // zb_square_put): the same truncations, clamps and shade index, without a
  // call and a colour lookup per pixel. A stock column's screen columns and
  // a row's screen rows are the same for all its pixels, so they are found
  // once; pixels off the image are passed over before their record is read.
  DexelRows d;
  d.s = s;
  d.first = usi_visible_first(view);
  d.kz = view->rot[8];
  d.depth = im->depth;
  d.index = im->index;
  d.w = im->w;
  const int h = im->h;
  const float half = 0.75f * scale;
  const bool squares = !(scale <= 1.0f);
  // Per stock column: first and last screen column (first > last: none).
  d.ncols = s->columns * USI_BLOC_SIZE;
  std::vector<int> cols(2 * static_cast<size_t>(d.ncols));
  for (int c = 0; c < d.ncols; c++) {
    const float x = kx * static_cast<float>(c) + off_x;
    int c0 = 1, c1 = 0;
    if (!squares) {
      const int ix = trunc_i(x);
      if (ix >= 0 && ix < d.w) c0 = c1 = ix;
    } else if (x + half >= 0 && !(x - half >= d.w)) {
      c0 = std::max(trunc_i(x - half), 0);
      c1 = std::min(trunc_i(x + half + 1), d.w - 1);
    }
    cols[2 * static_cast<size_t>(c)] = c0;
    cols[2 * static_cast<size_t>(c) + 1] = c1;
  }
  d.cols = cols.data();
  if (d.first)
    dexel_tiles<true>(d, view, h, squares);
  else
    dexel_tiles<false>(d, view, h, squares);
  const int n = s->columns * s->rows;
  for (int t = 0; t < n; t++) s->tiles[t].modified = 0;
}

bool usi_visible_record(const BRUT3D* s, const BLOC* b, int y, int x, int first, RECORD* out) {
  return first ? visible_at<true>(s, *b, y, x, out) : visible_at<false>(s, *b, y, x, out);
}

bool usi_partner_record(const BRUT3D* s, const BLOC* b, int y, int x, int first, RECORD* out) {
  return first ? partner_at<true>(s, *b, y, x, out) : partner_at<false>(s, *b, y, x, out);
}

void usi_dexel_draw(const ECRAN* view, int column, int row, const RECORD* rec) {
  if (!view) return;
  const float in[3] = {static_cast<float>(column), static_cast<float>(row), 0.0f};
  float p[3];
  usi_dexel_to_screen(view, in, p);
  if (!rec) {
    draw_dexel(p[0], p[1], -100000.0f, ui_colours.background, 1.0f, view->scale);
    return;
  }
  PenCache cache;
  int pen;
  float shade;
  pen_of(cache, *rec, &pen, &shade);
  draw_dexel(p[0], p[1], view->rot[8] * rec->depth, pen, shade, view->scale);
}

void usi_stock_draw_shaded(BRUT3D* s, const ECRAN* view) {
  if (!s || !view) return;
  if (usi_visible_first(view))
    draw_shaded<true>(s, view);
  else
    draw_shaded<false>(s, view);
}

void usi_element_draw(BRUT3D* s, const ECRAN* view) {
  if (!s || !view) return;
  const ELEMENT* e = elem_slot(s->slot);
  if (!e || !e->solid.wires || !e->solid.points) return;
  const SOLID& so = e->solid;
  bool shown = true, have = false;
  float prev[3] = {0, 0, 0};
  for (int k = 0; k < so.wire_count; k++) {
    const FILAIRE& w = so.wires[k];
    if (w.code == FIL_ENTITY) {
      shown = !e->entities || w.index < 0 || w.index >= e->entity_count ||
              e->entities[w.index].visible;
      continue;
    }
    if (w.code > FIL_LAST || w.index < 0 || w.index >= so.point_count) continue;
    float world[3], dexel[3], p[3];
    solid_point_to_world(&so, so.points[w.index], world);
    ecran_projeter(&s->view, world, dexel);
    ecran_projeter(view, dexel, p);
    if (!shown) {
      have = false;
      continue;
    }
    if (w.code == FIL_POINT) {
      draw_cross(p, w.colour);
      have = false;
      continue;
    }
    if (w.code != FIL_FIRST && have) draw_line(prev, p, w.colour, 1.0f);
    for (int c = 0; c < 3; c++) prev[c] = p[c];
    have = true;
  }
}

int usi_pick(int x, int y, int* channel, int* tool, float out[3]) {
  if (channel) *channel = -1;
  if (tool) *tool = -1;
  const ECRAN* view = ecran_courant();
  BRUT3D* s = usi_stock_get(-1);
  if (!view || !s) return -1;
  const float kx = view->scale * view->rot[0], ky = view->scale * view->rot[4];
  if (!(std::fabs(kx) > 1e-6f) || !(std::fabs(ky) > 1e-6f)) return -1;
  float c = (static_cast<float>(x) - view->off_x) / kx;
  float r = (view->off_y - static_cast<float>(y)) / ky;
  if (out) {
    out[0] = c;
    out[1] = r;
  }
  if (!std::isfinite(c) || !std::isfinite(r) || c < 0 || r < 0) return -1;
  int lx = 0, ly = 0;
  const BLOC* b = usi_px_at(s, util_trunc_int(c), util_trunc_int(r), &lx, &ly);
  // The same record as the display shows.
  RECORD rec;
  if (!b || !usi_visible_record(s, b, ly, lx, usi_visible_first(view), &rec)) return -1;
  if (out) out[2] = rec.depth;
  if (rec.colour < 10 || rec.ident == 0 || rec.ident == USI_IDENT_STOCK) return -1;
  if (channel) *channel = static_cast<int>(rec.ident >> 27);
  if (tool) *tool = rec.colour - 10;
  return static_cast<int>(rec.ident & 0x7FFFFFFu);
}

void usi3mv_poly_draw(const ECRAN* view) {
  const int aspect = ecran_opt_aspect;
  if (!view || aspect < 0 || aspect > 3 || !usi3mv_poly.entries) return;
  for (int i = 0; i < usi3mv_poly.count; i++) {
    const USI3POLY& poly = usi3mv_poly.entries[i];
    const int n = poly.count;
    if ((n != 3 && n != 4) || !poly.points) continue;
    const int colour = poly.kind == 1 ? ui_colours.axis : ui_colours.rapid;
    float v[4][4];
    for (int k = 0; k < n; k++) {
      ecran_projeter(view, poly.points[k], v[k]);
      v[k][3] = aspect == 1 && poly.normals ? ecran_eclairement(view, poly.normals[k]) : 1.0f;
    }
    if (aspect == 1) {
      draw_polygon_shaded(n, v, colour);
      continue;
    }
    if (aspect == 2) {
      draw_polygon_hidden(n, v, colour);
      continue;
    }
    for (int k = 0, prev = n - 1; k < n; prev = k++) draw_line(v[prev], v[k], colour, 1.0f);
    if (aspect != 3 || !ecran_flag_repere() || !poly.normals) continue;
    const float length = static_cast<float>(poly.kind) * startdef_axis_length;
    for (int k = 0; k < n; k++) {
      float tip[3], t[3];
      for (int c = 0; c < 3; c++) tip[c] = poly.points[k][c] + length * poly.normals[k][c];
      ecran_projeter(view, tip, t);
      draw_line(v[k], t, colour, 1.0f);
    }
  }
}
