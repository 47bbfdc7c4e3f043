// Drawing through one current drawing surface: clearing, lines, the batch of
// polylines of the graphic area, the rubber-band rectangle, text, and the
// off-screen images the graphic area draws into. Colours are ramp indices;
// a ramp index or font slot outside its table draws nothing.
#pragma once

#include <cstdint>

#include "toolkit/platform/plat_types.h"

// The surface of the drawing in progress (null when none).
extern PlatSurface* gr_dc;
extern int gr_thick;

// An off-screen image: its surface is one pixel wider and higher than the
// image. dc is the surface it draws on (its own, or the window's). zbuf is
// non-null (the depth plane) while drawing goes into the z-buffer planes,
// null while it goes into the bitmap. The planes (w * h, row-major from the
// top row) exist only on an image made with a z-buffer.
struct IMAGE {
  PlatSurface* bitmap;
  PlatSurface* dc;
  int w, h;
  void* zbuf;
  float* depth;     // larger is nearer
  uint16_t* index;  // palette entry of each pixel
};

void gr_begin(int window);
void gr_end(int window);
// The window's client area in the ramp's colour; a form takes the button face.
void gr_clear(int window, int colour);
void gr_fill_rect(int window, int x, int y, int w, int h, int colour);
// One segment, its last pixel left out; 2 pixels wide when gr_thick is set.
void gr_line(int window, int x1, int y1, int x2, int y2, int colour);
void gr_set_thick(int flag);
// Text with its top-left corner at x, y in the ramp's darkest shade
// (tk_color_text4 when colour < 0); nothing for an empty text.
void gr_text(int window, int x, int y, const char* text, int slot, int colour);
void gr_text_default(int window, int x, int y, const char* text, int slot);

// The polyline batch (200 points): connected segments of one palette entry
// become one run; another entry, a full batch or another surface flushes it.
void gr_polyline_add(PlatSurface* dc, int x1, int y1, int x2, int y2, int index);
void gr_polyline_flush(PlatSurface* dc);
// Points and runs held, and the polylines drawn since the start (tests).
int gr_polyline_points();
int gr_polyline_runs();
long gr_polyline_calls();

// The outline of the rectangle drawn inverted on the window: drawn twice, the
// pixels are back. Nothing when it has no width or no height.
void gr_rubber_box(int window, int x1, int y1, int x2, int y2);

void gr_bitmap_create(int window, IMAGE* image, int w, int h, int colour);
void gr_bitmap_clear(IMAGE* image, int colour);
// Copies the image to the drawing in progress, the window's size of it.
void gr_bitmap_show(IMAGE* image, int window);
void gr_bitmap_free(IMAGE* image);
// The image draws straight on the drawing in progress.
void gr_use_dc(int window, IMAGE* image);

// Drawing state back to nothing (toolkit start and shutdown).
void gr_draw_reset();
