// A box as a facetted solid of six quadrangles: the stock of the machining
// tests and benchmarks.
#pragma once
#include "geometry/solid.h"

// The box (x0, y0, z0) .. (x1, y1, z1); the facets of face k belong to
// entity k.
inline void test_box_solid(SOLID* s, const float c[6]) {
  const float p[8][3] = {{c[0], c[1], c[2]}, {c[3], c[1], c[2]}, {c[3], c[4], c[2]}, {c[0], c[4], c[2]},
                         {c[0], c[1], c[5]}, {c[3], c[1], c[5]}, {c[3], c[4], c[5]}, {c[0], c[4], c[5]}};
  for (const auto& q : p) solid_add_point(s, q);
  const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                           {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  const float normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}};
  for (int k = 0; k < 6; k++) {
    int n = solid_add_normal(s, normals[k]);
    FACETTE* f = solid_add_facet(s, 4, k);
    for (int v = 0; v < 4; v++) {
      f->points[v] = faces[k][v];
      f->normals[v] = n;
    }
  }
}
