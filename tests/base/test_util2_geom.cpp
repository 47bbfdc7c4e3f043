/*
 * Checks the geometry helpers against hand-computed answers, random inputs and degenerate cases,
 * in float and double forms. Many helpers return 0 on success and a nonzero code on refusal, but
 * the circle through three points returns 1 on success, and section and segment helpers return
 * counts. Output arrays are often preloaded with a marker value, so a test can see that a refused
 * call left them untouched. Random tests use fixed seeds to stay repeatable, and scale their
 * tolerances with the size of the numbers involved.
 */
#include "base/util2_geom.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/util2_vec.h"

namespace {

const double kPi = 3.141592653589793;

void expect_vec(const float* v, double x, double y, double z, double tol = 1e-5) {
  EXPECT_NEAR(v[0], x, tol);
  EXPECT_NEAR(v[1], y, tol);
  EXPECT_NEAR(v[2], z, tol);
}

}  // namespace

// The line is given by two points. With the centre 1 off the axis and radius 2, half the chord is
// sqrt(4 - 1), so the hits are at 5 ± 1.732, the one further along the direction first.
TEST(Util2Geom, LineSphere) {
  float line[6] = {0, 0, 0, 1, 0, 0}, out[6];
  float c1[3] = {5, 1, 0};
  ASSERT_EQ(util2_line_sphere(line, c1, 2, 0.1f, out), 0);
  expect_vec(out, 5 + std::sqrt(3.0), 0, 0);
  expect_vec(out + 3, 5 - std::sqrt(3.0), 0, 0);
  // The distance 2.05 exceeds the radius by less than the tolerance 0.1, so this counts as
  // touching and both outputs hold the foot point. At distance 3 the call returns 2 instead.
  float c2[3] = {5, 2.05f, 0};
  ASSERT_EQ(util2_line_sphere(line, c2, 2, 0.1f, out), 0);
  expect_vec(out, 5, 0, 0);
  expect_vec(out + 3, 5, 0, 0);
  float c3[3] = {5, 3, 0}, keep[6] = {9, 9, 9, 9, 9, 9};
  EXPECT_EQ(util2_line_sphere(line, c3, 2, 0.1f, keep), 2);
  EXPECT_EQ(keep[0], 9.0f);
  // The two points are 0.00005 apart, too close to give a direction, which has its own code 1.
  float same[6] = {1, 1, 1, 1, 1, 1.00005f};
  EXPECT_EQ(util2_line_sphere(same, c1, 2, 0.1f, keep), 1);
  EXPECT_EQ(keep[5], 9.0f);
}

TEST(Util2Geom, LinePlaneAndPlanePlane) {
  // Here the six values are a point and a direction, not two points as for the sphere; a plane is
  // a point and a normal.
  float line[6] = {1, 2, 10, 0, 0, -2}, plane[6] = {0, 0, 3, 0, 0, 1}, out[3] = {7, 7, 7};
  ASSERT_EQ(util2_line_plane(line, plane, out), 0);
  expect_vec(out, 1, 2, 3);
  float par[6] = {1, 2, 10, 1, 0, 0.00009f};
  EXPECT_EQ(util2_line_plane(par, plane, out), 1);
  // Tolerance 0 demands exact equality: out must still hold the previous result after the refused
  // call.
  expect_vec(out, 1, 2, 3, 0);
  double p[3] = {1, 2, 10}, d[3] = {0, 0, -2}, q[3] = {0, 0, 3}, n[3] = {0, 0, 1}, o[3];
  ASSERT_EQ(util2_line_plane_d(p, d, q, n, o), 0);
  EXPECT_NEAR(o[2], 3, 1e-12);
  double dpar[3] = {1, 0, 1e-12};
  EXPECT_EQ(util2_line_plane_d(p, dpar, q, n, o), 1);

  // The planes z = 5 and x = 2 meet in a line along Y. Its direction may point either way, hence
  // the absolute value.
  float pl1[6] = {0, 0, 5, 0, 0, 1}, pl2[6] = {2, 0, 0, 1, 0, 0}, res[6];
  ASSERT_EQ(util2_plane_plane(pl1, pl2, res), 0);
  EXPECT_NEAR(res[0], 2, 1e-5);
  EXPECT_NEAR(res[2], 5, 1e-5);
  EXPECT_NEAR(std::fabs(res[4]), 1, 1e-6);
  float pl3[6] = {0, 0, 9, 0, 0, 2};
  EXPECT_EQ(util2_plane_plane(pl1, pl3, res), 1);
}

