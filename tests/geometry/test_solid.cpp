/*
 * Exercises the basic operations on a SOLID: adding and looking up points and normals within a
 * tolerance, array growth, placement, normal repair, colouring, extents and release. Each test
 * owns one solid through a small wrapper that initialises it on entry and frees it on exit. Inside
 * a test the calls build on one another, so an expected index or capacity depends on what was
 * added earlier. Random inputs use fixed seeds, which makes a failure repeatable.
 */
#include "geometry/solid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "base/util2_vec.h"
#include "geometry/colli_pair.h"

namespace {

// Frees in the destructor, so an ASSERT that leaves a test early still releases the arrays. Tests
// that call solid_free themselves free twice, which requires solid_free to leave an initialised,
// empty solid behind.
struct Solid {
  SOLID s;
  Solid() { solid_init(&s); }
  ~Solid() { solid_free(&s); }
};

TEST(Solid, InitGivesTheDefaultPlacementBoundsAndMode) {
  Solid t;
  EXPECT_EQ(t.s.bounds_min[2], 0.0f);
  EXPECT_EQ(t.s.bounds_max[0], 100.0f);
  EXPECT_EQ(t.s.world_rotation[4], 1.0f);
  EXPECT_EQ(t.s.display_mode, -1);
  solid_free(&t.s);  // nothing to free: stays initialised
  EXPECT_EQ(t.s.facets, nullptr);
  EXPECT_EQ(t.s.point_capacity, 0);
}

TEST(Solid, FindAddPointReusesWithinOneTenThousandth) {
  struct Case {
    float p[3];
    int expected;
  } cases[] = {
      {{0, 0, 0}, 0},
      {{5e-5f, 0, 0}, 0},
      {{2e-4f, 0, 0}, 1},
      {{0, 0, 5e-5f}, 0},
  };
  Solid t;
  // The cases share one solid and their order matters: the first creates point 0, 5e-5 falls
  // within 1e-4 of it and reuses it, 2e-4 is too far and becomes point 1.
  for (const Case& c : cases) EXPECT_EQ(solid_find_add_point(&t.s, c.p), c.expected);
  EXPECT_EQ(t.s.point_count, 2);
}

TEST(Solid, FindAddWithTheGridGivesTheLowestIndexOfALinearScan) {
  // Enough points for the lookup grid, with duplicates at several indexes.
  Solid t;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  std::vector<std::array<float, 3>> pts;
  for (int i = 0; i < 400; i++) pts.push_back({d(rng), d(rng), d(rng)});
  for (auto& p : pts) solid_add_point(&t.s, p.data());
  for (int i = 0; i < 400; i += 3) solid_add_point(&t.s, pts[i].data());  // later copies
  // Multiples of 21 also have a copy at index 400 or above, and the lower index must win. The
  // query is about 4.2e-5 away from its point, inside the tolerance.
  for (int i = 0; i < 400; i += 7) {
    float q[3] = {pts[i][0] + 3e-5f, pts[i][1], pts[i][2] - 3e-5f};
    EXPECT_EQ(solid_find_add_point(&t.s, q), i);
  }
  // A miss appends, so the index returned equals the count before the call: 400 + 134 copies =
  // 534.
  int before = t.s.point_count;
  float far[3] = {5, 5, 5};
  EXPECT_EQ(solid_find_add_point(&t.s, far), before);
  // Points moved by a translation are found at their new place.
  float v[3] = {10, 0, 0};
  // Translation rewrites the stored coordinates, so a grid still filed under the old positions
  // would miss the point and add a duplicate.
  solid_translate(&t.s, v);
  float q[3] = {pts[5][0] + 10, pts[5][1], pts[5][2]};
  EXPECT_EQ(solid_find_add_point(&t.s, q), 5);
  float n[3] = {0, 0, 1};
  EXPECT_EQ(solid_find_add_normal(&t.s, n), 0);
  float n2[3] = {0, 0, 1 - 5e-5f};
  EXPECT_EQ(solid_find_add_normal(&t.s, n2), 0);
}

TEST(Solid, ArraysGrowByTheirStepsAndShrinkToTheirCounts) {
  Solid t;
  float p[3] = {1, 2, 3};
  // 500 points fill the first step exactly; only the 501st makes the array grow.
  for (int i = 0; i < 500; i++) solid_add_point(&t.s, p);
  EXPECT_EQ(t.s.point_capacity, 500);
  solid_add_point(&t.s, p);
  EXPECT_EQ(t.s.point_capacity, 1000);
  for (int i = 0; i < 101; i++) solid_add_facet(&t.s, 3, 0);
  EXPECT_EQ(t.s.facet_capacity, 200);
  solid_add_wire(&t.s, FIL_POINT);
  EXPECT_EQ(t.s.wire_capacity, 500);
  solid_add_normal(&t.s, p);
  EXPECT_EQ(t.s.normal_capacity, 500);
  solid_shrink(&t.s);
  EXPECT_EQ(t.s.point_capacity, t.s.point_count);
  EXPECT_EQ(t.s.facet_capacity, 101);
  EXPECT_EQ(t.s.wire_capacity, 1);
  EXPECT_EQ(t.s.normal_capacity, 1);
  EXPECT_FLOAT_EQ(t.s.points[500][2], 3.0f);
}

TEST(Solid, PlacementComposesTheCarrierWithTheLocalPlacement) {
  Solid t;
  float angles[3] = {30, 0, 90};
  util2_euler_deg(angles, t.s.local_rotation);
  t.s.local_offset[0] = 1, t.s.local_offset[1] = 2, t.s.local_offset[2] = 3;
  solid_place(nullptr, nullptr, &t.s);
  // Null rotation and origin act as identity and zero, so the local placement must come through
  // exactly, without rounding.
  for (int k = 0; k < 9; k++) EXPECT_EQ(t.s.world_rotation[k], t.s.local_rotation[k]);
  for (int k = 0; k < 3; k++) EXPECT_EQ(t.s.world_origin[k], t.s.local_offset[k]);
  float R[9];
  float ra[3] = {0, 0, 90};
  util2_euler_deg(ra, R);
  solid_place(R, nullptr, &t.s);
  float o[3];
  util2_mxv(R, t.s.local_offset, o);
  for (int k = 0; k < 3; k++) EXPECT_NEAR(t.s.world_origin[k], o[k], 1e-6);
  float O[3] = {10, 20, 30};
  solid_place(R, O, &t.s);
  EXPECT_NEAR(t.s.world_origin[0], o[0] + 10, 1e-5);
}

TEST(Solid, WorldAndLocalRoundTrip) {
  Solid t;
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> d(-180.0f, 180.0f);
  for (int i = 0; i < 20; i++) {
    float angles[3] = {d(rng), d(rng), d(rng)};
    util2_euler_deg(angles, t.s.local_rotation);
    float O[3] = {d(rng), d(rng), d(rng)};
    solid_place(nullptr, O, &t.s);
    float p[3] = {d(rng), d(rng), d(rng)}, w[3], back[3];
    solid_point_to_world(&t.s, p, w);
    solid_point_to_local(&t.s, w, back);
    // World coordinates can reach about 490, where neighbouring floats are 3e-5 apart, hence the
    // loose tolerance.
    for (int k = 0; k < 3; k++) EXPECT_NEAR(back[k], p[k], 1e-3);
  }
}

TEST(Solid, FixNormalsTakesTheLastGoodNormal) {
  Solid t;
  float zero[3] = {0, 0, 0}, a[3] = {1, 0, 0}, b[3] = {0, 1, 0}, p[3] = {0, 0, 0};
  int z = solid_add_normal(&t.s, zero), ia = solid_add_normal(&t.s, a),
      ib = solid_add_normal(&t.s, b);
  for (int i = 0; i < 4; i++) solid_add_point(&t.s, p);
  FACETTE* f = solid_add_facet(&t.s, 4, 0);
  uint32_t normals[4] = {(uint32_t)z, (uint32_t)ia, (uint32_t)z, (uint32_t)ib};
  for (int k = 0; k < 4; k++) f->normals[k] = normals[k];
  // Corners 0 and 2 both take ib, the last good normal of the whole facet; corner 2 does not take
  // ia, its nearest predecessor.
  f = solid_facet_fix_normals(&t.s, f);
  EXPECT_EQ(f->normals[0], (uint32_t)ib);
  EXPECT_EQ(f->normals[1], (uint32_t)ia);
  EXPECT_EQ(f->normals[2], (uint32_t)ib);
  EXPECT_EQ(f->normals[3], (uint32_t)ib);
  FACETTE* g = solid_add_facet(&t.s, 3, 0);
  g = solid_facet_fix_normals(&t.s, g);  // all zero: normal 0
  EXPECT_EQ(g->normals[0], 0u);
  EXPECT_EQ(g->normals[2], 0u);
}

// With no normals stored, index 0 would refer to nothing. One normal is computed from the corners,
// (1,0,0) x (0,1,0) = (0,0,1), and all three share it.
TEST(Solid, FixNormalsWithAnEmptyTableAddsThePlaneNormal) {
  Solid t;
  float p0[3] = {0, 0, 0}, p1[3] = {1, 0, 0}, p2[3] = {0, 1, 0};
  FACETTE* f = solid_add_facet(&t.s, 3, 0);
  f->points[0] = solid_add_point(&t.s, p0);
  f->points[1] = solid_add_point(&t.s, p1);
  f->points[2] = solid_add_point(&t.s, p2);
  f = solid_facet_fix_normals(&t.s, f);
  ASSERT_EQ(t.s.normal_count, 1);
  for (int k = 0; k < 3; k++) EXPECT_EQ(f->normals[k], 0u);
  EXPECT_FLOAT_EQ(t.s.normals[0][2], 1.0f);
}

TEST(Solid, ColourReachesFacetsAndWiresOldAndNew) {
  Solid t;
  solid_add_facet(&t.s, 3, 0);
  solid_add_wire(&t.s, FIL_FIRST);
  // Recolours what exists and also sets the colour that later facets start with.
  solid_set_colour(&t.s, 7);
  solid_add_facet(&t.s, 3, 0);
  EXPECT_EQ(t.s.facets[0].colour, 7);
  EXPECT_EQ(t.s.facets[1].colour, 7);
  EXPECT_EQ(t.s.wires[0].colour, 7);
}

TEST(Solid, ExtentWidensBySeededBoundsOfWorldPoints) {
  Solid t;
  float p[3] = {1, 2, 3}, q[3] = {-4, 5, 6};
  solid_add_point(&t.s, p);
  solid_add_point(&t.s, q);
  float O[3] = {10, 0, 0};
  solid_place(nullptr, O, &t.s);
  float axes[6] = {1, 0, 0, 0, 0, 1};
  // The seeds take part in the result: world x runs from 6 to 11, yet the minimum stays at the
  // seed 0. The second axis is z, giving a maximum of 6.
  float mn1 = 0, mn2 = 0, mx1 = 0, mx2 = 0;
  solid_extent(axes, &t.s, &mn1, &mn2, &mx1, &mx2);
  EXPECT_FLOAT_EQ(mn1, 0.0f);
  EXPECT_FLOAT_EQ(mx1, 11.0f);
  EXPECT_FLOAT_EQ(mx2, 6.0f);
}

TEST(Solid, FreeForgetsTheCollisionPair) {
  Solid t;
  float pt[3] = {1, 2, 3};
  // The pair is global state and is set here without naming any solid, yet freeing this one resets
  // it.
  colli_pair_set(0, 2, 1, 5, pt);
  solid_free(&t.s);
  EXPECT_EQ(colli_pair_side(0)->kind, 0);
}

}  // namespace
