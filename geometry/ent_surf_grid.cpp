// The sample grid of one surface, the projection of points through it, and
// the closure test of a surface.
#include <algorithm>
#include <cstdint>

#include "base/util2_geom.h"
#include "base/util2_vec.h"
#include "base/util_mem.h"
#include "geometry/ent_surf.h"

// One grid is shared by the whole program, so building it for a surface discards the samples of
// the one before. Null points mean that no samples are held.
ENT_GRID ent_grid = {0, 0, 0, 0, 0, 0, nullptr, 0, nullptr};

// Sizes and ranges keep their old values; points and body are what tell whether the grid can be
// used.
void ent_surf_grid_free() {
  util_free(ent_grid.points);
  ent_grid.points = nullptr;
  ent_grid.body = nullptr;
  ent_grid.kind = 0;
}

// The old grid goes first, so after a failure no earlier samples remain. The body is only borrowed
// and must outlive the grid's use.
int ent_surf_grid(int kind, const void* body, double tol) {
  ent_surf_grid_free();
  int nu = 0, nv = 0;
  double ur[2] = {0, 0}, vr[2] = {0, 0};
  ent_surf_gridsize(kind, body, &nu, &nv, tol);
  ent_surf_range(kind, body, ur, vr);
  ent_grid.nu = nu, ent_grid.nv = nv;
  ent_grid.umin = ur[0], ent_grid.umax = ur[1], ent_grid.vmin = vr[0], ent_grid.vmax = vr[1];
  ent_grid.kind = kind;
  ent_grid.body = body;
  if (kind == ENT_PLANE) {
    ent_grid.nu = ent_grid.nv = 0;
    return 1;
  }
  if (nu < 1 || nv < 1) {
    ent_grid.body = nullptr;  // nothing to scan: belongs to no surface
    return 0;
  }
  size_t n = (size_t)nu * (size_t)nv;
  // Guards the byte count, n times three doubles, against wrapping round to a small allocation
  // that the loops would overrun.
  if (n > SIZE_MAX / (3 * sizeof(double))) return 0;
  ent_grid.points = (double*)util_malloc(n * 3 * sizeof(double));
  if (!ent_grid.points) {
    ent_grid.body = nullptr;
    return 0;
  }
  // A direction with a single sample gets step 0 instead of a division by zero.
  double du = nu > 1 ? (ur[1] - ur[0]) / (nu - 1) : 0, dv = nv > 1 ? (vr[1] - vr[0]) / (nv - 1) : 0;
  for (int j = 0; j < nv; j++)
    for (int i = 0; i < nu; i++) {
      double* q = ent_grid.points + 3 * ((size_t)j * nu + i);
      // Zeroed because ent_surf_point may leave its output unwritten.
      q[0] = q[1] = q[2] = 0;
      ent_surf_point(kind, body, ur[0] + i * du, vr[0] + j * dv, q);
    }
  return 1;
}

namespace {

double dist2(const double a[3], const double b[3]) {
  double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
  return x * x + y * y + z * z;
}

}  // namespace

