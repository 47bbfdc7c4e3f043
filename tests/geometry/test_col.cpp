/*
 * Checks the cell tree that col_build lays over a solid's facets and the contact tests that use
 * it, from single facet pairs to placed and moving solids. The tests fill a Solid with triangles,
 * call col_build, then read the cells or place the solids and call col_collide. They build after
 * the last change to points or facets; solid_place comes later and is repeated without a new
 * build. A hit is also reported through a global collision pair, which is reset before it is read.
 */
#include "geometry/col.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "base/util2_vec.h"
#include "geometry/colli_pair.h"

namespace {

struct Solid {
  SOLID s;
  Solid() { solid_init(&s); }
  ~Solid() { solid_free(&s); }
  void tri(const float a[3], const float b[3], const float c[3]) {
    int i = solid_add_point(&s, a), j = solid_add_point(&s, b), k = solid_add_point(&s, c);
    FACETTE* f = solid_add_facet(&s, 3, 0);
    f->points[0] = i, f->points[1] = j, f->points[2] = k;
  }
};

// n thin triangles at x = 0, 1, 2, ...
void row_along_x(Solid& t, int n) {
  // Triangle i covers x from i to i + 0.5 and leaves a gap of 0.5 before the next, so a cut that
  // falls in a gap straddles nothing.
  for (int i = 0; i < n; i++) {
    float a[3] = {(float)i, 0, 0}, b[3] = {i + 0.5f, 0, 0}, c[3] = {(float)i, 1, 1};
    t.tri(a, b, c);
  }
}

// A cube of 12 triangles from lo to hi.
void cube(Solid& t, float lo, float hi) {
  float p[8][3];
  // Bits 0, 1 and 2 of the corner index choose hi or lo for x, y and z: corner 5 is (hi, lo, hi).
  for (int i = 0; i < 8; i++) {
    p[i][0] = i & 1 ? hi : lo;
    p[i][1] = i & 2 ? hi : lo;
    p[i][2] = i & 4 ? hi : lo;
  }
  int quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                     {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  for (auto& q : quads) {
    t.tri(p[q[0]], p[q[1]], p[q[2]]);
    t.tri(p[q[0]], p[q[2]], p[q[3]]);
  }
}

TEST(ColBuild, HundredFacetsMakeOneCellAndTheHundredFirstACut) {
  Solid a;
  row_along_x(a, 100);
  col_build(&a.s);
  EXPECT_EQ(a.s.cell_count, 1);
  EXPECT_EQ(a.s.cells[0].count, 100);
  EXPECT_FLOAT_EQ(a.s.bounds_max[0], 99.5f);  // tight box

  // The box now runs from x = 0 to 100.5. Triangles 0 to 49 end by 49.5 and 51 to 100 start at 51,
  // so each side of the middle gets 50, and the straddling one stays in the root.
  Solid b;
  row_along_x(b, 101);
  col_build(&b.s);
  ASSERT_EQ(b.s.cell_count, 3);
  const COL& root = b.s.cells[0];
  // Cut at x = 50.25: the triangle at 50 straddles it.
  EXPECT_EQ(root.count, 1);
  // Children 0 and 1 are the two sides of the first cut, 2 and 3 those of a second cut among the
  // straddling facets; -1 means no child.
  EXPECT_EQ(root.children[0], 1);
  EXPECT_EQ(root.children[1], 2);
  EXPECT_EQ(root.children[2], -1);
  EXPECT_EQ(b.s.cells[1].count, 50);
  EXPECT_EQ(b.s.cells[2].count, 50);
  EXPECT_FLOAT_EQ(b.s.cells[1].max[0], 49.5f);
  EXPECT_FLOAT_EQ(b.s.cells[2].min[0], 51.0f);
  int total = 0;
  for (int i = 0; i < b.s.cell_count; i++) total += b.s.cells[i].count;
  EXPECT_EQ(total, 101);
}

TEST(ColBuild, StraddlingFacetsOfACubeBoxGetTheSecondCutOnZ) {
  Solid t;
  float lo[3] = {0, 0, 0}, hi[3] = {10, 10, 10}, c[3] = {0, 10, 0};
  // Equal extents make the first cut fall on x. This triangle also spans z = 0 to 10, so it
  // straddles both cuts and is the one facet left in the root.
  t.tri(lo, hi, c);  // extents 10 x 10 x 10
  for (int i = 0; i < 150; i++) {
    float z = i < 75 ? 1.0f + i * 0.01f : 8.0f + i * 0.01f, y = i * 0.05f;
    float a[3] = {0, y, z}, b[3] = {10, y, z}, d[3] = {5, y + 0.01f, z};
    t.tri(a, b, d);
  }
  col_build(&t.s);
  const COL& root = t.s.cells[0];
  EXPECT_EQ(root.children[0], -1);  // nothing lies on one side of x = 5 only
  EXPECT_EQ(root.children[1], -1);
  ASSERT_GE(root.children[2], 1);
  ASSERT_GE(root.children[3], 1);
  EXPECT_EQ(t.s.cells[root.children[2]].count, 75);
  EXPECT_LT(t.s.cells[root.children[2]].max[2], 5.0f);
  EXPECT_EQ(t.s.cells[root.children[3]].count, 75);
  EXPECT_EQ(root.count, 1);
}

// Each triangle spans 0 to 10 in both x and z, so all 150 straddle x = 5 and z = 5. Only y would
// separate them and it is not tried, so the root keeps them although they exceed the limit of 100.
TEST(ColBuild, FacetsStraddlingBothCutsLeaveNoChildren) {
  Solid t;
  for (int i = 0; i < 150; i++) {
    float y = i * 10.0f / 149;
    float a[3] = {0, y, 0}, b[3] = {10, y, 10}, c[3] = {5, y, 0};
    t.tri(a, b, c);
  }
  col_build(&t.s);
  EXPECT_EQ(t.s.cell_count, 1);
  for (int k = 0; k < 4; k++) EXPECT_EQ(t.s.cells[0].children[k], -1);
  EXPECT_EQ(t.s.cells[0].count, 150);
}

// Copies of a single point can never be separated by halving the box, so splitting has to end on
// the cell's size and not only on its facet count.
TEST(ColBuild, ACellOfZeroSizeStopsSplitting) {
  Solid t;
  float p[3] = {3, 3, 3};
  for (int i = 0; i < 300; i++) t.tri(p, p, p);
  col_build(&t.s);
  EXPECT_EQ(t.s.cell_count, 1);
  EXPECT_EQ(t.s.cells[0].count, 300);
  // Flat in z: the second cut has no size; the tree still ends.
  Solid f;
  // The middle of y, 149.75, lies in the gap between triangle 149, which ends at 149.5, and
  // triangle 150, so the row can divide with nothing straddling.
  for (int i = 0; i < 300; i++) {
    float a[3] = {0, (float)i, 0}, b[3] = {10, (float)i, 0}, c[3] = {5, i + 0.5f, 0};
    f.tri(a, b, c);
  }
  col_build(&f.s);
  EXPECT_GT(f.s.cell_count, 1);
  int total = 0;
  for (int i = 0; i < f.s.cell_count; i++) total += f.s.cells[i].count;
  EXPECT_EQ(total, 300);
}

// A facet with a vertex that is not a number joins no cell: the box and the
// cells stay finite, and the test of two solids answers the same both ways.
TEST(ColBuild, FacetsThatAreNotNumbersJoinNoCell) {
  Solid a, b;
  const float nan = std::nanf("");
  float p[3] = {0, 0, 0}, q[3] = {10, 0, 0}, r[3] = {0, 10, 0}, bad[3] = {nan, 0, 0};
  a.tri(p, q, r);
  a.tri(bad, q, r);
  // Spoiled beforehand, so finite values afterwards show that col_build computes the box anew
  // instead of widening the old one.
  for (int k = 0; k < 3; k++) a.s.bounds_min[k] = nan, a.s.bounds_max[k] = nan;
  col_build(&a.s);
  for (int k = 0; k < 3; k++) {
    EXPECT_TRUE(std::isfinite(a.s.bounds_min[k]) && std::isfinite(a.s.bounds_max[k])) << k;
    for (int c = 0; c < a.s.cell_count; c++)
      EXPECT_TRUE(std::isfinite(a.s.cells[c].min[k]) && std::isfinite(a.s.cells[c].max[k]));
  }
  EXPECT_FLOAT_EQ(a.s.bounds_max[0], 10.0f);
  cube(b, 1, 2);
  b.s.bounds_min[2] = -1;
  // The cube then reaches from z = -1 to 2 at x and y of 1 to 2, well inside the triangle, and its
  // sides cross z = 0. This comes before col_build because the cell boxes follow from the points.
  for (int i = 0; i < b.s.point_count; i++)
    if (b.s.points[i][2] == 1) b.s.points[i][2] = -1;   // across the triangle's plane
  col_build(&b.s);
  EXPECT_EQ(col_collide(&a.s, &b.s), 1);
  EXPECT_EQ(col_collide(&b.s, &a.s), 1);
  // Nothing whole: no facet in any cell, a box of zeros.
  Solid c;
  c.tri(bad, q, r);
  col_build(&c.s);
  EXPECT_EQ(col_collide(&c.s, &b.s), 0);
  EXPECT_EQ(col_collide(&b.s, &c.s), 0);
  for (int k = 0; k < 3; k++) EXPECT_TRUE(std::isfinite(c.s.bounds_min[k]));
}

TEST(ColBuild, NoFacetsNoCells) {
  Solid t;
  float p[3] = {1, 1, 1};
  solid_add_point(&t.s, p);
  col_build(&t.s);
  EXPECT_EQ(t.s.cell_count, 0);
  Solid other;
  cube(other, 0, 1);
  col_build(&other.s);
  EXPECT_EQ(col_collide(&t.s, &other.s), 0);
}

struct PairCase {
  const char* name;
  int na;
  float A[4][3];
  int nb;
  float B[4][3];
  int expected;
};

TEST(ColFacetPair, TableOfPairs) {
  // The table fixes the borderline rules. Coplanar facets do not meet even when they overlap, nor
  // does a facet with collinear vertices, which has no plane. Touching counts: in the edge case B
  // crosses z = 0 at x = 1 from y = -0.25 to 0.25, right on A's edge. In the case outside the
  // facet the boxes overlap, but x + y is at least 16 on B and at most 10 on A.
  PairCase cases[] = {
      {"crossing at right angles", 3, {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, 3,
       {{2, 1, -5}, {2, 1, 5}, {2, 6, 0}}, 1},
      {"coplanar overlapping", 3, {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, 3,
       {{1, 1, 0}, {5, 1, 0}, {1, 5, 0}}, 0},
      {"collinear vertices", 3, {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, 3,
       {{2, -1, -5}, {2, -1, 5}, {2, 6, 0}}, 0},
      {"boxes apart", 3, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 3,
       {{5, 0, -1}, {5, 0, 1}, {5, 1, 0}}, 0},
      {"boxes touching at an edge", 3, {{0, 0, 0}, {1, -1, 0}, {1, 1, 0}}, 3,
       {{1, -0.5f, -1}, {1, 0.5f, -1}, {1, 0, 1}}, 1},
      {"plane crossed outside the facet", 3, {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, 3,
       {{8, 8, -5}, {8, 8, 5}, {9, 9, 0}}, 0},
      {"quadrilateral pierced", 4, {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, 3,
       {{2, 2, -1}, {2, 2, 1}, {3, 2, 0}}, 1},
  };
  for (const PairCase& c : cases) {
    const float* A[4] = {c.A[0], c.A[1], c.A[2], c.A[3]};
    const float* B[4] = {c.B[0], c.B[1], c.B[2], c.B[3]};
    float out[6];
    EXPECT_EQ(col_facet_pair(c.na, A, c.nb, B, out), c.expected) << c.name;
  }
}

// B lies in the plane x = 2 and crosses z = 0 from y = 1 to 6, while A's chord there runs from y =
// 0 to 8, so the common part is 1 to 6.
TEST(ColFacetPair, ContactSegmentIsTheOverlapOfTheTwoChords) {
  float A[3][3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
  float B[3][3] = {{2, 1, -5}, {2, 1, 5}, {2, 6, 0}};
  const float* pa[3] = {A[0], A[1], A[2]};
  const float* pb[3] = {B[0], B[1], B[2]};
  float out[6];
  ASSERT_EQ(col_facet_pair(3, pa, 3, pb, out), 1);
  // The two end points may come in either order, so they are sorted by y before the comparison.
  float lo = std::fmin(out[1], out[4]), hi = std::fmax(out[1], out[4]);
  EXPECT_NEAR(lo, 1.0f, 1e-4);
  EXPECT_NEAR(hi, 6.0f, 1e-4);
  for (int e = 0; e < 2; e++) {
    EXPECT_NEAR(out[3 * e], 2.0f, 1e-4);
    EXPECT_NEAR(out[3 * e + 2], 0.0f, 1e-4);
  }
}

TEST(ColCollide, PlacedCubes) {
  Solid a, b;
  cube(a, 0, 1);
  cube(b, 0, 1);
  col_build(&a.s);
  col_build(&b.s);
  struct Case {
    float offset[3];
    float angle_z;
    int expected;
  } cases[] = {
      {{0.5f, 0.5f, 0.5f}, 0, 1},
      {{1, 0, 0}, 0, 0},     // boxes touch on a face only
      {{5, 5, 5}, 0, 0},
      {{0.9f, 0.2f, 0.3f}, 0, 1},
      {{0.5f, -0.3f, 0.2f}, 45, 1},
      {{1.2f, 1.2f, 0}, 10, 0},
  };
  // The trees stay in each solid's own coordinates, so only b's placement changes from case to
  // case. In the last one the turn of 10 degrees moves b's lowest x to 1.2 - 0.17 = 1.03, still
  // clear of a's side at 1.
  for (const Case& c : cases) {
    solid_place(nullptr, nullptr, &a.s);
    float R[9];
    util2_rot_axis(3, R, c.angle_z * 3.14159265f / 180.0f);
    solid_place(R, c.offset, &b.s);
    EXPECT_EQ(col_collide(&a.s, &b.s), c.expected) << c.offset[0] << " " << c.angle_z;
  }
}

// The cubes share world x from 100.5 to 101, which is 0.5 to 1 in a's frame and 0 to 0.5 in b's.
// Limits of 0 and 1 therefore hold in either frame, while world values near 100 fail.
TEST(ColCollide, ContactGoesToTheCollisionPairInTheFirstSolidsCoordinates) {
  Solid a, b;
  cube(a, 0, 1);
  cube(b, 0, 1);
  col_build(&a.s);
  col_build(&b.s);
  float Oa[3] = {100, 0, 0}, Ob[3] = {100.5f, 0.5f, 0.5f};
  solid_place(nullptr, Oa, &a.s);
  solid_place(nullptr, Ob, &b.s);
  colli_pair_reset();
  colli_pair_set(0, 2, 3, -1, nullptr);  // the caller's kind and index stay
  ASSERT_EQ(col_collide(&a.s, &b.s), 1);
  const COLLI_SIDE* s0 = colli_pair_side(0);
  const COLLI_SIDE* s1 = colli_pair_side(1);
  EXPECT_EQ(s0->kind, 2);
  EXPECT_EQ(s0->index, 3);
  EXPECT_GE(s0->facet, 0);
  EXPECT_LT(s0->facet, 12);
  EXPECT_GE(s1->facet, 0);
  for (int k = 0; k < 3; k++) {
    EXPECT_GE(s0->point[k], -1e-4);  // a's own coordinates, not the world's
    EXPECT_LE(s0->point[k], 1.0001);
    EXPECT_GE(s1->point[k], -1e-4);
    EXPECT_LE(s1->point[k], 1.0001);
  }
}

TEST(ColCollide, TreesOfManyFacetsFarApartAndCrossing) {
  // Two rows of 400 triangles: a tree on each side; contact only where the
  // second row is moved to cross the first.
  Solid a, b;
  row_along_x(a, 400);
  row_along_x(b, 400);
  col_build(&a.s);
  col_build(&b.s);
  ASSERT_GT(a.s.cell_count, 1);
  solid_place(nullptr, nullptr, &a.s);
  float far[3] = {0, 0, 50};
  solid_place(nullptr, far, &b.s);
  EXPECT_EQ(col_collide(&a.s, &b.s), 0);
  // Turned a quarter about x and shifted: triangle 200 of b pierces a's.
  float R[9];
  util2_rot_axis(1, R, 3.14159265f / 2);
  // The quarter turn takes the corner at y, z = (1, 1) to (-1, 1). After the shift the two slanted
  // planes meet at y = z = 0.25, where a's triangle i covers x from i to i + 0.375 and b's from i
  // + 0.1 to i + 0.575, so they overlap.
  float O[3] = {0.1f, 0.3f, 0.2f};
  solid_place(R, O, &b.s);
  EXPECT_EQ(col_collide(&a.s, &b.s), 1);
}

TEST(ColCollide, TheFirstPairIsTheOneOfTheFacetOrder) {
  // One cell each: b's facets in order, each against a's in order; the pair
  // reported is the first that meets, whatever the pruning does.
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> d(0.0f, 10.0f), e(-1.5f, 1.5f);
  int hits = 0;
  for (int round = 0; round < 20; round++) {
    Solid a, b;
    for (Solid* t : {&a, &b})
      for (int i = 0; i < 80; i++) {
        float c[3] = {d(rng), d(rng), d(rng)};
        float p[3][3];
        for (auto& v : p)
          for (int k = 0; k < 3; k++) v[k] = c[k] + e(rng);
        t->tri(p[0], p[1], p[2]);
      }
    col_build(&a.s);
    col_build(&b.s);
    // The expected order holds for single cells only; 80 facets stay under the limit of 100.
    ASSERT_EQ(a.s.cell_count, 1);
    float O[3] = {0.3f, -0.2f, 0.1f};
    solid_place(nullptr, nullptr, &a.s);
    solid_place(nullptr, O, &b.s);
    int want_a = -1, want_b = -1;
    // The reference answer is a plain double loop without cells, b outside and a inside. Swapping
    // the loops could name another pair when several meet.
    for (int fb = 0; fb < b.s.facet_count && want_b < 0; fb++) {
      float B[3][3];
      const float* pb[3];
      for (int v = 0; v < 3; v++) {
        for (int k = 0; k < 3; k++) B[v][k] = b.s.points[b.s.facets[fb].points[v]][k] + O[k];
        pb[v] = B[v];
      }
      for (int fa = 0; fa < a.s.facet_count; fa++) {
        const float* pa[3];
        for (int v = 0; v < 3; v++) pa[v] = a.s.points[a.s.facets[fa].points[v]];
        float out[6];
        if (col_facet_pair(3, pa, 3, pb, out)) {
          want_a = fa, want_b = fb;
          break;
        }
      }
    }
    colli_pair_reset();
    int hit = col_collide(&a.s, &b.s);
    ASSERT_EQ(hit, want_b >= 0 ? 1 : 0) << round;
    hits += hit;
    if (hit) {
      EXPECT_EQ(colli_pair_side(0)->facet, want_a) << round;
      EXPECT_EQ(colli_pair_side(1)->facet, want_b) << round;
    }
  }
  // Keeps the test from passing on rounds that hardly ever touch.
  EXPECT_GT(hits, 10);
}

// The small cube b is the one that travels: at y and z of 0.4 to 0.6 it passes through a, which
// fills 0 to 1. Were a moved instead, it would cover 0.4 to 1.4 and miss b's 0 to 0.2. Both end
// positions are clear of a, so the hit has to be found between them.
TEST(ColSweep, AMovingCubeHitsWhatLiesOnItsWay) {
  Solid a, b;
  cube(a, 0, 1);
  cube(b, 0, 0.2f);
  col_build(&a.s);
  col_build(&b.s);
  float I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float t1[3] = {-5, 0.4f, 0.4f}, t2[3] = {5, 0.4f, 0.4f}, t3[3] = {-5, 3, 0.4f},
        t4[3] = {5, 3, 0.4f};
  EXPECT_EQ(col_sweep(&a.s, I, t1, I, t2, &b.s), 1);
  EXPECT_EQ(col_sweep(&a.s, I, t3, I, t4, &b.s), 0);
}

}  // namespace
