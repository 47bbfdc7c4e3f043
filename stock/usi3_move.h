// The envelope swept by a tool along its axis (a plunge or a retract) or
// across it (a lateral move or one step of an arc), as one indexed mesh of
// points and facets that the move step projects and rasterises.
#pragma once
#include <cstdint>

#include "stock/usi3_mesh.h"

enum : uint32_t { USI3_CUT = 1, USI3_NONCUT = 2, USI3_TRAIL = 4, USI3_DELETED = 8 };

struct USI3MOVE {
  int32_t kind;              // 0 empty, 1 plunge, -1 retract, 2 lateral or arc step
  double start_dir[3];       // angle 0 of the rings; survives from move to move
  double axis[3];
  int32_t point_count, point_capacity;
  USI3PNT* points;
  int32_t facet_count, facet_capacity;
  USI3FCT* facets;
};

extern USI3MOVE usi3mv;

void usi3mv_init();
void usi3mv_free();
// Empty mesh; takes the polygon list's start direction when that list holds
// an envelope.
void usi3mv_reset();
// Kind set, counts 0, arrays grown to nA x nB points and nA x 2 (nB - 1)
// facets. 1 (message 19.2, counts 0, previous arrays kept) on failure.
int usi3mv_alloc(int kind, int nA, int nB);
// Appends a facet (vertices -2, -2, -2, -1); null when the array cannot grow.
USI3FCT* usi3mv_fct_add(uint32_t kind);

// Straight move along the axis from the reference point prev to target:
// nprof table points of five doubles (radius, height, nr, nh, cutting flag).
void usi3mv_build_axial(int nprof, const double* profile, const float target[3],
                        const float axis[3], const float prev[3]);
// Move across the axis from `from` to `to`; arc: centre[3], axis[3], radius,
// angle of this step (signed or not), null for a straight move; next: the
// direction of the following move or null.
void usi3mv_build_planar(int nprof, const double* profile, const float to[3], const float axis[3],
                         const float from[3], const float* arc, const float* next);
// Snap, facet planes (degenerate facets deleted, bent quadrilaterals split)
// and bounding spheres.
void usi3mv_clean();

// Turn at the end of a lateral step towards the next move: 0 none, 1 right,
// -1 left, 2 half circle in front; its angle and step count.
int usi3mv_end_turn(const double u[3], const double t[3], const float* next, double rmax,
                    double* angle, int* nt);

void usi3mv_dir_d(const double u[3], const double v[3], double angle, double out[3]);
void usi3mv_point_d(const double c[3], const double u[3], const double v[3], double a, double b,
                    double out[3]);
void usi3mv_mix_df(const double ab[2], const double u[3], const double v[3], float out[3]);
int usi3mv_mix_unit_d(const double ab[2], const double u[3], const double v[3], double out[3]);

// Most steps of one arc step of a lateral sweep.
constexpr int USI3_ARC_STEPS_CAP = 2000;