TEST(Util2Geom, LinesMeet) {
  // Lines are two points again. The outputs are the closest points, first on l1 and then on l2:
  // (3,0,0) and (3,0,2), 2 apart. Code 2 means parallel, code 1 a line of zero length.
  float l1[6] = {0, 0, 0, 1, 0, 0}, l2[6] = {3, -1, 2, 3, 1, 2}, out[6];
  ASSERT_EQ(util2_lines_meet(l1, l2, out), 0);
  expect_vec(out, 3, 0, 0);
  expect_vec(out + 3, 3, 0, 2);
  float par[6] = {0, 1, 0, 5, 1, 0}, keep[6] = {4, 4, 4, 4, 4, 4};
  EXPECT_EQ(util2_lines_meet(l1, par, keep), 2);
  float zero[6] = {1, 1, 1, 1, 1, 1};
  EXPECT_EQ(util2_lines_meet(l1, zero, keep), 1);
  EXPECT_EQ(keep[0], 4.0f);

  std::mt19937 rng(99);
  std::uniform_real_distribution<double> u(-10, 10);
  for (int n = 0; n < 300; n++) {
    double a[6], b[6], r[6];
    for (int k = 0; k < 6; k++) {
      a[k] = u(rng);
      b[k] = u(rng);
    }
    ASSERT_EQ(util2_lines_meet_d(a, b, r), 0);
    double d1[3], d2[3], w[3];
    util2_vsub_d(a, a + 3, d1);
    util2_vsub_d(b, b + 3, d2);
    util2_vsub_d(r, r + 3, w);
    // Rounding error in a dot product grows with both lengths, so the allowed error is scaled by
    // their product.
    double s1 = util2_vlen_d(d1) * util2_vlen_d(w), s2 = util2_vlen_d(d2) * util2_vlen_d(w);
    EXPECT_NEAR(util2_dot_d(w, d1), 0, 1e-9 * (1 + s1));  // perpendicular to both
    EXPECT_NEAR(util2_dot_d(w, d2), 0, 1e-9 * (1 + s2));
    // Each end lies on its line.
    double e1[3], e2[3], c1[3], c2[3];
    // A point is on the line when its offset from a line point is parallel to the direction, which
    // makes their cross product zero.
    util2_vsub_d(a, r, e1);
    util2_vsub_d(b, r + 3, e2);
    util2_cross_d(e1, d1, c1);
    util2_cross_d(e2, d2, c2);
    EXPECT_NEAR(util2_vlen_d(c1), 0, 1e-8 * (1 + util2_vlen_d(e1) * util2_vlen_d(d1)));
    EXPECT_NEAR(util2_vlen_d(c2), 0, 1e-8 * (1 + util2_vlen_d(e2) * util2_vlen_d(d2)));
    // The float form agrees with the double one.
    float af[6], bf[6], rf[6];
    for (int k = 0; k < 6; k++) {
      af[k] = (float)a[k];
      bf[k] = (float)b[k];
    }
    // The double inputs are rebuilt from the rounded floats, so both forms solve the same problem
    // and just their arithmetic can differ.
    double ad[6], bd[6], rd[6];
    for (int k = 0; k < 6; k++) {
      ad[k] = af[k];
      bd[k] = bf[k];
    }
    // Near the parallel limit one form may refuse what the other accepts; such a pair is not
    // compared.
    if (util2_lines_meet_d(ad, bd, rd) == 0 && util2_lines_meet(af, bf, rf) == 0) {
      for (int k = 0; k < 6; k++) EXPECT_NEAR(rf[k], rd[k], 1e-5 * (1 + std::fabs(rd[k])));
    }
  }
}

