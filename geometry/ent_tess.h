// Faces turned into facets of a solid. A face bounded by its parameter
// rectangle is meshed as a whole grid (ent_surf_wires); a trimmed face goes
// through ent_surf_facets: its loops are sampled into the parameter plane
// (ENT.uv, with one ENT.cont entry per loop) and drawn as wires, a grid of
// cells is laid over them, each cell is cut along the loop segments and
// every piece is kept or dropped by an even-odd test of its centre.
//
// While a face is cut, its facets hold ENT.uv indexes in their point slots;
// pieces are appended to the solid during the walk, so facets are held by
// index, never by pointer. ENT.uv and ENT.cont are process-wide: one face
// at a time. A buffer that cannot grow ends the program (exit code 1).
#pragma once
#include <cstdint>

#include "geometry/ent_body.h"
#include "geometry/solid.h"

struct ENT_UV_BUF {
  int32_t cap;
  int32_t count;
  double (*uv)[2];
};
struct ENT_LOOP_RANGE {
  int32_t first;
  int32_t end;  // exclusive
};
struct ENT_CONT_BUF {
  int32_t cap;
  int32_t count;
  ENT_LOOP_RANGE* loops;
};
struct ENT_BUFFERS {
  ENT_UV_BUF uv;
  ENT_CONT_BUF cont;
};
extern ENT_BUFFERS ENT;

// Counters and pointers to zero, nothing freed.
void ent_uv_reset();
void ent_uv_free();
// Empties both buffers; ENT.cont made to hold n loops.
void ent_cont_size(int n);
int ent_uv_add(const double p[2]);

void ent_surf_wires(int entity, int kind, const void* body, SOLID* s, double tol);
void ent_surf_facets(int entity, const ENT_FACE_BODY* face, SOLID* s, float tol);
void ent_trim_loops_uv(int entity, const ENT_FACE_BODY* face, SOLID* s, double tol);

void ent_loop_orient(ENT_LOOP_BODY* loop);
// 1 when an undecided edge of a loop on a closed surface was looked at
// (shifted onto the other copy of the seam where it lies on one).
int ent_loop_seam_shift(const ENT_FACE_BODY* face, ENT_LOOP_BODY* loop);
void ent_edge_point(const ENT_EDGE_BODY* edge, double t, double out[3]);
void ent_edge_ends(const ENT_EDGE_BODY* edge, double start[3], double end[3]);
// Samples one edge into ENT.uv (and, with a solid, as a wire); the index of
// its last ENT.uv point.
int ent_edge_sample(int entity, const ENT_FACE_BODY* face, int loop, int edge_number, SOLID* s, double tol,
                    const ENT_EDGE_BODY* edge);
int ent_uvcurve_npts(int surface_kind, const void* surface, int curve_kind, const void* curve, double tol);
int ent_uvcurve_npts_f(int surface_kind, const void* surface, int curve_kind, const void* curve, float tol);
int ent_uvcurve_chord_count(int surface_kind, const void* surface, int curve_kind, const void* curve,
                            double chord);

void ent_facet_uv_box(const SOLID* s, const FACETTE* f, double min[2], double max[2]);
// Cuts facet f along the segment from b to a; 1 when it gave two pieces or
// more (appended facets included).
int ent_facet_split(SOLID* s, int entity, int f, const double b[2], const double a[2]);
// Crossing of the facet edge p -> q with the segment b -> a: 0 none, 1 inside
// both, 2 at b, 3 at a.
int ent_seg_cross(const double p[2], const double q[2], const double b[2], const double a[2], double out[2]);
// 1 keeps the facet (a 4-vertex facet with two coincident vertices becomes a
// triangle), 0 rejects it.
int ent_facet_check(FACETTE* f);
// 1 when the facet's centre lies inside the loops (or on one), else 0.
int ent_facet_pos(const SOLID* s, const FACETTE* f);
// Cuts the facets from first on (and the pieces they give) along every loop
// segment that meets their box.
void ent_facet_cut_all(SOLID* s, int entity, int first);
// Slices of the loop segments by u and by v that spare the cutting and the
// position tests the segments far from a facet (same results); built once
// the loops are in ENT.uv, cleared before ENT changes.
void ent_seg_slices_build();
void ent_seg_slices_clear();