// Takes the nearest grid sample and refines it with steps along the surface. The grid is matched
// by kind and address, not by content or tolerance, so after a body is changed or freed the caller
// must drop the grid with ent_surf_grid_free.
int ent_surf_project(int kind, const void* body, const double p[3], double* u, double* v, double tol) {
  if (kind == ENT_PLANE) {
    auto* pl = (const ENT_PLANE_BODY*)body;
    double d[3];
    util2_vsub_d(pl->origin, p, d);
    *u = util2_dot_d(pl->U, d);
    *v = util2_dot_d(pl->V, d);
    return 1;
  }
  // Another surface's samples (or none) would give another surface's
  // parameters: the grid is made for this one.
  if (!ent_grid.points || ent_grid.kind != kind || ent_grid.body != body) {
    if (!ent_surf_grid(kind, body, tol)) {
      double ur[2] = {0, 0}, vr[2] = {0, 0};
      ent_surf_range(kind, body, ur, vr);
      *u = ur[0], *v = vr[0];
      return 0;
    }
  }
  const ENT_GRID& g = ent_grid;
  // Distances are compared squared. A tolerance of 0.01 is cut to 0.005, so t2 is 2.5e-5.
  double t = std::min(0.005, tol), t2 = t * t;
  double du = g.nu > 1 ? (g.umax - g.umin) / (g.nu - 1) : 0;
  double dv = g.nv > 1 ? (g.vmax - g.vmin) / (g.nv - 1) : 0;
  double best = -1, bu = g.umin, bv = g.vmin;
  for (int j = 0; j < g.nv; j++)
    for (int i = 0; i < g.nu; i++) {
      double d = dist2(g.points + 3 * ((size_t)j * g.nu + i), p);
      double gu = g.umin + i * du, gv = g.vmin + j * dv;
      if (d < t2) {
        *u = gu, *v = gv;
        return 1;
      }
      if (best < 0 || d < best) best = d, bu = gu, bv = gv;
    }
  double cu = bu, cv = bv, S[3] = {0, 0, 0}, D[3];
  ent_surf_point(kind, body, cu, cv, S);
  util2_vsub_d(S, p, D);
  // Each round measures chords across the current point, expresses the remaining offset D in them
  // and moves by that share. The result is returned with 1 even if ten rounds do not come within
  // t.
  for (int it = 0; it < 10; it++) {
    double ua = std::max(cu - du, g.umin), ub = std::min(cu + du, g.umax);
    double va = std::max(cv - dv, g.vmin), vb = std::min(cv + dv, g.vmax);
    double Sa[3] = {0, 0, 0}, Sb[3] = {0, 0, 0}, A[3], B[3];
    ent_surf_point(kind, body, ua, cv, Sa);
    ent_surf_point(kind, body, ub, cv, Sb);
    // A runs from ub to ua, hence the factor ua - ub below. If the surface point moves as u along
    // a line, with cu = 2, du = 1 and the target at 2.5, A is -2, a is -0.25, and cu moves by (1 -
    // 3) * -0.25 = 0.5.
    util2_vsub_d(Sb, Sa, A);
    ent_surf_point(kind, body, cu, va, Sa);
    ent_surf_point(kind, body, cu, vb, Sb);
    util2_vsub_d(Sb, Sa, B);
    double a = util2_coef_d(A, B, D), b = util2_coef_d(B, A, D);
    // The clamp keeps the parameters inside the ranges and needs umin <= umax.
    cu = std::clamp(cu + (ua - ub) * a, g.umin, g.umax);
    cv = std::clamp(cv + (va - vb) * b, g.vmin, g.vmax);
    ent_surf_point(kind, body, cu, cv, S);
    util2_vsub_d(S, p, D);
    if (util2_dot_d(D, D) < t2) break;
    // Shorter chords follow the curvature more closely as the point nears its target.
    du /= 4, dv /= 4;
  }
  *u = cu, *v = cv;
  return 1;
}

int ent_surf_degenerate(int kind, const void* body, int* closed_v, int* closed_u) {
  *closed_v = *closed_u = 0;
  // A plane's range is all zeros, so its four corners would coincide and look closed.
  if (kind == ENT_PLANE) return 0;
  double ur[2] = {0, 0}, vr[2] = {0, 0};
  ent_surf_range(kind, body, ur, vr);
  // Only the four corners are compared, and both pairs must meet. A cone swept by 90 degrees has
  // P00 = P01 at its tip but P10 and P11 apart at the base, so closed_v stays 0.
  double P00[3] = {0, 0, 0}, P10[3] = {0, 0, 0}, P11[3] = {0, 0, 0}, P01[3] = {0, 0, 0};
  ent_surf_point(kind, body, ur[0], vr[0], P00);
  ent_surf_point(kind, body, ur[1], vr[0], P10);
  ent_surf_point(kind, body, ur[1], vr[1], P11);
  ent_surf_point(kind, body, ur[0], vr[1], P01);
  *closed_u = util2_dist_d(P00, P10) < 1e-4 && util2_dist_d(P11, P01) < 1e-4;
  *closed_v = util2_dist_d(P10, P11) < 1e-4 && util2_dist_d(P01, P00) < 1e-4;
  return *closed_u || *closed_v;
}
