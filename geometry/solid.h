// Facetted solids: the form of everything drawn in 3-D or tested for
// collision (workpiece models, tools and holders, machine elements). Points
// and normals are kept in the solid's own coordinates; the world placement is
// applied on the fly.
#pragma once
#include <cstdint>

// Wire record codes.
enum : uint8_t {
  FIL_POINT = 0,   // isolated point
  FIL_FIRST = 1,   // first point of a polyline
  FIL_NEXT = 2,    // next point of a polyline
  FIL_LAST = 3,    // last point of a polyline
  FIL_ENTITY = 4,  // entity marker: index into the element's entity list, < 0 none
  FIL_LOOP = 5,    // loop marker of a face
  FIL_EDGE = 6,    // edge marker within that loop
};

struct FILAIRE {
  uint8_t code;
  uint16_t colour;
  int32_t index;  // point index, or the marker's number
};

// A planar convex facet of 3 or 4 vertices (0 while a reader counts them in).
struct FACETTE {
  uint8_t count;
  uint16_t colour;
  int32_t entity;        // entity the facet came from, -1 none
  uint32_t points[4];
  uint32_t normals[4];
};

// One cell of the collision tree of a solid.
struct COL {
  float min[3];
  float max[3];
  int32_t count;     // facets held by the cell itself
  int32_t capacity;
  int32_t* facets;   // indexes into the solid's facets
  int32_t children[4];  // -1 where there is none
};

struct SOLID_HASH;

struct SOLID {
  float world_origin[3];
  float world_rotation[9];   // row-major
  float local_offset[3];
  float local_rotation[9];
  float bounds_min[3];       // box of the solid in its own coordinates
  float bounds_max[3];
  int32_t wire_count, wire_capacity;
  FILAIRE* wires;
  int32_t facet_count, facet_capacity;
  FACETTE* facets;
  int32_t point_count, point_capacity;
  float (*points)[3];
  int32_t normal_count, normal_capacity;
  float (*normals)[3];
  int32_t cell_count, cell_capacity;
  COL* cells;                // cell 0 is the root
  int32_t traversal_count;
  int32_t* traversal;        // one entry per cell, working storage of a test
  uint32_t colour;           // colour ramp index; new facets and wires take it
  int32_t display_mode;      // -2 never drawn, -1 the view's choice, 0..3 forced
  // Lookup grids of solid_find_add_point and solid_find_add_normal, built on
  // demand; they cover the entries added so far and are dropped whenever the
  // stored points move (solid_translate, solid_free).
  SOLID_HASH* point_hash;
  SOLID_HASH* normal_hash;
};

// Placement identity, bounds (-100, -100, 0) .. (100, 100, 100), no arrays,
// the workpiece colour, display mode -1. Frees nothing.
void solid_init(SOLID* s);
// Forgets the recorded collision pair, frees every array and cell, then
// solid_init.
void solid_free(SOLID* s);
// Each array trimmed to its count.
void solid_shrink(SOLID* s);

// Appends records; pointers returned stay valid only until the next
// addition of the same kind (arrays grow by reallocation): hold indexes.
FILAIRE* solid_add_wire(SOLID* s, uint8_t code);
FACETTE* solid_add_facet(SOLID* s, uint8_t count, int32_t entity);
int solid_add_point(SOLID* s, const float p[3]);
int solid_add_point_d(SOLID* s, const double p[3]);
int solid_add_normal(SOLID* s, const float n[3]);
int solid_add_normal_d(SOLID* s, const double n[3]);
// The lowest index of a stored entry whose squared distance from p is below
// 1e-8; a new entry when there is none.
int solid_find_add_point(SOLID* s, const float p[3]);
int solid_find_add_normal(SOLID* s, const float n[3]);
// Grows the facet, point and normal arrays (in their fixed steps) so that the
// given numbers of further entries fit without a reallocation.
void solid_reserve(SOLID* s, int facets, int points, int normals);

// Each vertex normal shorter than 1e-4 takes the facet's last longer one, or
// normal 0 when it has none (the facet's plane normal when the table is
// empty). Returns the facet (it may have moved when a normal was added).
FACETTE* solid_facet_fix_normals(SOLID* s, FACETTE* f);

void solid_point_to_world(const SOLID* s, const float p[3], float out[3]);
void solid_point_to_local(const SOLID* s, const float p[3], float out[3]);
void solid_dir_to_world(const SOLID* s, const float n[3], float out[3]);
// World placement = the carrier's (R, O) composed with the local placement;
// null R is the identity, null O zero.
void solid_place(const float R[9], const float O[3], SOLID* s);
// Widens min1/max1 and min2/max2 by the world points projected on axes[0..2]
// and axes[3..5].
void solid_extent(const float axes[6], const SOLID* s, float* min1, float* min2, float* max1,
                  float* max2);
void solid_set_colour(SOLID* s, uint32_t colour);
void solid_translate(SOLID* s, const float v[3]);