TEST(Util2Geom, CircleThroughThreePoints) {
  float p1[3] = {1, 0, 0}, p2[3] = {0, 1, 0}, p3[3] = {-1, 0, 0}, c[3], n[3], r = 0;
  // Success is 1 here and failure 0, the reverse of the neighbouring helpers. The
  // counter-clockwise order of the points gives the normal +Z.
  ASSERT_EQ(util2_circle3p(p1, p2, p3, c, &r, n), 1);
  expect_vec(c, 0, 0, 0);
  EXPECT_NEAR(r, 1, 1e-6);
  expect_vec(n, 0, 0, 1);
  // All three points satisfy x + y = 1, so they are collinear and no circle exists.
  float q3[3] = {2, -1, 0}, keep[3] = {5, 5, 5};
  float kr = 5;
  EXPECT_EQ(util2_circle3p(p1, p2, q3, keep, &kr, keep), 0);
  EXPECT_EQ(keep[0], 5.0f);
  EXPECT_EQ(kr, 5.0f);

  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-50, 50), ang(0, 6.2831853f), rad(0.5f, 40);
  for (int k = 0; k < 300; k++) {
    // Three points well apart on a random circle in a random plane.
    float centre[3] = {u(rng), u(rng), u(rng)}, radius = rad(rng);
    float ax[3] = {u(rng), u(rng), u(rng) + 0.1f}, e1[3], e2[3];
    // An axis that is too short has no reliable direction, so the sample is skipped.
    if (util2_normalize(ax, 1e-3f)) continue;
    ASSERT_EQ(util2_perp(ax, e1), 0);
    util2_cross(ax, e1, e2);
    float pts[3][3];
    float a0 = ang(rng);
    for (int i = 0; i < 3; i++) {
      // Steps of 2 radians leave gaps of 2, 2 and about 2.28 around the circle, so the points are
      // not nearly collinear.
      double t = a0 + i * 2.0;
      for (int j = 0; j < 3; j++)
        pts[i][j] = (float)(centre[j] + radius * (std::cos(t) * e1[j] + std::sin(t) * e2[j]));
    }
    float cc[3], nn[3], rr;
    ASSERT_EQ(util2_circle3p(pts[0], pts[1], pts[2], cc, &rr, nn), 1);
    // Centre coordinates reach 50, and float rounding depends on them as well as on the radius.
    double tol = 2e-5 * (radius + 50);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(util2_dist(cc, pts[i]), rr, tol);
    EXPECT_NEAR(rr, radius, tol);
    EXPECT_NEAR(std::fabs(util2_dot(nn, ax)), 1.0, 1e-4);
  }
}

TEST(Util2Geom, CirclesInAPlane) {
  float c1[3] = {0, 0, 0}, c2[3] = {8, 0, 0}, out[6];
  // The centres are 8 apart, so the common chord is at x = 4 and its half length is sqrt(25 - 16)
  // = 3. The point to the left of the direction from c1 to c2 comes first.
  ASSERT_EQ(util2_circles2d(c1, 5, c2, 5, out), 0);
  expect_vec(out, 4, 3, 0);
  expect_vec(out + 3, 4, -3, 0);
  float keep[6] = {1, 1, 1, 1, 1, 1};
  // Coinciding centres give code 1, circles too far apart (20 > 5 + 5) code 2.
  EXPECT_EQ(util2_circles2d(c1, 5, c1, 5, keep), 1);
  float far[3] = {20, 0, 0};
  EXPECT_EQ(util2_circles2d(c1, 5, far, 5, keep), 2);
  EXPECT_EQ(keep[0], 1.0f);
  float h1[3] = {1, 1, 2}, h2[3] = {1, 9, 2};  // centres along Y, at height 2
  ASSERT_EQ(util2_circles2d(h1, 5, h2, 5, out), 0);
  expect_vec(out, -2, 5, 2);  // to the left of the direction +Y
}

