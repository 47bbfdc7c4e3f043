/*
 * Builds small faces and surfaces by hand, tessellates them and compares the resulting SOLID with
 * counts, coordinates and areas worked out independently. A test calls ent_surf_facets or
 * ent_surf_wires to fill the solid, then also looks at what the call left in the edges (sense,
 * u_shift) and in the global ENT buffers. Those buffers are shared by the whole program, so loop
 * data has to be read before the next reset or resize. The fixture tests get this state prepared
 * for them, while the plain tests that use the buffers directly reset and free them on their own.
 * The last test goes through an ELEMENT slot and elem_facet instead of calling the tessellator.
 */
#include "geometry/ent_tess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "base/main_settings.h"
#include "base/msg_hooks.h"
#include "geometry/elem_facet.h"
#include "tests/geometry/ent_make.h"

namespace {

using namespace ent_make;

// Gives each test an initialised solid and reset uv buffers. Tests that run several rounds call
// solid_free(&s) at the top of the loop, so counts and areas belong to the current round; that
// call also has to work on a solid that was just initialised.
struct Tess : ::testing::Test {
  SOLID s;
  void SetUp() override {
    solid_init(&s);
    ent_uv_reset();
  }
  void TearDown() override {
    ent_uv_free();
    solid_free(&s);
  }
};

// Sets just the three components that are 1, so it relies on elem_ent_alloc handing out zeroed
// memory for the rest. With unit axes at the origin, (u, v) equals (x, y), and an area in the
// parameter plane is the area in space.
ENT_PLANE_BODY* plane_xy() {
  auto* pl = (ENT_PLANE_BODY*)elem_ent_alloc(ENT_PLANE, 1);
  pl->U[0] = pl->V[1] = pl->normal[2] = 1;
  return pl;
}

// Expects x, y, z for each point. The cast applies to size() before the division, so 12 values
// give 4 points and an incomplete last triple would not be counted.
ENT_POLYLINE_BODY* polyline(const std::vector<double>& xyz) {
  auto* p = (ENT_POLYLINE_BODY*)elem_ent_alloc(ENT_POLYLINE, 1);
  p->count = (int)xyz.size() / 3;
  p->points = copy(xyz);
  return p;
}

// The two polylines of three points span a grid of 3 x 2 = 6 points and two quads. Points 0 to 2
// lie on curve1 and 3 to 5 on curve2.
TEST_F(Tess, WholeGridOfThreeByTwo) {
  auto* r = (ENT_RULED_BODY*)elem_ent_alloc(ENT_RULED, 1);
  r->kind1 = r->kind2 = ENT_POLYLINE;
  r->curve1 = polyline({0, 0, 0, 1, 0, 0, 2, 0, 0});
  r->curve2 = polyline({0, 1, 0, 1, 1, 0, 2, 1, 0});
  ent_surf_wires(9, ENT_RULED, r, &s, 0.5);
  EXPECT_EQ(s.point_count, 6);
  EXPECT_EQ(s.normal_count, 6);
  ASSERT_EQ(s.facet_count, 2);
  // Four wires behind (4, entity), (5, 0), (6, side), sides 0, 3, 2, 1.
  std::vector<int> sides, lengths;
  // The wire list is flat: an edge marker opens a new side and the point records after it belong
  // to that side.
  for (int w = 0; w < s.wire_count; w++) {
    uint8_t code = s.wires[w].code;
    if (code == FIL_EDGE) {
      sides.push_back(s.wires[w].index);
      lengths.push_back(0);
    } else if (code >= FIL_FIRST && code <= FIL_LAST) {
      // back() needs an edge marker before the first point record, otherwise the vector is still
      // empty.
      lengths.back()++;
    } else if (code == FIL_ENTITY) {
      EXPECT_EQ(s.wires[w].index, 9);
    }
  }
  EXPECT_EQ(sides, (std::vector<int>{0, 3, 2, 1}));
  // Sides 0 and 2 cross from one curve to the other with 2 points, sides 3 and 1 follow the
  // polylines with 3.
  EXPECT_EQ(lengths, (std::vector<int>{2, 3, 2, 3}));
  const FACETTE& f = s.facets[1];
  EXPECT_EQ(f.count, 4);
  // The second cell has corners 1, 2, 5 and 4, so its first corner is 1 and the opposite one is 5.
  EXPECT_EQ(f.points[0], 1u);
  EXPECT_EQ(f.points[2], 5u);
  EXPECT_EQ(f.entity, 9);
  elem_ent_free(ENT_RULED, r);
}

TEST_F(Tess, PlaneFaceWithAHoleKeepsTheRing) {
  // Either way round, the hole is cut out.
  for (bool reversed : {false, true}) {
    solid_free(&s);
    std::vector<double> hole = {40, 20, 60, 20, 60, 40, 40, 40};
    if (reversed) hole = {40, 20, 40, 40, 60, 40, 60, 20};
    ENT_FACE_BODY* f = face(ENT_PLANE, plane_xy(), {{0, 0, 100, 0, 100, 60, 0, 60}, hole});
    ent_surf_facets(3, f, &s, 0.5f);
    ASSERT_GT(s.facet_count, 4);
    // The rectangle of 100 x 60 less the hole of 20 x 20 is 6000 - 400 = 5600. The face is flat,
    // so nothing but rounding may differ.
    EXPECT_NEAR(area(s), 5600.0, 1e-9);
    for (int i = 0; i < s.facet_count; i++) {
      const FACETTE& ft = s.facets[i];
      double cx = 0, cy = 0;
      for (int k = 0; k < ft.count; k++) cx += s.points[ft.points[k]][0], cy += s.points[ft.points[k]][1];
      cx /= ft.count, cy /= ft.count;
      // The area alone would not notice a facet over the hole if an equal piece were absent
      // elsewhere, so each facet's centroid must also lie outside the hole.
      EXPECT_FALSE(cx > 40 && cx < 60 && cy > 20 && cy < 40) << i;
      EXPECT_TRUE(ft.count == 3 || ft.count == 4);
      EXPECT_EQ(ft.entity, 3);
    }
    // The loops as wires: 8 edges of 2 points, behind their markers.
    int edges = 0;
    for (int w = 0; w < s.wire_count; w++) edges += s.wires[w].code == FIL_EDGE;
    EXPECT_EQ(edges, 8);
    // The loop points lose the closing copy: 7 per loop.
    EXPECT_EQ(ENT.cont.count, 2);
    // Four edges of 2 points make 8 entries, in which the inner corners appear twice. Just the
    // last entry, equal to the first, is dropped, and end is one past the last index.
    EXPECT_EQ(ENT.cont.loops[0].end - ENT.cont.loops[0].first, 7);
    elem_ent_free(ENT_FACE, f);
  }
}

TEST_F(Tess, PlaneFaceWithARoundHoleOfTwoThousandPoints) {
  std::vector<double> circle;
  const int n = 2000;
  // Runs to i = n inclusive, so the polyline has 2001 points and comes back to its start; the
  // single edge then closes the loop by itself.
  for (int i = 0; i <= n; i++) {
    double a = 2 * M_PI * i / n;
    circle.insert(circle.end(), {50 + 20 * std::cos(a), 30 + 20 * std::sin(a), 0});
  }
  // The second loop is created empty and gets its one polyline edge by hand below.
  ENT_FACE_BODY* f = face(ENT_PLANE, plane_xy(), {{0, 0, 100, 0, 100, 60, 0, 60}, {}});
  f->loops[1].edges = (ENT_EDGE_BODY*)elem_ent_alloc(ENT_EDGE, 1);
  f->loops[1].edge_count = 1;
  f->loops[1].edges[0].curve_kind = ENT_POLYLINE;
  f->loops[1].edges[0].curve = polyline(circle);
  ent_surf_facets(0, f, &s, 0.5f);
  // Area of the inscribed polygon, n triangles of 0.5 * r * r * sin(2 pi / n) with r * r = 400.
  // The true circle is larger by about 0.002, more than the tolerance of 1e-3, so it could not
  // serve as the reference.
  double polygon = 0.5 * n * 400 * std::sin(2 * M_PI / n);
  EXPECT_NEAR(area(s), 6000 - polygon, 1e-3);
  elem_ent_free(ENT_FACE, f);
}

TEST_F(Tess, StarShapedLoopsKeepTheirArea) {
  // The fixed seed makes a failing loop come back on the next run; n, printed on failure, tells
  // which trial it was.
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> radius(10, 40);
  for (int trial = 0; trial < 20; trial++) {
    solid_free(&s);
    int n = 5 + trial * 7;
    std::vector<double> uv;
    for (int i = 0; i < n; i++) {
      // The angle grows steadily and the radius stays positive, so the outline cannot cross itself
      // however the radii jump. The jumps give it concave corners. Sizes run from 5 to 138 points.
      double a = 2 * M_PI * i / n, r = radius(rng);
      uv.insert(uv.end(), {50 + r * std::cos(a), 50 + r * std::sin(a)});
    }
    double exact = 0;
    for (int i = 0; i < n; i++) {
      int j = (i + 1) % n;
      // Shoelace sum, positive because the loop runs counter-clockwise; j wraps to 0 to include
      // the closing edge.
      exact += 0.5 * (uv[2 * i] * uv[2 * j + 1] - uv[2 * j] * uv[2 * i + 1]);
    }
    ENT_FACE_BODY* f = face(ENT_PLANE, plane_xy(), {uv});
    ent_surf_facets(0, f, &s, 0.5f);
    EXPECT_NEAR(area(s), exact, 1e-4 * exact) << n;
    elem_ent_free(ENT_FACE, f);
  }
}

TEST_F(Tess, EdgesGivenBackwardsAreTurnedRound) {
  ENT_FACE_BODY* f = face(ENT_PLANE, plane_xy(), {{0, 0, 10, 0, 10, 10, 0, 10}});
  auto* l = (ENT_LINE_BODY*)f->loops[0].edges[1].curve;
  // u is 10 at both ends, so swapping v alone reverses the line.
  std::swap(l->start[1], l->end[1]);  // (10, 10) -> (10, 0)
  ent_surf_facets(0, f, &s, 0.5f);
  int senses[4];
  // ent_surf_facets writes the direction it chose into the edge: 1 as given, -1 turned round.
  for (int k = 0; k < 4; k++) senses[k] = f->loops[0].edges[k].sense;
  EXPECT_EQ(senses[0], 1);
  EXPECT_EQ(senses[1], -1);
  EXPECT_EQ(senses[2], 1);
  EXPECT_EQ(senses[3], 1);
  EXPECT_NEAR(area(s), 100, 1e-9);
  // The reversed edge is sampled from its end: its wire starts at (10, 0).
  int marker = 0, w = 0;
  // marker counts the edge markers passed, so the loop stops at the second one, edge 1. If there
  // is none, w ends at wire_count and the assertion below stops the test before wires is indexed.
  for (; w < s.wire_count; w++)
    if (s.wires[w].code == FIL_EDGE && marker++ == 1) break;
  ASSERT_LT(w + 1, s.wire_count);
  EXPECT_EQ(s.wires[w + 1].code, FIL_FIRST);
  EXPECT_FLOAT_EQ(s.points[s.wires[w + 1].index][1], 0.0f);
  elem_ent_free(ENT_FACE, f);
}

TEST(TessCounts, ParameterPlaneCurvesOnSurfaces) {
  auto* tab = (ENT_TABCYL_BODY*)elem_ent_alloc(ENT_TABCYL, 1);
  auto* circle = (ENT_ARC_BODY*)elem_ent_alloc(ENT_ARC, 1);
  // A cylinder of radius 30 and height 50: u is the angle from 0 to 2 pi, v runs from 0 to 1 along
  // the direction.
  circle->A[0] = circle->B[1] = 30;
  circle->end = 2 * M_PI;
  tab->curve_kind = ENT_ARC, tab->curve = circle;
  tab->direction[2] = 50, tab->vmax = 1;
  ENT_LINE_BODY* around = line(0, 0.5, M_PI, 0.5);  // half a circle on the surface
  ENT_LINE_BODY* along = line(1, 0, 1, 1);          // a straight line on it
  int n_around = ent_uvcurve_npts(ENT_TABCYL, tab, ENT_LINE, around, 0.5);
  // A chord with a sag of 0.5 on radius 30 spans 2 * acos(1 - 0.5 / 30) = 0.366 rad, so half a
  // circle needs about 9 chords. The bounds leave room for rounding and refinement.
  EXPECT_GT(n_around, 8);
  EXPECT_LT(n_around, 40);
  EXPECT_GT(ent_uvcurve_npts(ENT_TABCYL, tab, ENT_LINE, around, 0.05), n_around);
  EXPECT_EQ(ent_uvcurve_npts(ENT_TABCYL, tab, ENT_LINE, along, 0.5), 2);
  EXPECT_EQ(ent_uvcurve_npts_f(ENT_TABCYL, tab, ENT_LINE, along, 0.5f), 2);
  // Chords: the half circle of radius 30 is 94 long; chords of at most 10.
  int chords = ent_uvcurve_chord_count(ENT_TABCYL, tab, ENT_LINE, around, 10);
  // A chord of 10 spans 2 * asin(10 / 60) = 0.335 rad; pi / 0.335 = 9.4, rounded up to 10 chords.
  EXPECT_EQ(chords, (int)std::ceil(M_PI / (2 * std::asin(10.0 / 60))));
  // A polyline on a plane: each segment stays one segment.
  auto* pl = plane_xy();
  auto* poly = polyline({0, 0, 0, 5, 0, 0, 5, 5, 0, 9, 7, 0});
  EXPECT_EQ(ent_uvcurve_npts(ENT_PLANE, pl, ENT_POLYLINE, poly, 0.01), 4);
  elem_ent_free(ENT_POLYLINE, poly);
  elem_ent_free(ENT_PLANE, pl);
  elem_ent_free(ENT_LINE, around);
  elem_ent_free(ENT_LINE, along);
  elem_ent_free(ENT_TABCYL, tab);
}

TEST_F(Tess, SeamOfACylinderInTheWrongCopyIsShifted) {
  auto* tab = (ENT_TABCYL_BODY*)elem_ent_alloc(ENT_TABCYL, 1);
  auto* circle = (ENT_ARC_BODY*)elem_ent_alloc(ENT_ARC, 1);
  circle->A[0] = circle->B[1] = 30;
  circle->end = 2 * M_PI;
  tab->curve_kind = ENT_ARC, tab->curve = circle;
  tab->direction[2] = 50, tab->vmax = 1;
  // Half the cylinder, from pi to 2 pi, its seam edge given at u = 0.
  ENT_FACE_BODY* f = face(ENT_TABCYL, tab, {{}});
  ENT_LOOP_BODY& loop = f->loops[0];
  loop.edges = (ENT_EDGE_BODY*)elem_ent_alloc(ENT_EDGE, 4);
  loop.edge_count = 4;
  // Each row is start u, start v, end u, end v. Edge 0 ends at (2 pi, 0) and edge 1 starts at (0,
  // 0): the same point on the cylinder, but a full period apart in the parameter plane.
  double e[4][4] = {{M_PI, 0, 2 * M_PI, 0}, {0, 0, 0, 1}, {2 * M_PI, 1, M_PI, 1}, {M_PI, 1, M_PI, 0}};
  for (int k = 0; k < 4; k++) {
    loop.edges[k].curve_kind = ENT_LINE;
    loop.edges[k].curve = line(e[k][0], e[k][1], e[k][2], e[k][3]);
  }
  ent_surf_facets(0, f, &s, 0.5f);
  // Edge 1 is moved by one period to join edge 0. Edge 2 already starts at u = 2 pi and must not
  // be moved as well.
  EXPECT_DOUBLE_EQ(loop.edges[1].u_shift, 2 * M_PI);
  EXPECT_EQ(loop.edges[2].u_shift, 0);
  for (int k = 0; k < 4; k++) EXPECT_EQ(loop.edges[k].sense, 1) << k;
  // The loop closes on its first point, and half the side is kept (less
  // the chords' shortfall at this tolerance).
  EXPECT_LT(area(s), M_PI * 30 * 50);
  // The facets are inscribed, so their area stays below pi * 30 * 50 = 4712, here by less than one
  // percent.
  EXPECT_GT(area(s), 0.99 * M_PI * 30 * 50);
  int first = ENT.cont.loops[0].first, end = ENT.cont.loops[0].end;
  // The last point kept must differ from the first, since a duplicate there would add an edge of
  // zero length to the loop.
  EXPECT_GT(std::hypot(ENT.uv.uv[end - 1][0] - ENT.uv.uv[first][0], ENT.uv.uv[end - 1][1] - ENT.uv.uv[first][1]),
            1e-8);
  elem_ent_free(ENT_FACE, f);
}

TEST(TessCut, SegmentCrossings) {
  // p to q is the edge and b to a the segment tested against it. Code 1 is a crossing, 2 returns
  // b, 3 returns a and 0 means no result. With b = (6, 1) and a = (6, 2) the line would meet the
  // edge at (6, 0), outside the segment, and the answer is b itself with code 2.
  struct Case {
    const char* what;
    double p[2], q[2], b[2], a[2];
    int code;
    double out[2];
  } cases[] = {
      {"interior", {0, 0}, {10, 0}, {5, -1}, {5, 1}, 1, {5, 0}},
      {"at b", {0, 0}, {10, 0}, {3, 0}, {3, 2}, 2, {3, 0}},
      {"at a", {0, 0}, {10, 0}, {4, 2}, {4, 0}, 3, {4, 0}},
      {"b inside, line meets the edge", {0, 0}, {10, 0}, {6, 1}, {6, 2}, 2, {6, 1}},
      {"parallel", {0, 0}, {10, 0}, {0, 1}, {10, 1}, 0, {0, 0}},
      {"past the edge", {0, 0}, {10, 0}, {12, -1}, {12, 1}, 0, {0, 0}},
      {"at the corner", {0, 0}, {10, 0}, {0, -1}, {0, 1}, 1, {0, 0}},
      {"edge of zero length", {1, 1}, {1, 1}, {0, 0}, {2, 2}, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    double out[2] = {0, 0};
    EXPECT_EQ(ent_seg_cross(c.p, c.q, c.b, c.a, out), c.code) << c.what;
    if (c.code) {
      EXPECT_NEAR(out[0], c.out[0], 1e-12) << c.what;
      EXPECT_NEAR(out[1], c.out[1], 1e-12) << c.what;
    }
  }
}

TEST(TessCut, FacetChecksAndPositions) {
  ent_uv_reset();
  ent_cont_size(1);
  // Points 2 and 3 coincide under different indices, so a repeated corner has to be found by its
  // coordinates.
  double pts[][2] = {{0, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 1}, {2, 2}};
  for (auto& p : pts) ent_uv_add(p);
  FACETTE quad{4, 0, 0, {0, 1, 2, 3}, {0, 1, 2, 3}};
  EXPECT_EQ(ent_facet_check(&quad), 1);
  EXPECT_EQ(quad.count, 3);  // the repeated corner goes
  EXPECT_EQ(quad.points[2], 2u);
  // Corners 2 and 3 are the same place, which leaves two distinct points and no facet.
  FACETTE tri{3, 0, 0, {0, 2, 3, 0}, {}};
  EXPECT_EQ(ent_facet_check(&tri), 0);
  FACETTE flat{3, 0, 0, {0, 2, 5, 0}, {}};  // three points on a line
  EXPECT_EQ(ent_facet_check(&flat), 0);
  FACETTE good{4, 0, 0, {0, 1, 2, 4}, {}};
  EXPECT_EQ(ent_facet_check(&good), 1);
  EXPECT_EQ(good.count, 4);

  // A loop round the unit square from (0, 0): a cell centred on its edge
  // stays, one outside goes, one inside stays.
  ent_cont_size(1);
  double sq[][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (auto& p : sq) ent_uv_add(p);
  ENT.cont.count = 1;
  // The resize emptied the uv buffer, so the square's points are 0 to 3 and the loop is the
  // half-open range 0 to 4. The cells' points are added behind it and leave it unchanged.
  ENT.cont.loops[0] = {0, 4};
  double cells[][4][2] = {{{0.9, 0.4}, {1.1, 0.4}, {1.1, 0.6}, {0.9, 0.6}},
                          {{2, 2}, {3, 2}, {3, 3}, {2, 3}},
                          {{0.2, 0.2}, {0.4, 0.2}, {0.4, 0.4}, {0.2, 0.4}},
                          {{-0.3, -0.1}, {-0.1, -0.1}, {-0.1, 0.1}, {-0.3, 0.1}}};
  // The fourth cell is centred on (-0.2, 0), on the line of the bottom edge but before its start,
  // and must count as outside.
  int expected[] = {1, 0, 1, 0};
  for (int c = 0; c < 4; c++) {
    FACETTE f{4, 0, 0, {}, {}};
    for (int k = 0; k < 4; k++) f.points[k] = (uint32_t)ent_uv_add(cells[c][k]);
    EXPECT_EQ(ent_facet_pos(nullptr, &f), expected[c]) << c;
  }
  ent_uv_free();
}

TEST(TessBuffers, ABufferThatCannotGrowEndsTheProgram) {
  // The facets would index points that are not there: exit code 1.
  auto overflow = [] {
    ent_uv_reset();
    double p[2] = {0, 0};
    ent_uv_add(p);
    // Marks the buffer as full, so the next add has to grow it; a step of more than 100 entries
    // would pass the largest 32-bit count.
    ENT.uv.cap = ENT.uv.count = INT32_MAX - 100;
    ent_uv_add(p);
  };
  // The call runs in a child process, so neither the exit nor the false count reaches the tests
  // that follow.
  EXPECT_EXIT(overflow(), ::testing::ExitedWithCode(1), "");
  ent_uv_reset();
  ent_cont_size(3);
  EXPECT_EQ(ENT.cont.cap, 3);
  double p[2] = {1, 2};
  // The return value is the new point's index. Equal points are not merged: the same p becomes 0
  // and then 1.
  EXPECT_EQ(ent_uv_add(p), 0);
  EXPECT_EQ(ent_uv_add(p), 1);
  EXPECT_EQ(ENT.uv.cap, 200);
  ent_cont_size(2);  // emptied, the capacity kept
  EXPECT_EQ(ENT.uv.count, 0);
  EXPECT_EQ(ENT.cont.cap, 3);
  ent_uv_free();
  EXPECT_EQ(ENT.uv.uv, nullptr);
}

// Exact areas of closed surfaces made as rational B-spline surfaces, meshed
// at the default model tolerance, whole and through the trimmed path.
TEST(TessAreas, SphereTorusAndCylinderWithinTwoThousandths) {
  msg_hook_status([](const char*) {});
  struct Case {
    const char* what;
    ENT_BSURF_BODY* (*make)();
    // 4 pi r^2 for the sphere, 4 pi^2 R r for the torus, and 2 pi r h for the cylinder, its side
    // without end discs.
    double exact;
  } cases[] = {
      {"sphere", [] { return sphere(400); }, 4 * M_PI * 400 * 400},
      {"torus", [] { return torus(300, 150); }, 4 * M_PI * M_PI * 300 * 150},
      {"cylinder", [] { return cylinder(80, 120); }, 2 * M_PI * 80 * 120},
  };
  for (const Case& c : cases) {
    for (bool trimmed : {false, true}) {
      ELEMENT* e = elem_slot(5);
      elem_free(e);
      e->kind = ELEM_IGES;
      EXPECT_FLOAT_EQ(e->tolerance, main_tolerance[1]);
      ENT_BSURF_BODY* s = c.make();
      // The trimming loop is the whole unit square of the parameter domain, so both paths must
      // arrive at the same exact area.
      if (trimmed) {
        elem_add_entity(e, 0, 0, ENT_FACE)->body = face(ENT_BSURF, s, {{0, 0, 1, 0, 1, 1, 0, 1}});
      } else {
        elem_add_face4(e, 0, 0, ENT_BSURF, s);
      }
      elem_facet(e, &e->solid, 0);
      double a = area(e->solid);
      EXPECT_NEAR(a / c.exact, 1.0, 0.002) << c.what << (trimmed ? " trimmed" : " whole");
      elem_free(e);
    }
  }
  msg_hook_status(nullptr);
}

}  // namespace
