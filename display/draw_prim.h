// The drawing primitives of the 3-D display, on the graphic image
// zb_image_ecran: while its target is the bitmap (wire views, overlays) lines
// join the polyline batch; while it is the z-buffer they are depth-tested
// into the planes. Points are screen points (x, y in pixels, depth).
// Colours are ramp indexes, shades 0..1.
#pragma once

// 0 draws into the bitmap, 1 into the z-buffer (only on an image that has
// one).
void draw_set_target(int flag);
int draw_target();
// The image cleared with the background colour: the bitmap always, the
// planes while drawing into them.
void draw_clear();
// The planes copied into the bitmap; nothing while drawing into the bitmap.
void draw_zflush();
// The image shown on the graphic area, the overlays drawn over it; nothing
// while a splitter is dragged.
void draw_expose();

void draw_line(const float p0[3], const float p1[3], int colour, float shade);
// n vertices of x, y, depth, shade.
void draw_polygon_shaded(int n, const float (*verts)[4], int colour);
void draw_polygon_hidden(int n, const float (*verts)[4], int colour);
// Between these two the polygons are gathered and drawn at the end, in
// their order and to the same pixels, on as many cores as the machine has
// (nothing else may be drawn meanwhile).
void draw_batch_begin();
void draw_batch_end();

// Markers of 5 pixels around p, at its depth.
void draw_cross(const float p[3], int colour);
void draw_xmark(const float p[3], int colour);
void draw_octagon(const float p[3], int colour);
// An arrow whose tip lies 5 pixels from p along the unit screen direction d,
// its base 2.5 pixels behind p and 10 wide, at depth 0.
void draw_arrow(const float p[2], const float d[2], int colour);

// One stock point into the planes whatever the target: a pixel when
// scale <= 1, else a square of half-size 0.75 scale; without a depth test,
// or (draw_dexel_z) where nearer.
void draw_dexel(float x, float y, float depth, int colour, float shade, float scale);
void draw_dexel_z(float x, float y, float depth, int colour, float shade, float scale);

// The rubber-band rectangle on the graphic area in XOR mode: drawing it again
// erases it. (Clearing the Zoom entry's highlight, unhilite, belongs to the
// menu bar, which draws its own entries.)
void draw_rubber(int unhilite, int x0, int y0, int x1, int y1);

// An observer of every draw_line (both ends and the colour, before any
// clipping), for the tests of what the display draws; null: none.
using DrawLineSpy = void (*)(const float p0[3], const float p1[3], int colour, void* user);
void draw_set_line_spy(DrawLineSpy spy, void* user);
