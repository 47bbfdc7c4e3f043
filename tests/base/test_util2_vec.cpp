/*
 * Checks vector and rotation helpers in single and double precision, first on values worked out by
 * hand, then against each other on random input. Matrices are nine numbers stored row by row, and
 * util2_mxv multiplies a matrix by a column vector. Many cases pass an input array as the output
 * too, and results are compared with a tolerance or exactly. The rotation checks lean on
 * util2_rot_axis and util2_mxv, so a fault in either shows up in many places.
 */
#include "base/util2_vec.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>

namespace {

const double kPi = 3.141592653589793;

void expect_vec(const float* v, double x, double y, double z, double tol = 1e-6) {
  EXPECT_NEAR(v[0], x, tol);
  EXPECT_NEAR(v[1], y, tol);
  EXPECT_NEAR(v[2], z, tol);
}

double det3(const float* m) {
  return (double)m[0] * (m[4] * m[8] - m[5] * m[7]) - (double)m[1] * (m[3] * m[8] - m[5] * m[6]) +
         (double)m[2] * (m[3] * m[7] - m[4] * m[6]);
}

}  // namespace

TEST(Util2Vec, ArithmeticAndItsOddOrders) {
  float a[3] = {1, 2, 3}, b[3] = {4, 6, 8}, out[3];
  util2_vsub(a, b, out);  // the vector from a to b
  expect_vec(out, 3, 4, 5);
  util2_vadd(a, b, out);
  expect_vec(out, 5, 8, 11);
  util2_vscale(a, 2, out);
  expect_vec(out, 2, 4, 6);
  util2_vaxpy(a, b, 0.5f, out);
  expect_vec(out, 3, 5, 7);
  util2_vlerp(a, b, 0.25f, out);
  expect_vec(out, 1.75, 3, 4.25);
  util2_cross(a, b, out);
  expect_vec(out, 2 * 8 - 3 * 6, 3 * 4 - 1 * 8, 1 * 6 - 2 * 4);
  EXPECT_EQ(util2_dot(a, b), 40.0);
  float p[3] = {0.1f, 0.2f, 0.3f};
  // Exact equality asks for products formed in double; products rounded to float first could give
  // another sum.
  EXPECT_EQ(util2_dot(p, p), (double)p[0] * p[0] + (double)p[1] * p[1] + (double)p[2] * p[2]);
  EXPECT_FLOAT_EQ(util2_dist(a, b), std::sqrt(50.0f));
  EXPECT_FLOAT_EQ(util2_dist2d(a, b), 5.0f);
  EXPECT_FLOAT_EQ(util2_vlen(b), std::sqrt(116.0f));
  double ad[3] = {1, 2, 3}, bd[3] = {4, 6, 8}, od[3];
  util2_vsub_d(ad, bd, od);
  EXPECT_EQ(od[0], 3.0);
  EXPECT_EQ(util2_dist2d_d(ad, bd), 5.0);
  util2_vf2d(a, od);
  EXPECT_EQ(od[2], 3.0);
  util2_vd2f(bd, out);
  expect_vec(out, 4, 6, 8);
  float u[3] = {0, 0, 1}, v[3] = {3, 4, 5};
  // Takes out of v its part along the unit vector u: the 5 along Z goes, x and y stay.
  util2_vreject(u, v, out);
  expect_vec(out, 3, 4, 0);
  EXPECT_FLOAT_EQ(util_absdiff(2.0f, 5.5f), 3.5f);
  EXPECT_EQ(util_absdiff_d(-1.0, 1.0), 2.0);
}

