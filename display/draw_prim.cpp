/*
 * Draws lines, markers, polygons and stock points on the shared image zb_image_ecran. The image's
 * zbuf pointer doubles as the target switch: when set, draw_line tests against the depth plane,
 * when null it clips and adds to the polyline batch. Markers are built from draw_line and so
 * follow the target, while polygons and stock points go to the planes regardless. Polygons can be
 * held in a batch until the outermost draw_batch_end. The bitmap receives the planes through
 * draw_zflush and reaches the window through draw_expose.
 */
#include "display/draw_prim.h"

#include "base/util_num.h"
#include "view/draw_area.h"
#include "display/ecran_pick.h"
#include "display/zb_batch.h"
#include "display/zb_image.h"
#include "toolkit/gr_draw.h"
#include "toolkit/tk_win.h"
#include "toolkit/tk_menu.h"
#include "base/ui_colours.h"

namespace {

IMAGE& image() { return zb_image_ecran; }

// Polygons held between draw_batch_begin and draw_batch_end.
ZB_BATCH batch;
// Nesting depth of the begin and end calls; polygons are held while it is above 0.
int batching = 0;

DrawLineSpy line_spy = nullptr;
void* line_spy_user = nullptr;

void segment(float x0, float y0, float x1, float y1, float z, int colour) {
  const float a[3] = {x0, y0, z}, b[3] = {x1, y1, z};
  draw_line(a, b, colour, 1.0f);
}

// The position is truncated to a pixel only up to scale 1. At scale 2 the square keeps its
// fractional centre and gets a half-size of 1.5, so it is 3 pixels wide.
void dexel(float x, float y, float depth, int colour, float shade, float scale, bool test) {
  IMAGE* im = &image();
  if (scale <= 1.0f) {
    int ix = util_trunc_int(x), iy = util_trunc_int(y);
    if (test)
      zb_pixel_test(im, ix, iy, depth, colour, shade);
    else
      zb_pixel_put(im, ix, iy, depth, colour, shade);
  } else if (test) {
    zb_square_test(im, x, y, depth, colour, shade, 0.75f * scale);
  } else {
    zb_square_put(im, x, y, depth, colour, shade, 0.75f * scale);
  }
}

}  // namespace

void draw_set_target(int flag) {
  IMAGE& im = image();
  // Without both planes the target stays the bitmap, whatever the flag says.
  im.zbuf = flag && im.depth && im.index ? im.depth : nullptr;
}

int draw_target() { return image().zbuf ? 1 : 0; }

void draw_clear() { zb_image_clear(&image(), ui_colours.background); }

void draw_zflush() {
  IMAGE& im = image();
  if (im.zbuf) zb_image_copy(&im, 0, 0, im.w, im.h, ui_colours.background);
}

void draw_expose() {
  if (draw_splitter_drag()) return;
  IMAGE& im = image();
  int window = draw_window();
  if (!im.dc) return;  // no image yet
  gr_polyline_flush(im.dc);
  gr_begin(window);
  gr_bitmap_show(&im, window);
  // The overlays are drawn through this same IMAGE, so its dc and zbuf are saved before gr_use_dc
  // and put back once they are done.
  PlatSurface* dc = im.dc;
  void* zbuf = im.zbuf;
  gr_use_dc(window, &im);
  // The pick and measure overlays, over the image and never into it.
  ecran_dessiner_picks();
  // Flushed before the saved dc returns, so that pending overlay lines go out on the dc they were
  // drawn with.
  gr_polyline_flush(im.dc);
  im.zbuf = zbuf;
  im.dc = dc;
  gr_end(window);
}

void draw_line(const float p0[3], const float p1[3], int colour, float shade) {
  if (line_spy) line_spy(p0, p1, colour, line_spy_user);
  IMAGE& im = image();
  uint16_t index = zb_shade_index(colour, shade);
  if (im.zbuf) {
    zb_line(&im, p0, p1, index);
    return;
  }
  float c[6];
  // A non-zero result means no part of the segment is left to draw. c holds x, y and depth of each
  // end in turn, hence the use of 0, 1, 3 and 4.
  if (!im.dc || zb_clip_segment(im.w, im.h, p0, p1, c)) return;
  gr_polyline_add(im.dc, util_trunc_int(c[0]), util_trunc_int(c[1]), util_trunc_int(c[3]),
                  util_trunc_int(c[4]), index);
}

