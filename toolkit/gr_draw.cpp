/*
 * Drawing goes to one current surface, gr_dc, which gr_begin takes from a window and gr_end gives
 * up after reporting the surface as touched; fills, lines and text between the two do nothing
 * while it is null. Colours are ramp numbers, checked before use, except in the polyline batch,
 * which takes a palette index. That batch gathers segments for its own surface and draws them only
 * when flushed, which gr_end does not do. Images own a bitmap but draw through a dc that may be
 * borrowed from the current window.
 */
#include "toolkit/gr_draw.h"

#include <cstdlib>
#include <cstring>

#include "base/gr_color.h"
#include "toolkit/gr_font.h"
#include "toolkit/platform/plat_draw.h"
#include "toolkit/platform/plat_font.h"
#include "toolkit/platform/plat_win.h"
#include "base/tk_text_colours.h"
#include "toolkit/tk_win.h"

PlatSurface* gr_dc = nullptr;
int gr_thick = 0;

namespace {
enum { POLY_ROOM = 200 };
PlatWin dc_window = 0;  // the window whose surface gr_dc is

PlatPoint poly_pts[POLY_ROOM];
int poly_npts = 0;
int poly_runs[POLY_ROOM];  // points of each run
int poly_nruns = 0;        // runs held
int poly_index = -1;
PlatSurface* poly_dc = nullptr;  // the surface the batch was made for
long poly_calls = 0;

PlatRect all(const PlatSurface* s) { return plat_surface_rect(s); }

bool ramp_ok(int colour) { return tk_color_rec(colour) != nullptr; }

WINDOW* used(int window) {
  WINDOW* w = tk_win(window);
  return w && w->used ? w : nullptr;
}
}  // namespace

void gr_begin(int window) {
  WINDOW* w = used(window);
  dc_window = w ? w->hwnd : 0;
  gr_dc = plat_win_surface(dc_window);
}

void gr_end(int) {
  if (gr_dc) plat_surface_touched(dc_window);
  gr_dc = nullptr;
  dc_window = 0;
}

void gr_clear(int window, int colour) {
  WINDOW* w = used(window);
  if (!gr_dc || !w) return;
  uint32_t rgb;
  // A window with this flag takes the system button colour, so its colour argument is not even
  // checked.
  if (w->flags & TK_WIN_OPEN)
    rgb = plat_syscolor(PlatSysColor::ButtonFace);
  else if (ramp_ok(colour))
    rgb = tk_color_rec(colour)->brush;
  else
    return;
  plat_fill_rect(gr_dc, all(gr_dc), {0, 0, w->w, w->h}, rgb);
}

void gr_fill_rect(int, int x, int y, int w, int h, int colour) {
  if (!gr_dc || !ramp_ok(colour)) return;
  plat_fill_rect(gr_dc, all(gr_dc), {x, y, w, h}, tk_color_rec(colour)->brush);
}

void gr_line(int, int x1, int y1, int x2, int y2, int colour) {
  if (!gr_dc || !ramp_ok(colour)) return;
  PlatPoint p[2] = {{x1, y1}, {x2, y2}};
  COLORRAMP* r = tk_color_rec(colour);
  // The thick flag changes both shade and width: pen2 at 2, else pen1 at 1.
  plat_polyline(gr_dc, all(gr_dc), p, 2, gr_thick ? r->pen2 : r->pen1, gr_thick ? 2 : 1, PlatRop::Copy);
}

void gr_set_thick(int flag) { gr_thick = flag; }

void gr_text(int, int x, int y, const char* text, int slot, int colour) {
  if (!gr_dc || !text || !text[0]) return;
  if (colour < 0) colour = tk_color_text4;
  PlatFont f = gr_font_handle(slot);
  if (!f || !ramp_ok(colour)) return;
  // Text takes the darkest shade, the full colour of a one-shade ramp.
  uint32_t rgb = gr_palette_rgb(tk_color_rec(colour)->first);
  plat_text(gr_dc, all(gr_dc), f, x, y, text, std::strlen(text), rgb);
}

void gr_text_default(int window, int x, int y, const char* text, int slot) {
  gr_text(window, x, y, text, slot, tk_color_text);
}