TEST(Util2Geom, ArcSegments) {
  // One chord within the tolerance spans 2 * acos(1 - 0.01 / 10) = 0.0894 radians, and pi / 0.0894
  // = 35.1 is cut down to 35.
  EXPECT_EQ(util2_arc_segments((float)kPi, 10, 0.01f, 4), 35);
  EXPECT_EQ(util2_arc_segments_d(kPi, 10, 0.01, 4), 35);
  // With a radius this tiny and below the tolerance the answer is 2, even though the minimum asked
  // for is 8.
  EXPECT_EQ(util2_arc_segments(0.00005f, 0.00005f, 0.01f, 8), 2);
  EXPECT_EQ(util2_arc_segments_d(1, 0.00005, 0.01, 8), 2);
  // A small radius above the tolerance is an arc like any other.
  EXPECT_EQ(util2_arc_segments((float)kPi, 0.00005f, 0.00001f, 8), 8);
  // The ratio tol / radius is 0.2, giving 2.44 and so 2; the next case has ratio 0.02, giving 7.84
  // and so 7. The fraction is dropped, not rounded.
  EXPECT_EQ(util2_arc_segments_d(kPi, 0.00005, 0.00001, 1), 2);
  EXPECT_EQ(util2_arc_segments_d(kPi, 0.00005, 0.000001, 1), 7);
  EXPECT_EQ(util2_arc_segments(1, 0.005f, 0.01f, 3), 3);  // radius <= tol: min
  // A negative minimum is raised to 0.
  EXPECT_EQ(util2_arc_segments(1, 0.005f, 0.01f, -1), 0);
  EXPECT_EQ(util2_arc_segments((float)-kPi, 10, 0.01f, 4), 35);
  EXPECT_EQ(util2_arc_segments((float)kPi, 10, 0.01f, 50), 50);
  EXPECT_EQ(util2_arc_segments_max((float)kPi, 10, 0.01f, 4, 20), 20);
  EXPECT_EQ(util2_arc_segments_max_d(kPi, 10, 0.01, 4, 100), 35);
  // Huge radius with a tiny tolerance, and a negative tolerance: the cap.
  struct Case {
    double angle, radius, tol;
  } caps[] = {{kPi, 1e7, 1e-7}, {kPi, 10, -0.5}, {kPi, 1e30, 1e-30}, {1e30, 10, 0.01},
              {std::numeric_limits<double>::infinity(), 10, 0.01},
              {std::numeric_limits<double>::quiet_NaN(), 10, 0.01}};
  // These inputs give a huge, undefined or NaN quotient, which must not reach an integer
  // conversion. The plain forms answer with the cap, the others with the caller's maximum of 500.
  for (const Case& c : caps) {
    EXPECT_EQ(util2_arc_segments((float)c.angle, (float)c.radius, (float)c.tol, 4),
              UTIL2_ARC_SEGMENTS_CAP);
    EXPECT_EQ(util2_arc_segments_d(c.angle, c.radius, c.tol, 4), UTIL2_ARC_SEGMENTS_CAP);
    EXPECT_EQ(util2_arc_segments_max_d(c.angle, c.radius, c.tol, 4, 500), 500);
    EXPECT_EQ(util2_arc_segments_max((float)c.angle, (float)c.radius, (float)c.tol, 4, 500), 500);
  }
}

TEST(Util2Geom, MatrixInverse) {
  // The determinant is 0.01 cubed, 1e-6, which is treated as singular although the matrix is a
  // plain scaling.
  float m[9] = {0.01f, 0, 0, 0, 0.01f, 0, 0, 0, 0.01f}, keep[9] = {3, 3, 3, 3, 3, 3, 3, 3, 3};
  EXPECT_EQ(util2_minv(m, keep), 1);
  EXPECT_EQ(keep[4], 3.0f);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-2, 2);
  int done = 0;
  for (int n = 0; n < 300; n++) {
    float a[9], inv[9], p[9];
    for (float& x : a) x = u(rng);
    if (util2_minv(a, inv) != 0) continue;
    done++;
    util2_mmul(a, inv, p);
    double norm_inv = 0;
    for (float x : inv) norm_inv = std::fmax(norm_inv, std::fabs(x));
    // Indexes 0, 4 and 8 are the diagonal. A nearly singular matrix has large inverse entries that
    // magnify rounding, so the tolerance grows with them.
    for (int k = 0; k < 9; k++) EXPECT_NEAR(p[k], k % 4 == 0 ? 1.0 : 0.0, 1e-5 * (1 + norm_inv));
    float self[9];
    util2_mcopy(a, self);
    // Exact equality with the separate result shows that no input is overwritten before its last
    // use.
    ASSERT_EQ(util2_minv(self, self), 0);  // in place
    for (int k = 0; k < 9; k++) EXPECT_EQ(self[k], inv[k]);
  }
  // Refused matrices are skipped above; this keeps the loop from passing with hardly a matrix
  // tested.
  EXPECT_GT(done, 250);
}

