// Surfaces of entity bodies (rational B-spline surfaces, tabulated
// cylinders, surfaces of revolution, ruled surfaces, planes; faces through
// their surface): ranges, points, partial derivatives, unit normals, the
// size of a sample grid for a chordal tolerance, the one sample grid of the
// module, the projection of a point and the closure test. Other kinds leave
// the outputs untouched.
//
// A B-spline surface is evaluated through its two work rows: one body is
// never evaluated from two places at once.
#pragma once
#include <cstdint>

#include "geometry/ent_body.h"
#include "geometry/ent_curve.h"
#include "geometry/ent_tess.h"  // the meshing of faces, once declared here

// The sample grid of one surface: point of column i and row j at j nu + i.
// kind and body name the surface the points belong to.
struct ENT_GRID {
  int32_t nu, nv;
  double umin, umax, vmin, vmax;
  double* points;
  int32_t kind;
  const void* body;
};
extern ENT_GRID ent_grid;

void ent_surf_range(int kind, const void* body, double u[2], double v[2]);
void ent_surf_point(int kind, const void* body, double u, double v, double out[3]);
// Point and the two tangent vectors whose cross product is the normal
// (kinds 32, 64, 128, 256).
void ent_surf_deriv(int kind, const void* body, double u, double v, double point[3], double du[3],
                    double dv[3]);
// Point and unit normal at (u, v); 1 when the normal is shorter than 1e-4
// (left unnormalised).
int ent_surf_normal(int kind, const void* body, double u, double v, double point[3], double normal[3]);
void ent_surf_gridsize(int kind, const void* body, int* nu, int* nv, double tol);
void ent_surf_point_f(int kind, const void* body, float u, float v, float out[3]);
int ent_surf_normal_f(int kind, const void* body, float u, float v, float point[3], float normal[3]);

// Iso-parameter curves of a B-spline surface, written into out (its
// control points are the surface's work rows). partial: only the control
// points that an evaluation at the other parameter needs.
void ent_bspline_iso_u(const ENT_BSURF_BODY* s, double u, ENT_BSPLINE_BODY* out, int partial, double v);
void ent_bspline_iso_v(const ENT_BSURF_BODY* s, double v, ENT_BSPLINE_BODY* out, int partial, double u);
// 1 when the surface's counts, degrees and arrays (work rows included)
// allow an evaluation.
int ent_bsurf_usable(const ENT_BSURF_BODY* s);
// Allocates the two work rows (max(nu, nv) records each); 0 done, 1 failed.
int ent_bsurf_work(ENT_BSURF_BODY* s);

// Fills ent_grid with the surface's samples for the tolerance (a plane:
// sizes 0, no points). 0 when the points cannot be allocated (null), else 1.
int ent_surf_grid(int kind, const void* body, double tol);
void ent_surf_grid_free();
// Parameters of the surface point nearest to p, inside the ranges. The grid
// is built first when ent_grid holds another surface's samples. 1 done; 0
// when no grid could be made (u, v: the lower corner).
int ent_surf_project(int kind, const void* body, const double p[3], double* u, double* v, double tol);
// Closure: closed_u when the lines v = vmin and v = vmax each end where they
// start, closed_v likewise for u = umin and u = umax. 1 when either is set.
int ent_surf_degenerate(int kind, const void* body, int* closed_v, int* closed_u);
