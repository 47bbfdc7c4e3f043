/*
 * Checks surface points, normals, closure, projection and grid sizes against shapes whose answers
 * are known, and a bicubic patch against its own points and differences. Projection onto a spline
 * surface uses a sample grid kept in one shared variable, ent_grid, which belongs to one surface
 * at a time. The grid is made ahead or on demand, replaced when another surface is asked for, and
 * dropped when its surface is freed.
 */
#include "geometry/ent_surf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "base/util2_geom.h"
#include "base/util2_vec.h"
#include "geometry/ent_bspline.h"
#include "tests/geometry/ent_make.h"

namespace {

using namespace ent_make;

// An arc about the origin in the xy plane, or in the xz plane when plane_xz is set, so that it can
// be turned about z as a meridian. Components not set here are relied on to be 0.
ENT_ARC_BODY* arc(double r, double a0, double a1, int plane_xz = 0) {
  auto* a = (ENT_ARC_BODY*)elem_ent_alloc(ENT_ARC, 1);
  a->A[0] = r;
  a->B[plane_xz ? 2 : 1] = r;
  a->start = a0, a->end = a1;
  return a;
}

// The axis is z through the origin. The curve is handed over: the tests free just the surface.
ENT_SURFREV_BODY* revolution(int kind, void* curve, double a0, double a1) {
  auto* r = (ENT_SURFREV_BODY*)elem_ent_alloc(ENT_SURFREV, 1);
  r->curve_kind = kind, r->curve = curve;
  r->axis[2] = 1;
  r->start = a0, r->end = a1;
  return r;
}

TEST(EntSurf, ClosureOfRevolutionTabulatedAndSplineSurfaces) {
  struct Case {
    const char* what;
    int kind;
    void* body;
    int closed_u, closed_v;
  };
  auto* line_x = (ENT_LINE_BODY*)elem_ent_alloc(ENT_LINE, 1);  // parallel to the axis
  line_x->start[0] = line_x->end[0] = 5, line_x->end[2] = 10;
  auto* cone = (ENT_LINE_BODY*)elem_ent_alloc(ENT_LINE, 1);  // meets the axis at one end
  cone->end[0] = 5, cone->end[2] = 10;
  auto* tab = (ENT_TABCYL_BODY*)elem_ent_alloc(ENT_TABCYL, 1);
  tab->curve_kind = ENT_ARC, tab->curve = arc(4, 0, 2 * M_PI);
  tab->direction[2] = 3, tab->vmax = 1;
  auto* pl = (ENT_PLANE_BODY*)elem_ent_alloc(ENT_PLANE, 1);
  pl->U[0] = pl->V[1] = pl->normal[2] = 1;
  // u runs along the curve and v around the axis or along the direction. The half sphere counts as
  // closed in v after half a turn: its arc begins and ends on the axis, at z = -6 and 6, while the
  // half cone touches it at one end only.
  Case cases[] = {
      {"full turn of a line", ENT_SURFREV, revolution(ENT_LINE, line_x, 0, 2 * M_PI), 0, 1},
      {"half cone", ENT_SURFREV, revolution(ENT_LINE, cone, 0, M_PI), 0, 0},
      {"half sphere", ENT_SURFREV, revolution(ENT_ARC, arc(6, -M_PI / 2, M_PI / 2, 1), 0, M_PI), 0, 1},
      {"cylinder of a full circle", ENT_TABCYL, tab, 1, 0},
      {"spline sphere", ENT_BSURF, sphere(10), 0, 1},
      {"spline torus", ENT_BSURF, torus(20, 5), 1, 1},
      {"plane", ENT_PLANE, pl, 0, 0},
  };
  for (const Case& c : cases) {
    int cv = -1, cu = -1;
    // The flag for v comes before the one for u. Both start at -1, so a flag left unwritten fails
    // the comparison.
    int r = ent_surf_degenerate(c.kind, c.body, &cv, &cu);
    EXPECT_EQ(cu, c.closed_u) << c.what;
    EXPECT_EQ(cv, c.closed_v) << c.what;
    EXPECT_EQ(r, (c.closed_u || c.closed_v) ? 1 : 0) << c.what;
    elem_ent_free(c.kind, c.body);
  }
}

TEST(EntSurf, RuledSurfaceDirectionAndNormal) {
  auto* r = (ENT_RULED_BODY*)elem_ent_alloc(ENT_RULED, 1);
  r->kind1 = r->kind2 = ENT_LINE;
  auto* c1 = (ENT_LINE_BODY*)elem_ent_alloc(ENT_LINE, 1);
  c1->end[0] = 1;
  auto* c2 = (ENT_LINE_BODY*)elem_ent_alloc(ENT_LINE, 1);
  c2->start[2] = c2->end[2] = 1, c2->end[0] = 1;
  r->curve1 = c1, r->curve2 = c2;
  double p[3], n[3];
  EXPECT_EQ(ent_surf_normal(ENT_RULED, r, 0.3, 0.6, p, n), 0);
  // u follows x and v follows z, so a normal of +y is dv x du, not du x dv.
  EXPECT_NEAR(n[1], 1, 1e-12);
  EXPECT_NEAR(p[0], 0.3, 1e-12);
  EXPECT_NEAR(p[2], 0.6, 1e-12);
  r->backwards = 1;  // the start of curve 1 joins the end of curve 2
  ent_surf_point(ENT_RULED, r, 0, 1, p);
  EXPECT_NEAR(p[0], 1, 1e-12);
  EXPECT_NEAR(p[2], 1, 1e-12);
  elem_ent_free(ENT_RULED, r);
}

TEST(EntSurf, SplineSurfacePointsDerivativesAndNormals) {
  ENT_BSURF_BODY* s = sphere(10);
  ENT_BSURF_BODY* b = bicubic(20, 100);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> uni(0.0, 1.0);
  for (int i = 0; i < 200; i++) {
    double u = uni(rng), v = uni(rng), p[3], n[3];
    ASSERT_EQ(ent_surf_normal(ENT_BSURF, s, u, v, p, n), 0) << u << " " << v;
    EXPECT_NEAR(util2_vlen_d(p), 10, 1e-9);
    // The normal of the sphere is along the radius (inward or outward alike).
    EXPECT_NEAR(std::fabs(util2_dot_d(p, n)), 10, 1e-6);
    // Derivatives of the patch against central differences.
    double q[3], du[3], dv[3], a[3], c[3];
    // Maps 0 to 1 onto 0.01 to 0.99, so that u and v moved by h stay inside the patch.
    u = 0.01 + 0.98 * u, v = 0.01 + 0.98 * v;
    ent_surf_deriv(ENT_BSURF, b, u, v, q, du, dv);
    double h = 1e-6;
    ent_surf_point(ENT_BSURF, b, u - h, v, a);
    ent_surf_point(ENT_BSURF, b, u + h, v, c);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(du[k], (c[k] - a[k]) / (2 * h), 1e-3 * (1 + std::fabs(du[k])));
    ent_surf_point(ENT_BSURF, b, u, v - h, a);
    ent_surf_point(ENT_BSURF, b, u, v + h, c);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(dv[k], (c[k] - a[k]) / (2 * h), 1e-3 * (1 + std::fabs(dv[k])));
  }
  // The surface's corner is its corner pole; iso curves carry the weights.
  double p[3];
  ent_surf_point(ENT_BSURF, b, 1, 1, p);
  const double* last = b->control + 4 * (20 * 20 - 1);
  for (int k = 0; k < 3; k++) EXPECT_NEAR(p[k], last[k], 1e-9);
  ENT_BSPLINE_BODY iso;
  // iso is a plain local whose poles lie in the work buffer of the surface, so they are not freed
  // here and b must outlive it.
  ent_bspline_iso_u(b, 0.4, &iso, 0, 0);
  EXPECT_EQ(iso.count, 20);
  EXPECT_EQ(iso.control, b->work_b);
  double c[3], d[3];
  ent_bspline_point(&iso, 0.7, c);
  ent_surf_point(ENT_BSURF, b, 0.4, 0.7, d);
  for (int k = 0; k < 3; k++) EXPECT_NEAR(c[k], d[k], 1e-9);
  elem_ent_free(ENT_BSURF, s);
  elem_ent_free(ENT_BSURF, b);
}

TEST(EntSurf, ProjectionRoundTripsOnABicubicPatch) {
  ENT_BSURF_BODY* b = bicubic(20, 40);
  // Projection must land within 0.005, or within tol if that is smaller; here tp = 0.005, a
  // hundredth of the grid tolerance.
  const double tol = 0.5, tp = std::min(0.005, tol);
  ASSERT_EQ(ent_surf_grid(ENT_BSURF, b, tol), 1);
  ASSERT_GE(ent_grid.nu, 2);
  ASSERT_GE(ent_grid.nv, 2);
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> uni(0.0, 1.0);
  int exact = 0;
  for (int i = 0; i < 300; i++) {
    double u0 = uni(rng), v0 = uni(rng), p[3], q[3], u, v;
    ent_surf_point(ENT_BSURF, b, u0, v0, p);
    ASSERT_EQ(ent_surf_project(ENT_BSURF, b, p, &u, &v, tol), 1);
    EXPECT_GE(u, 0);
    EXPECT_LE(u, 1);
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 1);
    ent_surf_point(ENT_BSURF, b, u, v, q);
    double d = util2_dist_d(p, q);
    EXPECT_LT(d, tp) << u0 << " " << v0;
    exact += d < tp;
  }
  EXPECT_EQ(exact, 300);
  // A point on a grid sample gives that sample's parameters as they are.
  int i = ent_grid.nu - 2, j = 1;
  // Samples are stored with u running fastest, 3 values each: sample (i, j) starts at 3 * (j * nu
  // + i).
  const double* g = ent_grid.points + 3 * (j * ent_grid.nu + i);
  double u, v;
  ent_surf_project(ENT_BSURF, b, g, &u, &v, tol);
  // Compared exactly, so the step is formed first as 1 / (nu - 1) and then multiplied; i / (nu -
  // 1) can round differently.
  EXPECT_EQ(u, i * (1.0 / (ent_grid.nu - 1)));
  EXPECT_EQ(v, j * (1.0 / (ent_grid.nv - 1)));
  // Points off the surface stay inside the ranges.
  double far[3] = {-100, 300, 50};
  ent_surf_project(ENT_BSURF, b, far, &u, &v, tol);
  EXPECT_TRUE(u >= 0 && u <= 1 && v >= 0 && v <= 1);
  ent_surf_grid_free();
  elem_ent_free(ENT_BSURF, b);
}

