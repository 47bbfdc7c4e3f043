// Collision cells of a solid, a tree of axis-aligned boxes over its facets,
// and the contact tests of two placed solids. A contact is recorded in the
// kernel's collision pair (facet and contact point of each side, in the first
// solid's own coordinates).
#pragma once
#include "geometry/solid.h"

// Builds the tree of a complete solid and sets its bounds to the tight box of
// its facets; nothing without points or facets.
void col_build(SOLID* s);
int col_new_cell(SOLID* s, const float min[3], const float max[3]);
void col_cell_add_facet(COL* c, int facet);
// The tight box of the cell's own facets; a cell without facets keeps its box.
void col_cell_box(const SOLID* s, COL* c);
// Cuts a cell of more than 100 facets at most twice.
void col_split(SOLID* s, int cell);
// Box of a cell of b placed by (M, t); its facets' moved vertices go into
// moved-point array `which` (0 or 1) at their point indexes.
void col_transform(int which, const SOLID* b, const COL* c, const float M[9], const float t[3],
                   float out_min[3], float out_max[3]);
void col_box_extend(const float p[3], float min[3], float max[3]);

// 1 when a facet of a touches a facet of b at their world placements.
int col_collide(SOLID* a, SOLID* b);
// 1 when a facet of cell ca meets one of cb (b's points from moved array 0).
int col_cells_test(const SOLID* a, const COL* ca, const SOLID* b, const COL* cb);
// Two convex planar polygons of 3 or 4 vertices: 1 when they cross, with the
// contact segment in out[0..5].
int col_facet_pair(int na, const float* const A[], int nb, const float* const B[], float out[6]);
// b moving from placement (M1, t1) to (M2, t2), both in a's frame, against a.
int col_sweep(SOLID* a, const float M1[9], const float t1[3], const float M2[9],
              const float t2[3], SOLID* b);
int col_cells_sweep_test(const SOLID* a, const COL* ca, const SOLID* b, const COL* cb);

// Moved-point array 0 or 1 (tests).
const float (*col_moved_points(int which))[3];