// A segment starting exactly where the last one ended extends its run by one point; any other
// opens a run of two. So (0,0)-(5,0), (5,0)-(5,5), (9,9)-(10,9) hold 5 points in runs of 3 and 2.
void gr_polyline_add(PlatSurface* dc, int x1, int y1, int x2, int y2, int index) {
  // A segment may need two places: at 198 points it still fits the 200, at 199 the batch is
  // flushed first.
  if (index != poly_index || poly_npts >= POLY_ROOM - 1 || dc != poly_dc) gr_polyline_flush(dc);
  poly_index = index;
  poly_dc = dc;
  if (poly_npts > 0) {
    PlatPoint last = poly_pts[poly_npts - 1];
    if (last.x == x1 && last.y == y1) {
      poly_pts[poly_npts++] = {x2, y2};
      poly_runs[poly_nruns - 1]++;
      return;
    }
  }
  poly_pts[poly_npts++] = {x1, y1};
  poly_pts[poly_npts++] = {x2, y2};
  poly_runs[poly_nruns++] = 2;
}

// The batch is emptied even when its palette index is out of range and nothing is drawn.
void gr_polyline_flush(PlatSurface*) {
  // The batch draws where it was gathered: a flush asked on another surface
  // must not move its segments there.
  if (poly_npts > 0 && poly_dc && poly_index >= 0 && poly_index < gr_palette_next()) {
    uint32_t rgb = gr_palette_rgb(poly_index);
    int at = 0;
    for (int r = 0; r < poly_nruns; r++) {
      plat_polyline(poly_dc, all(poly_dc), poly_pts + at, poly_runs[r], rgb, 1, PlatRop::Copy);
      poly_calls++;
      at += poly_runs[r];
    }
  }
  poly_npts = 0;
  poly_nruns = 0;
}

int gr_polyline_points() { return poly_npts; }
int gr_polyline_runs() { return poly_nruns; }
long gr_polyline_calls() { return poly_calls; }

// Works without gr_begin, on the window's own surface. Inverting means that the same box drawn
// again erases it, so callers must repeat the same corners.
void gr_rubber_box(int window, int x1, int y1, int x2, int y2) {
  WINDOW* w = used(window);
  if (!w) return;
  int left = x1 < x2 ? x1 : x2, top = y1 < y2 ? y1 : y2;
  int width = std::abs(x2 - x1), height = std::abs(y2 - y1);
  if (!width || !height) return;
  PlatSurface* s = plat_win_surface(w->hwnd);
  if (!s) return;
  PlatPoint p[5] = {{left, top}, {left + width, top}, {left + width, top + height}, {left, top + height}, {left, top}};
  plat_polyline(s, all(s), p, 5, 0, 1, PlatRop::Invert);
  plat_surface_touched(w->hwnd);
}

void gr_bitmap_create(int, IMAGE* image, int w, int h, int colour) {
  if (!image) return;
  if (w < 0) w = 0;
  if (h < 0) h = 0;
  // One larger each way, so that coordinates 0..w and 0..h all lie inside.
  image->bitmap = plat_surface_new(w + 1, h + 1);
  image->dc = image->bitmap;
  image->w = w;
  image->h = h;
  gr_bitmap_clear(image, colour);
}

void gr_bitmap_clear(IMAGE* image, int colour) {
  if (!image || !image->dc || !ramp_ok(colour)) return;
  plat_fill_rect(image->dc, all(image->dc), {0, 0, image->w + 1, image->h + 1}, tk_color_rec(colour)->brush);
}

void gr_bitmap_show(IMAGE* image, int window) {
  WINDOW* w = used(window);
  // After gr_use_dc the image already draws on gr_dc, so there is nothing to copy.
  if (!gr_dc || !image || !image->dc || image->dc == gr_dc || !w) return;
  plat_blit(gr_dc, all(gr_dc), 0, 0, image->dc, {0, 0, w->w, w->h});
}

void gr_bitmap_free(IMAGE* image) {
  if (!image) return;
  // Segments still waiting for this bitmap are dropped, or a later flush would draw on a freed
  // surface.
  if (poly_dc && poly_dc == image->bitmap) {
    poly_npts = poly_nruns = 0;
    poly_dc = nullptr;
  }
  plat_surface_free(image->bitmap);
  image->bitmap = nullptr;
  image->dc = nullptr;
}

// The image borrows the current surface; its bitmap stays, and gr_bitmap_free releases only that,
// never the borrowed dc.
void gr_use_dc(int, IMAGE* image) {
  if (!image) return;
  image->dc = gr_dc;
  image->zbuf = nullptr;
}

// Waiting segments are discarded undrawn; the poly_calls count runs on.
void gr_draw_reset() {
  gr_dc = nullptr;
  dc_window = 0;
  gr_thick = 0;
  poly_npts = poly_nruns = 0;
  poly_index = -1;
  poly_dc = nullptr;
}