TEST(EntSurf, ProjectionBuildsTheGridOfTheSurfaceAsked) {
  ENT_BSURF_BODY* a = bicubic(8, 10);
  ENT_BSURF_BODY* b = sphere(10);
  ASSERT_EQ(ent_surf_grid(ENT_BSURF, a, 0.5), 1);
  double p[3], q[3], u, v;
  ent_surf_point(ENT_BSURF, b, 0.3, 0.8, p);
  // The grid held belongs to the patch: the sphere's own is made.
  ASSERT_EQ(ent_surf_project(ENT_BSURF, b, p, &u, &v, 0.5), 1);
  EXPECT_EQ(ent_grid.body, b);
  ent_surf_point(ENT_BSURF, b, u, v, q);
  EXPECT_LT(util2_dist_d(p, q), 0.005);
  // Freeing the surface forgets its grid.
  elem_ent_free(ENT_BSURF, b);
  EXPECT_EQ(ent_grid.points, nullptr);
  EXPECT_EQ(ent_grid.body, nullptr);
  // A grid of one column: a step of 0 in u, no division by zero.
  ASSERT_EQ(ent_surf_grid(ENT_BSURF, a, 0.5), 1);
  // Narrowing the grid by hand leaves the samples laid out for the old width, so only finite
  // results and u = 0 are checked, not the projected point.
  ent_grid.nu = 1;
  ent_surf_point(ENT_BSURF, a, 0.0, 0.37, p);
  ent_surf_project(ENT_BSURF, a, p, &u, &v, 0.5);
  EXPECT_TRUE(std::isfinite(u) && std::isfinite(v));
  EXPECT_EQ(u, 0);
  ent_surf_grid_free();
  // A plane is projected without a grid.
  auto* pl = (ENT_PLANE_BODY*)elem_ent_alloc(ENT_PLANE, 1);
  // With the origin at x = 1, the point (4, 5, 6) gives u = 4 - 1 = 3 and v = 5; its height 6
  // above the plane drops out.
  pl->origin[0] = 1, pl->U[0] = pl->V[1] = pl->normal[2] = 1;
  double r[3] = {4, 5, 6};
  EXPECT_EQ(ent_surf_project(ENT_PLANE, pl, r, &u, &v, 0.5), 1);
  EXPECT_EQ(u, 3);
  EXPECT_EQ(v, 5);
  elem_ent_free(ENT_PLANE, pl);
  elem_ent_free(ENT_BSURF, a);
}

