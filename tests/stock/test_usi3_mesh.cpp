// Mesh primitives: snapping, facet planes and spheres, clipping by a plane.
#include <gtest/gtest.h>

#include <cmath>

#include "stock/usi3_mesh.h"

namespace {

TEST(Mesh, SnapTruncatesTowardZeroAndKeepsGridPoints) {
  struct Case { double in, out; };
  for (Case c : {Case{-0.0015, -0.001}, {0.0019, 0.001}, {0.003, 0.003}, {-0.0029999, -0.002},
                 {12.3456789, 12.345}, {-7.0, -7.0}, {0.0004, 0.0}}) {
    double p[3] = {c.in, c.in, c.in};
    usi_snap_point(p);
    EXPECT_DOUBLE_EQ(p[0], c.out) << c.in;
    double again[3] = {p[0], p[1], p[2]};
    usi_snap_point(again);
    EXPECT_EQ(again[0], p[0]) << c.in;
  }
}

USI3FCT facet(int a, int b, int c, int d) {
  USI3FCT f{};
  f.vertices[0] = a;
  f.vertices[1] = b;
  f.vertices[2] = c;
  f.vertices[3] = d;
  return f;
}

TEST(Mesh, FacetPlanes) {
  USI3PNT p[] = {{0, 0, 0, {}, 0}, {1, 0, 0, {}, 0}, {1, 1, 0, {}, 0}, {0, 1, 5e-9, {}, 0},
                 {0, 1, 1e-6, {}, 0}, {2, 0, 0, {}, 0}};
  USI3FCT t = facet(0, 1, 2, -1);
  t.normal[2] = -1.0;  // orientation kept
  EXPECT_EQ(usi_facet_plane(p, &t), 0);
  EXPECT_DOUBLE_EQ(t.normal[2], -1.0);
  USI3FCT q = facet(0, 1, 2, 3);
  EXPECT_EQ(usi_facet_plane(p, &q), 0);  // bent by less than 1e-8
  EXPECT_DOUBLE_EQ(q.normal[2], 1.0);
  USI3FCT bent = facet(0, 1, 2, 4);
  EXPECT_EQ(usi_facet_plane(p, &bent), 1);
  USI3FCT line = facet(0, 1, 5, -1);
  line.normal[0] = 7.0;
  EXPECT_EQ(usi_facet_plane(p, &line), -1);
  EXPECT_EQ(line.normal[0], 7.0);
  USI3FCT point = facet(1, 1, 1, -1);
  EXPECT_EQ(usi_facet_plane(p, &point), -1);

  usi_facet_centre(p, &t);
  EXPECT_DOUBLE_EQ(t.centre[0], 2.0 / 3);
  EXPECT_DOUBLE_EQ(t.centre[1], 1.0 / 3);
  EXPECT_DOUBLE_EQ(t.radius, std::sqrt(4.0 / 9 + 1.0 / 9));
}

TEST(Mesh, ClipByAPlane) {
  const double sq[4][3] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  const float nz[4][3] = {{0, 0, 1}, {1, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  double out[5][3];
  float nout[5][3];
  // Upper bound x <= 1: the left half, with two crossing points.
  int m = usi3_clip_plane(4, sq, nz, out, nout, 0, 1, 1.0);
  ASSERT_EQ(m, 4);
  double area = 0;
  for (int i = 0; i < m; i++) {
    int j = (i + 1) % m;
    area += out[i][0] * out[j][1] - out[j][0] * out[i][1];
    EXPECT_LE(out[i][0], 1.0 + 1e-8);
  }
  EXPECT_DOUBLE_EQ(std::fabs(area) / 2, 2.0);
  // The crossing on edge 0-1 halves the normals, then normalises them.
  EXPECT_DOUBLE_EQ(out[1][0], 1.0);
  EXPECT_NEAR(nout[1][0], std::sqrt(0.5), 1e-6);
  EXPECT_NEAR(nout[1][2], std::sqrt(0.5), 1e-6);
  // Lower bound x >= 3: nothing; x >= -1: all.
  EXPECT_EQ(usi3_clip_plane(4, sq, nz, out, nout, 0, -1, 3.0), 0);
  EXPECT_EQ(usi3_clip_plane(4, sq, nz, out, nout, 0, -1, -1.0), 4);
  // A polygon in the clipping plane survives whole on both sides.
  EXPECT_EQ(usi3_clip_plane(4, sq, nz, out, nout, 2, 1, 0.0), 4);
  EXPECT_EQ(usi3_clip_plane(4, sq, nz, out, nout, 2, -1, 0.0), 4);
  // An edge crossing while its ends differ by at most 1e-8: no crossing point.
  const double thin[3][3] = {{0, 0, 0}, {1, 0, 0}, {0.5, 1, 1e-8}};
  const float n3[3][3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  EXPECT_EQ(usi3_clip_plane(3, thin, n3, out, nout, 2, 1, -5e-9), 2);
  const double tall[3][3] = {{0, 0, 0}, {1, 0, 0}, {0.5, 1, 3e-8}};
  EXPECT_EQ(usi3_clip_plane(3, tall, n3, out, nout, 2, 1, -5e-9), 4);
}

}  // namespace
