// The software z-buffer beside the graphic image's bitmap: one palette entry
// and one depth per pixel, the rules by which lines, polygons, pixels and
// squares enter it, and its copy into the bitmap as runs of equal entries.
// Colours are ramp indexes; a shade s in 0..1 picks entry
// trunc(first + (nshades - 1) s) of the ramp.
#pragma once
#include <cstdint>

#include "toolkit/gr_draw.h"

// Depth of an empty pixel.
constexpr float ZB_DEPTH_FAR = -1000000.0f;

// The graphic image of the main window.
extern IMAGE zb_image_ecran;

// Bitmap cleared with the colour; with_zbuffer: both planes allocated (not
// initialised) and drawing goes into them. A plane that cannot be allocated
// ends the program (code 1) after "ERROR Image allocation %d * %d" (in the
// user's language).
void zb_image_new(int window, IMAGE* image, int w, int h, int with_zbuffer, int colour);
void zb_image_free(IMAGE* image);
// Bitmap filled with the colour; while drawing into the planes, every entry
// becomes the colour's first and every depth ZB_DEPTH_FAR.
void zb_image_clear(IMAGE* image, int colour);
// While drawing into the planes, adds every run of pixels that are not the
// background's first entry to the polyline batch of the image.
void zb_image_flush(IMAGE* image, int background);
// The rectangle x0 <= x < x1, y0 <= y < y1 of the planes into the bitmap,
// background included, and the batch drawn.
void zb_image_blit(IMAGE* image, int x0, int y0, int x1, int y1);
// The same pixels as zb_image_flush (background >= 0: its runs left alone)
// or zb_image_blit of the rectangle (background -1: every run), written
// straight into the drawing context's pixels after the pending batch is
// drawn, without going through the polyline batch. The display's copy.
void zb_image_copy(IMAGE* image, int x0, int y0, int x1, int y1, int background);

// Shade clamped to 0..1; 0 for a colour outside the table.
uint16_t zb_shade_index(int colour, float s);
int zb_colour_base(int colour);

// Pixel written (depth and entry) without a test, or when z >= its depth.
void zb_pixel_put(IMAGE* image, int x, int y, float z, int colour, float s);
void zb_pixel_test(IMAGE* image, int x, int y, float z, int colour, float s);
// The square of columns trunc(x - half) .. trunc(x + half + 1) and the same
// rows, clamped to the image: without a test, or where z > the depth.
void zb_square_put(IMAGE* image, float x, float y, float z, int colour, float s, float half);
void zb_square_test(IMAGE* image, float x, float y, float z, int colour, float s, float half);

// The rectangle width x height centred on p (x, y, depth, shade), columns
// trunc(x - width / 2) up to before trunc(x + width / 2 + 1) and likewise
// rows, clamped to the image, when p is at least as near as the pixel under
// it (a point off the image has nothing to pass).
void zb_rect_test(IMAGE* image, const float p[4], int colour, float width, float height);
// The display's curve of [0, 1]: the square root, from the toolkit's table.
float zb_curve(float v);

// Segment p0-p1 (x, y, depth) cut to 0..w and 0..h: 1 when it lies wholly
// outside, else 0 with out = x0, y0, z0, x1, y1, z1. The ends may still lie
// outside beside a corner.
int zb_clip_segment(int w, int h, const float p0[3], const float p1[3], float out[6]);
// A line into the planes: one pixel a column (or a row, for a steep line),
// written where its depth + 0.001 >= the stored one, so that a line wins
// over a face at its depth. Both ends in one pixel draw nothing.
void zb_line(IMAGE* image, const float p0[3], const float p1[3], uint16_t index);
// A convex polygon of n vertices (x, y, depth, shade) with its depth and
// shade interpolated, into any pair of w x h planes; a pixel is written
// where the depth is strictly nearer.
void zb_polygon_shaded(int n, const float (*verts)[4], int colour, int w, int h, float* depth,
                       uint16_t* index);
// A convex polygon for the hidden-face view: its outline in the brightest
// shade of the colour, its inside in the background's first entry.
void zb_polygon_hidden(IMAGE* image, int n, const float (*verts)[4], int colour, int background);
// The same, only on the rows row0..row1 of the image: the pixels those rows
// get from the whole polygon, so that bands of rows can be drawn apart.
void zb_polygon_shaded_rows(int n, const float (*verts)[4], int colour, int w, int h, int row0, int row1,
                            float* depth, uint16_t* index);
void zb_polygon_hidden_rows(IMAGE* image, int n, const float (*verts)[4], int colour, int background, int row0,
                            int row1);