TEST(EntSurf, GridSizes) {
  // Revolution: nv from the largest radius of the curve's samples.
  auto* l = (ENT_LINE_BODY*)elem_ent_alloc(ENT_LINE, 1);
  // The line runs from radius 2 to radius 8, so the turn is divided for radius 8, where a chord
  // strays furthest from its arc.
  l->start[0] = 2, l->end[0] = 8, l->end[2] = 5;
  ENT_SURFREV_BODY* r = revolution(ENT_LINE, l, 0, M_PI);
  int nu = 0, nv = 0;
  ent_surf_gridsize(ENT_SURFREV, r, &nu, &nv, 0.05);
  EXPECT_EQ(nu, 2);
  EXPECT_EQ(nv, util2_arc_segments_d(M_PI, 8, 0.05, 5));
  elem_ent_free(ENT_SURFREV, r);
  // A spline: finer for a finer tolerance, and a plane has no grid.
  ENT_BSURF_BODY* s = torus(30, 10);
  int a = 0, b = 0, c = 0, d = 0;
  ent_surf_gridsize(ENT_BSURF, s, &a, &b, 0.5);
  ent_surf_gridsize(ENT_BSURF, s, &c, &d, 0.01);
  EXPECT_GT(a, 4);
  EXPECT_GT(b, a);  // the big circle needs more samples
  EXPECT_GT(c, a);
  EXPECT_GT(d, b);
  elem_ent_free(ENT_BSURF, s);
  auto* pl = (ENT_PLANE_BODY*)elem_ent_alloc(ENT_PLANE, 1);
  // a and b still hold the counts of the torus, so the zeros show that they were written.
  ent_surf_gridsize(ENT_PLANE, pl, &a, &b, 0.5);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  elem_ent_free(ENT_PLANE, pl);
}

}  // namespace