TEST(Util2Vec, OutputMayBeAnInput) {
  float a[3] = {1, 2, 3}, b[3] = {4, 6, 8};
  float x[3] = {1, 2, 3};
  // All inputs must be read before the output is written: with x[0] already -2, the second
  // component would be 3 * 4 + 2 * 8 = 28 instead of 4.
  util2_cross(x, b, x);
  expect_vec(x, -2, 4, -2);
  float y[3] = {4, 6, 8};
  util2_cross(a, y, y);
  expect_vec(y, -2, 4, -2);
  float m[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  float v[3] = {1, 2, 3};
  util2_mxv(m, v, v);
  expect_vec(v, -2, 1, 3);
  float mm[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  // The first component comes out as 1; stored before the second row is used, it would turn that
  // row's result from 0 into 1.
  util2_mxv(mm, mm, mm);  // the vector is the matrix's first row
  expect_vec(mm, 1, 0, 0);
  float s[3] = {4, 6, 8};
  util2_vsub(a, s, s);
  expect_vec(s, 3, 4, 5);
  float r[3] = {0, 0, 1}, w[3] = {3, 4, 5};
  util2_vreject(r, r, r);
  expect_vec(r, 0, 0, 0);
  util2_vlerp(w, a, 1.0f, w);
  expect_vec(w, 1, 2, 3);
  double d[3] = {1, 2, 3};
  util2_cross_d(d, d, d);
  EXPECT_EQ(d[0], 0.0);
}

TEST(Util2Vec, EqualNormalizeAxisTolerances) {
  float z[3] = {0, 0, 0}, e1[3] = {0.0001f, 0, 0}, e2[3] = {0.0002f, 0, 0};
  EXPECT_EQ(util2_vequal(z, e1), 1);
  EXPECT_EQ(util2_vequal(z, e2), 0);
  float t[3] = {0.0001f, 0, 0};
  // Returns 1 and leaves the vector alone when its length does not exceed the tolerance, so a
  // length equal to it is still too short; 0 means it was scaled to length 1.
  EXPECT_EQ(util2_normalize(t, 0.0001f), 1);
  EXPECT_EQ(t[0], 0.0001f);
  float t2[3] = {0, 0.0002f, 0};
  EXPECT_EQ(util2_normalize(t2, 0.0001f), 0);
  expect_vec(t2, 0, 1, 0);
  double dz[3] = {0, 0, 1e-11};
  EXPECT_EQ(util2_normalize_d(dz, 1e-11), 1);
  EXPECT_EQ(dz[2], 1e-11);
  int ks[] = {1, 2, 3, -1, -2, -3, 0, 4, -4};
  double expect[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0},
                        {0, 0, -1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  for (int i = 0; i < 9; i++) {
    // Filled with 9 so that a component left unwritten shows, also for the numbers that name no
    // axis, which must give the zero vector.
    float a[3] = {9, 9, 9};
    double ad[3] = {9, 9, 9};
    util2_axis(ks[i], a);
    util2_axis_d(ks[i], ad);
    expect_vec(a, expect[i][0], expect[i][1], expect[i][2], 0);
    EXPECT_EQ(ad[0], expect[i][0]);
    EXPECT_EQ(ad[1], expect[i][1]);
    EXPECT_EQ(ad[2], expect[i][2]);
  }
  EXPECT_EQ(util2_tol(2), 1e-8f);
  EXPECT_EQ(util2_tol(0), 1e-4f);
  EXPECT_EQ(util2_tol(7), 1e-4f);
  EXPECT_EQ(util2_tol_d(0), 1e-11);
  EXPECT_EQ(util2_tol_d(1), 1e-8);
  EXPECT_EQ(util2_tol_d(2), 1e-16);
  // An unknown kind falls back to 1e-8, the value of kind 1 and not of kind 0.
  EXPECT_EQ(util2_tol_d(-5), 1e-8);
  float mn[3] = {0, 0, 0}, mx[3] = {1, 1, 1}, p[3] = {-1, 0.5f, 3};
  // Each coordinate widens the box on its own: -1 lowers the minimum, 0.5 lies inside, 3 raises
  // the maximum.
  util2_bbox_add(p, mn, mx);
  expect_vec(mn, -1, 0, 0, 0);
  expect_vec(mx, 1, 1, 3, 0);
}

TEST(Util2Vec, RotationEdgeCases) {
  float m[9], v[3] = {1, 0, 0}, out[3];
  util2_rot_axis(3, m, (float)(kPi / 2));
  util2_mxv(m, v, out);
  expect_vec(out, 0, 1, 0);
  util2_rot_axis(-3, m, (float)(kPi / 2));
  util2_mxv(m, v, out);
  expect_vec(out, 0, -1, 0);
  // These numbers name no axis and give the identity. INT_MIN has no positive counterpart in int,
  // so making it positive by plain negation would overflow.
  for (int ax : {0, 4, -4, INT_MAX, INT_MIN}) {  // a saturated number read from a file
    util2_rot_axis(ax, m, 1.0f);
    float id[9];
    util2_mident(id);
    for (int k = 0; k < 9; k++) EXPECT_EQ(m[k], id[k]);
  }
  float y90[9], x[3] = {0, 0, 1};
  util2_rot_axis(2, y90, (float)(kPi / 2));  // Z towards X
  util2_mxv(y90, x, out);
  expect_vec(out, 1, 0, 0);
  util2_rot_axis(1, m, (float)(kPi / 2));  // Y towards Z
  float yv[3] = {0, 1, 0};
  util2_mxv(m, yv, out);
  expect_vec(out, 0, 0, 1);

  float ang[3] = {0, 0, 90}, e[9], rz[9];
  util2_euler_deg(ang, e);
  util2_rot_axis(3, rz, (float)(kPi / 2));
  for (int k = 0; k < 9; k++) EXPECT_NEAR(e[k], rz[k], 1e-7);
  float ang2[3] = {90, 90, 0};
  // The order of the turns matters here: the Y turn takes Z to X and the X turn leaves it there,
  // while X first would give (0, -1, 0).
  util2_euler_deg(ang2, e);
  util2_mxv(e, x, out);
  expect_vec(out, 1, 0, 0);

  float axis[3] = {0, 0, 1}, w[3] = {1, 0, 5};
  util2_rotate_vec(axis, (float)(kPi / 2), w);
  expect_vec(w, 0, 1, 5);
  float along[3] = {0, 0, 3};
  util2_rotate_vec(axis, 1.0f, along);
  expect_vec(along, 0, 0, 3, 0);
  double axd[3] = {0, 0, 1}, wd[3] = {1, 0, 5};
  util2_rotate_vec_d(axd, kPi / 2, wd);
  EXPECT_NEAR(wd[0], 0, 1e-12);
  EXPECT_NEAR(wd[1], 1, 1e-12);
  EXPECT_NEAR(wd[2], 5, 1e-12);

  // A frame rotated about Z by 90 degrees: columns turn, the third stays Z.
  float f[9];
  util2_mident(f);
  util2_rotate_frame(axis, (float)(kPi / 2), f);
  util2_rot_axis(3, rz, (float)(kPi / 2));
  for (int k = 0; k < 9; k++) EXPECT_NEAR(f[k], rz[k], 1e-6);
  double fd[9];
  util2_mident_d(fd);
  util2_rotate_frame_d(axd, kPi / 2, fd);
  for (int k = 0; k < 9; k++) EXPECT_NEAR(fd[k], rz[k], 1e-6);
}

TEST(Util2Vec, RotationProperties) {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> deg(-360.0f, 360.0f), unit(-1.0f, 1.0f);
  for (int n = 0; n < 300; n++) {
    float ang[3] = {deg(rng), deg(rng), deg(rng)};
    float e[9];
    util2_euler_deg(ang, e);
    // Orthonormal with determinant 1.
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 3; j++) {
        double d = (double)e[i] * e[j] + (double)e[3 + i] * e[3 + j] + (double)e[6 + i] * e[6 + j];
        EXPECT_NEAR(d, i == j ? 1.0 : 0.0, 1e-6);
      }
    EXPECT_NEAR(det3(e), 1.0, 1e-6);
    // Equal to Rx Ry Rz of the axis rotations.
    float rx[9], ry[9], rz[9], p[9];
    util2_rot_axis(1, rx, (float)(ang[0] * kPi / 180));
    util2_rot_axis(2, ry, (float)(ang[1] * kPi / 180));
    util2_rot_axis(3, rz, (float)(ang[2] * kPi / 180));
    util2_mmul(ry, rz, p);
    // The output is also the second operand: p holds Ry Rz going in and Rx Ry Rz coming out.
    util2_mmul(rx, p, p);
    for (int k = 0; k < 9; k++) EXPECT_NEAR(e[k], p[k], 1e-6);
    // mmul with out equal to a or b gives the same product.
    float a1[9], b1[9], sep[9];
    for (int k = 0; k < 9; k++) {
      a1[k] = unit(rng);
      b1[k] = unit(rng);
    }
    util2_mmul(a1, b1, sep);
    float ca[9], cb[9];
    util2_mcopy(a1, ca);
    util2_mcopy(b1, cb);
    // Each copy is operand and result at once; the comparison is exact, since sharing the array
    // must not change even the rounding.
    util2_mmul(ca, b1, ca);
    util2_mmul(a1, cb, cb);
    for (int k = 0; k < 9; k++) {
      EXPECT_EQ(ca[k], sep[k]);
      EXPECT_EQ(cb[k], sep[k]);
    }
    // rotate_vec about a coordinate axis agrees with the axis matrix.
    int ax = 1 + n % 3;
    float axis[3];
    util2_axis(ax, axis);
    float v[3] = {unit(rng), unit(rng), unit(rng)}, mv[3], m[9];
    float a = (float)(ang[0] * kPi / 180);
    util2_rot_axis(ax, m, a);
    util2_mxv(m, v, mv);
    // This turns v in place, so mv had to be taken from it first.
    util2_rotate_vec(axis, a, v);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(v[k], mv[k], 1e-5);
  }
}