TEST(Util2Geom, PerpAtan2Acos) {
  float v[3] = {0, 0, 2}, out[3];
  ASSERT_EQ(util2_perp(v, out), 0);
  EXPECT_NEAR(util2_dot(v, out), 0, 1e-7);
  EXPECT_NEAR(util2_vlen(out), 1, 1e-6);
  float x[3] = {3, 0, 0};  // parallel to X: the second try
  ASSERT_EQ(util2_perp(x, out), 0);
  expect_vec(out, 0, 0, 1);
  float tiny[3] = {0.00001f, 0, 0};
  EXPECT_EQ(util2_perp(tiny, out), 1);
  util2_perp(x, x);
  expect_vec(x, 0, 0, 1);
  double vd[3] = {1, 1, 1}, od[3];
  ASSERT_EQ(util2_perp_d(vd, od), 0);
  EXPECT_NEAR(util2_dot_d(vd, od), 0, 1e-15);

  // When both arguments are this small the angle is defined as 0, where plain atan2 would give 3 *
  // pi / 4. The double form has a lower limit: 5e-9 still counts as zero, 5e-8 does not.
  EXPECT_EQ(util2_atan2(0.00005f, -0.00005f), 0.0);
  EXPECT_NEAR(util2_atan2(1, -1), 3 * kPi / 4, 1e-12);
  EXPECT_EQ(util2_atan2_d(5e-9, -5e-9), 0.0);
  EXPECT_NEAR(util2_atan2_d(5e-8, 0), kPi / 2, 1e-12);
  // Arguments outside -1 to 1, as rounding can produce, are clamped instead of giving NaN.
  EXPECT_EQ(util2_acos(1.5f), 0.0);
  EXPECT_NEAR(util2_acos(-3.0f), kPi, 1e-12);
  EXPECT_NEAR(util2_acos_d(0.5), kPi / 3, 1e-12);
}