void draw_polygon_shaded(int n, const float (*verts)[4], int colour) {
  IMAGE& im = image();
  if (batching) {
    zb_batch_add(&batch, n, verts, colour, 0);
    return;
  }
  zb_polygon_shaded(n, verts, colour, im.w, im.h, im.depth, im.index);
}

void draw_polygon_hidden(int n, const float (*verts)[4], int colour) {
  if (batching) {
    zb_batch_add(&batch, n, verts, colour, 1);
    return;
  }
  zb_polygon_hidden(&image(), n, verts, colour, ui_colours.background);
}

void draw_batch_begin() { batching++; }

void draw_batch_end() {
  // An end without a begin does nothing, and the count never drops below 0.
  if (batching > 0 && --batching == 0) zb_batch_flush(&batch, &image(), ui_colours.background);
}

void draw_cross(const float p[3], int colour) {
  segment(p[0] + 5, p[1], p[0] - 5, p[1], p[2], colour);
  segment(p[0], p[1] + 5, p[0], p[1] - 5, p[2], colour);
}

void draw_xmark(const float p[3], int colour) {
  // 5 divided by the square root of 2, so that the diagonal arms are also 5 pixels long.
  const float d = 3.535f;
  segment(p[0] + d, p[1] + d, p[0] - d, p[1] - d, p[2], colour);
  segment(p[0] + d, p[1] - d, p[0] - d, p[1] + d, p[2], colour);
}

void draw_octagon(const float p[3], int colour) {
  static const float k[8][2] = {{5, 0}, {3.5f, 3.5f}, {0, 5}, {-3.5f, 3.5f},
                                {-5, 0}, {-3.5f, -3.5f}, {0, -5}, {3.5f, -3.5f}};
  for (int i = 0; i < 8; i++) {
    const float* a = k[i];
    const float* b = k[(i + 1) % 8];
    segment(p[0] + a[0], p[1] + a[1], p[0] + b[0], p[1] + b[1], p[2], colour);
  }
}

void draw_arrow(const float p[2], const float d[2], int colour) {
  // n is d turned by a right angle. With p = (100, 100) and d = (1, 0), n is (0, -1), the tip is
  // (105, 100) and the base runs from (97.5, 95) to (97.5, 105).
  const float n[2] = {d[1], -d[0]};
  const float t[2] = {p[0] + 5 * d[0], p[1] + 5 * d[1]};
  const float b1[2] = {p[0] - 2.5f * d[0] + 5 * n[0], p[1] - 2.5f * d[1] + 5 * n[1]};
  const float b2[2] = {p[0] - 2.5f * d[0] - 5 * n[0], p[1] - 2.5f * d[1] - 5 * n[1]};
  segment(t[0], t[1], b1[0], b1[1], 0, colour);
  segment(b2[0], b2[1], b1[0], b1[1], 0, colour);
  segment(t[0], t[1], b2[0], b2[1], 0, colour);
}

void draw_dexel(float x, float y, float depth, int colour, float shade, float scale) {
  dexel(x, y, depth, colour, shade, scale, false);
}

void draw_dexel_z(float x, float y, float depth, int colour, float shade, float scale) {
  dexel(x, y, depth, colour, shade, scale, true);
}

void draw_rubber(int unhilite, int x0, int y0, int x1, int y1) {
  const int window = draw_window();
  if (window < 0) return;
  gr_rubber_box(window, x0, y0, x1, y1);
  if (!unhilite) return;
  // The Zoom entry (id 1) of the menu bar of the form the area lies on.
  const WINDOW* area = tk_win(window);
  if (!area) return;
  for (int i = 0; i < tk_win_count(); i++) {
    const WINDOW* h = tk_win(i);
    // The menu bar is found as a window in use with the same parent as the area.
    if (h && h->used && h->parent == area->parent && (h->flags & TK_WIN_MENUBAR)) win_menu_highlight(i, 1, 0);
  }
}

void draw_set_line_spy(DrawLineSpy spy, void* user) {
  line_spy = spy;
  line_spy_user = user;
}
