// Polygons of a solid gathered, then drawn into the z-buffer in the order
// they came: a large batch is cut into bands of rows that threads draw side
// by side. Every pixel sees the polygons over it in the same order as when
// they are drawn one after another, so the image is the same to the bit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "toolkit/gr_draw.h"

struct ZB_BATCH {
  std::vector<float> verts;  // (x, y, depth, shade) of every vertex, polygon after polygon
  std::vector<size_t> first;  // where each polygon's vertices start in verts
  std::vector<int> count;    // vertices of each polygon
  std::vector<int> colour;   // ramp of each polygon
  std::vector<uint8_t> hidden;  // 1: drawn for the hidden-face view, 0 shaded
};

// A polygon of n (3 or more) vertices added; shaded (zb_polygon_shaded) or
// for the hidden-face view (zb_polygon_hidden).
void zb_batch_add(ZB_BATCH* b, int n, const float (*verts)[4], int colour, int hidden);
// Every polygon drawn into the image's planes, then the batch emptied.
// background: the hidden-face view's inside colour.
void zb_batch_flush(ZB_BATCH* b, IMAGE* image, int background);
// Threads a flush may use (0: as many as the machine has, the default; 1:
// none besides the caller's). Batches under a few thousand polygons are
// always drawn by the caller alone.
void zb_batch_threads(int n);