TEST(Util2Geom, SqrtTableAndRound) {
  util2_sqrt_table_init();
  EXPECT_EQ(util2_sqrt_tab[0], 0.0f);
  EXPECT_EQ(util2_sqrt_tab[999], 1.0f);
  // The index is cut down: 0.25 * 999 = 249.75 picks entry 249, so the result is slightly below
  // 0.5.
  EXPECT_EQ(util2_sqrt_fast(0.25f), (float)std::sqrt(249.0 / 999.0));
  EXPECT_LT(util2_sqrt_fast(0.25f), 0.5f);
  EXPECT_EQ(util2_sqrt_fast(2.0f), 1.0f);
  EXPECT_EQ(util2_sqrt_fast(-1.0f), 0.0f);
  EXPECT_EQ(util2_sqrt_fast(std::numeric_limits<float>::quiet_NaN()), 0.0f);
  EXPECT_EQ(util2_sqrt_fast(-std::numeric_limits<float>::infinity()), 0.0f);
  EXPECT_EQ(util2_sqrt_fast(std::numeric_limits<float>::infinity()), 1.0f);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(0, 1);
  for (int n = 0; n < 300; n++) {
    float x = u(rng), s = util2_sqrt_fast(x);
    int i = (int)(x * 999.0f);
    // Because the index is cut down, the result doesn't exceed the true root beyond float
    // rounding, and the error stays within one table step. That step is largest near 0, where
    // sqrt(1 / 999) is about 0.032.
    EXPECT_LE(s, std::sqrt(x) * (1 + FLT_EPSILON));
    EXPECT_GE(s, std::sqrt((double)i / 999.0) - 1e-7);
    EXPECT_LE(std::sqrt((double)x) - s, std::sqrt((i + 1) / 999.0) - std::sqrt(i / 999.0) + 1e-7);
  }

  // The halves listed here go to 2, -2 and 0, not away from zero. Values beyond the int range
  // saturate and NaN gives 0.
  struct Case {
    float x;
    int n;
  } cases[] = {{2.5f, 2},     {2.51f, 3},       {-2.5f, -2},     {-2.51f, -3}, {0.5f, 0},
               {0.49f, 0},    {-0.7f, -1},      {7.0f, 7},       {1e10f, INT_MAX},
               {-1e10f, INT_MIN}, {FLT_MAX, INT_MAX}, {-2147483648.0f, INT_MIN},
               {std::numeric_limits<float>::infinity(), INT_MAX},
               {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const Case& c : cases) EXPECT_EQ(util2_round(c.x), c.n) << c.x;
}

TEST(Util2Geom, FacetNormal) {
  float ref[3] = {0, 0, -1};
  double p1[3] = {0, 0, 0}, p2[3] = {1, 0, 0}, p3[3] = {0, 1, 0}, n[3];
  ASSERT_EQ(util2_norm(3, p1, p2, p3, nullptr, ref, n), 0);
  EXPECT_EQ(n[2], -1.0);  // turned toward ref
  // Three collinear points span no facet, so the call returns 1.
  double c3[3] = {2, 0, 0};
  EXPECT_EQ(util2_norm(3, p1, p2, c3, nullptr, ref, n), 1);
  // A quadrangle with two first points equal uses the fourth point.
  double p4[3] = {1, 1, 0};
  float up[3] = {0, 0, 1};
  ASSERT_EQ(util2_norm(4, p1, p1, p3, p4, up, n), 0);
  EXPECT_NEAR(n[2], 1.0, 1e-15);

  testing::internal::CaptureStdout();
  // The fourth point is 0.01 off the plane of the others. The call reports it and moves the
  // caller's point into the plane; the flat facet after it prints nothing, so the message appears
  // once.
  double q4[3] = {1, 1, 0.01};
  ASSERT_EQ(util2_norm(4, p1, p2, p3, q4, up, n), 0);
  double flat[3] = {1, 1, 0};
  ASSERT_EQ(util2_norm(4, p1, p2, p3, flat, up, n), 0);
  std::string text = testing::internal::GetCapturedStdout();
  EXPECT_EQ(text, " util2_norm : facette non plane \n");
  EXPECT_NEAR(q4[2], 0, 1e-15);
  EXPECT_EQ(q4[0], 1.0);
}

TEST(Util2Geom, PolygonSection) {
  const float o[3] = {0, 0, 0}, u[3] = {1, 0, 0}, v[3] = {0, 1, 0};
  float sq[4][3] = {{1, -1, 0}, {3, -1, 0}, {3, 1, 0}, {1, 1, 0}};
  const float* pts[4] = {sq[0], sq[1], sq[2], sq[3]};
  float out[2] = {9, 9};
  // The results are distances along u from o at which that line crosses the polygon's outline; v
  // tells on which side of the line a point is.
  EXPECT_EQ(util2_poly_section(o, u, v, 4, pts, out), 2);
  EXPECT_FLOAT_EQ(out[0], 1);
  EXPECT_FLOAT_EQ(out[1], 3);
  // Through a corner: both edges meet at it, the second is dropped.
  float tri[3][3] = {{0, 0, 0}, {2, 1, 0}, {2, -1, 0}};
  const float* tp[3] = {tri[0], tri[1], tri[2]};
  EXPECT_EQ(util2_poly_section(o, u, v, 3, tp, out), 2);
  EXPECT_FLOAT_EQ(out[0], 0);
  EXPECT_FLOAT_EQ(out[1], 2);
  float miss[3][3] = {{0, 1, 0}, {1, 2, 0}, {2, 1, 0}};
  const float* mp[3] = {miss[0], miss[1], miss[2]};
  out[0] = out[1] = 9;
  EXPECT_EQ(util2_poly_section(o, u, v, 3, mp, out), 0);
  EXPECT_EQ(out[0], 9.0f);

  // Any number of points: a 40-gon of radius 2 about (5, 0).
  std::vector<std::vector<float>> ring(40, std::vector<float>(3));
  std::vector<const float*> rp;
  std::vector<std::vector<double>> ringd(40, std::vector<double>(3));
  std::vector<const double*> rpd;
  for (int k = 0; k < 40; k++) {
    // The half step keeps vertices off the line: the nearest are at ±4.5 degrees, so the crossings
    // are at 5 ± 2 * cos(4.5°), about 3.006 and 6.994.
    double a = 2 * kPi * (k + 0.5) / 40;
    ring[k] = {(float)(5 + 2 * std::cos(a)), (float)(2 * std::sin(a)), 0};
    ringd[k] = {ring[k][0], ring[k][1], 0};
    rp.push_back(ring[k].data());
    rpd.push_back(ringd[k].data());
  }
  // The closing edge, from the last point to the first, crosses near 7, yet the smaller distance
  // is expected first.
  EXPECT_EQ(util2_poly_section(o, u, v, 40, rp.data(), out), 2);
  EXPECT_NEAR(out[0], 3, 0.01);
  EXPECT_NEAR(out[1], 7, 0.01);
  double od[3] = {0, 0, 0}, ud[3] = {1, 0, 0}, vd[3] = {0, 1, 0}, outd[2];
  EXPECT_EQ(util2_poly_section_d(od, ud, vd, 40, rpd.data(), outd), 2);
  EXPECT_NEAR(outd[0], 3, 0.01);
  EXPECT_NEAR(outd[1], 7, 0.01);

  double sqd[4][3] = {{1, -1, 0}, {3, -1, 0}, {3, 1, 0}, {1, 1, 0}};
  const double* pd[4] = {sqd[0], sqd[1], sqd[2], sqd[3]};
  ASSERT_EQ(util2_poly_section_d(od, ud, vd, 4, pd, outd), 2);
  EXPECT_EQ(outd[0], 1.0);
  EXPECT_EQ(outd[1], 3.0);
  // One crossing only (a corner touching the plane): out holds it twice.
  double touch[3][3] = {{0, 0, 0}, {1, 1, 0}, {-1, 1, 0}};
  const double* tpd[3] = {touch[0], touch[1], touch[2]};
  outd[0] = outd[1] = 9;
  EXPECT_EQ(util2_poly_section_d(od, ud, vd, 3, tpd, outd), 1);
  EXPECT_EQ(outd[0], 0.0);
  EXPECT_EQ(outd[1], 0.0);

  float nrm[4][3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
  const float* np[4] = {nrm[0], nrm[1], nrm[2], nrm[3]};
  // A mark belongs to the edge that ends at its point. The preset 7 shows that uncrossed edges are
  // written as 0, not left alone.
  int marks[4] = {7, 7, 7, 7};
  double cp[2][3];
  float cn[2][3];
  ASSERT_EQ(util2_poly_section3_d(od, ud, vd, 4, pd, np, marks, outd, cp, cn), 2);
  EXPECT_EQ(outd[0], 1.0);
  EXPECT_EQ(outd[1], 3.0);
  // Edges 3->0 ... the crossed ones are 1->2 (mark of 2) and 3->0 (mark of 0).
  EXPECT_EQ(marks[0], 1);
  EXPECT_EQ(marks[1], 0);
  EXPECT_EQ(marks[2], 1);
  EXPECT_EQ(marks[3], 0);
  EXPECT_EQ(cp[0][0], 1.0);  // edge 3 -> 0, found at i = 0
  EXPECT_EQ(cp[0][1], 0.0);
  EXPECT_EQ(cp[1][0], 3.0);
  EXPECT_FLOAT_EQ(cn[0][2], 0.0f);  // halfway between (0,0,1) and (0,0,-1)
  // Normals are interpolated along the edge but not scaled back to length 1: midway between X and
  // Y gives (0.5, 0.5, 0).
  EXPECT_FLOAT_EQ(cn[1][0], 0.5f);
  EXPECT_FLOAT_EQ(cn[1][1], 0.5f);
}

TEST(Util2Geom, FrameFromMatrixAndCoefficient) {
  // The axes are the columns (2,0,0), (1,1,0) and (0,0,5). Removing the part of the second along
  // the first and scaling to length 1 leaves the identity.
  float m[9] = {2, 1, 0, 0, 1, 0, 0, 0, 5};
  double f[9];
  ASSERT_EQ(util2_frame_from_mat(m, f), 0);
  double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int k = 0; k < 9; k++) EXPECT_NEAR(f[k], id[k], 1e-15);
  float deg[9] = {1, 2, 0, 0, 0, 0, 0, 0, 1};  // second column along the first
  double keep[9] = {4, 4, 4, 4, 4, 4, 4, 4, 4};
  EXPECT_EQ(util2_frame_from_mat(deg, keep), 1);
  EXPECT_EQ(keep[0], 4.0);

  double a[3] = {1, 2, 0}, b[3] = {0, 1, 1}, c[3];
  for (double alpha : {-2.0, 0.0, 3.5})
    for (double beta : {0.0, 0.5, 4.0}) {
      // c is built from a and b with known factors, so the helper must recover alpha whatever
      // share of b is mixed in.
      for (int k = 0; k < 3; k++) c[k] = alpha * a[k] + beta * b[k];
      EXPECT_NEAR(util2_coef_d(a, b, c), alpha, 1e-12);
    }
  double z[3] = {0, 0, 0}, a2[3] = {2, 4, 0};
  // With a zero vector, or with a2 = 2 * a parallel to a, the factor is not defined and 0 is
  // returned.
  EXPECT_EQ(util2_coef_d(z, b, c), 0.0);
  EXPECT_EQ(util2_coef_d(a, a2, c), 0.0);
}

// Chord counts rounded up: every chord's sagitta within the tolerance.
TEST(Util2Geom, ArcChords) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  struct Case {
    double angle, radius, tol;
    int nmin, nmax, chords;
  } cases[] = {
      {kPi / 2, 5, 0.1, 3, 1000, 4},      // D10 ball quarter: 3.92 rounded up
      {kPi, 10, 0.01, 4, 1000, 36},       // 35.1 rounded up
      {kPi / 2, 0.05, 0.1, 3, 1000, 3},   // radius within the tolerance
      {kPi / 2, nan, 0.1, 3, 1000, 3},
      {kPi / 2, 1e38, 0.1, 3, 1000, 1000},
      {kPi / 2, inf, 0.1, 3, 1000, 1000},
      {inf, 5, 0.1, 3, 1000, 1000},
      {nan, 5, 0.1, 3, 1000, 1000},
      {kPi / 2, 5, 0, 3, 1000, 1000},
      {kPi / 2, 5, -0.1, 3, 1000, 1000},
      {-kPi / 2, 5, 0.1, 3, 1000, 4},
  };
  // A NaN radius falls back to nmin, while a NaN or infinite angle and a tolerance of zero or less
  // go to nmax.
  for (const Case& c : cases) {
    int n = util2_arc_chords(c.angle, c.radius, c.tol, c.nmin, c.nmax);
    EXPECT_EQ(n, c.chords) << c.angle << " " << c.radius << " " << c.tol;
    // The tolerance can be promised just for ordinary input whose count was not limited by nmax.
    if (std::isfinite(c.radius) && c.radius > c.tol && c.tol > 0 && n < c.nmax) {
      // This is the sagitta, the largest gap between chord and arc. For radius 5 and a quarter
      // turn, 4 chords give 0.096, within 0.1, while 3 would give 0.170.
      EXPECT_LE(c.radius * (1 - std::cos(std::fabs(c.angle) / n / 2)), c.tol + 1e-12);
    }
  }
}
