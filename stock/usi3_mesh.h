// Points and facets of the meshes of the stock engine (swept envelopes and
// the cells of a solid rough) and the primitives that fix their tolerances:
// snapping to a 0.001 grid, facet planes, bounding spheres, plane clipping.
#pragma once
#include <cstdint>

struct USI3PNT {
  double x, y, z;
  float normal[3];    // not necessarily of unit length
  uint8_t use_count;  // facets that use the point (cell grid only)
};

struct USI3FCT {
  uint32_t kind;      // envelope: 1 cutting, 2 non-cutting, 4 trailing cap, 8 deleted;
                      // grid cell: ident of the move, -1 initial stock
  uint8_t colour;     // grid cells only
  uint8_t flag;       // grid cells only
  double normal[3];   // unit normal
  double centre[3];   // bounding sphere: mean of the vertices
  double radius;      // and largest distance from it to a vertex
  int32_t vertices[4];  // point indexes, the fourth -1 for a triangle
};

// Each coordinate truncated toward zero to a multiple of 0.001; one already
// on the grid (within 1e-9) stays, so snapping twice changes nothing.
void usi_snap_point(double p[3]);
// Plane of the facet from its first three vertices; the stored normal only
// gives the orientation. -1 degenerate (facet unchanged), 0 planar, 1 a
// quadrilateral whose fourth vertex lies more than 1e-8 off the plane.
int usi_facet_plane(const USI3PNT* points, USI3FCT* facet);
// Centre (mean of the vertices) and radius of the facet's bounding sphere.
void usi_facet_centre(const USI3PNT* points, USI3FCT* facet);
// One Sutherland-Hodgman step: keeps the part of the polygon with
// side * p[axis] <= side * value + 1e-8 (side -1: at or above the value,
// +1: at or below). The outputs must hold n + 1 points; returns their count.
int usi3_clip_plane(int n, const double (*in)[3], const float (*nin)[3], double (*out)[3],
                    float (*nout)[3], int axis, int side, double value);
