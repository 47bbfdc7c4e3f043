/*
 * Checks curve evaluation, sampling and body checking on small hand-made entities. Curve results
 * are compared with closed forms or with a separate spline evaluator kept here, and sample counts
 * with the arc segment helper or a recorded sequence. The later tests break one rule per body and
 * follow it through fault detection, evaluation and acceptance, with status messages caught by a
 * hook. Refused bodies are freed by the acceptance call; the others are freed by the test or with
 * their element.
 */
#include "geometry/ent_curve.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "base/msg_hooks.h"
#include "base/msg_own.h"
#include "base/util2_geom.h"
#include "base/util2_vec.h"
#include "geometry/ent_bspline.h"
#include "geometry/elem_facet.h"
#include "geometry/ent_check.h"
#include "tests/geometry/ent_make.h"

namespace {

using namespace ent_make;

// De Boor's algorithm on homogeneous points: the reference the kernel is
// checked against.
void de_boor(const ENT_BSPLINE_BODY* b, double t, double out[3]) {
  int p = b->degree, n = b->count;
  const double* U = b->knots;
  // Parameters outside the knots take the value at the nearer end, so t = 9 on knots from 0 to 5
  // is evaluated at 5.
  t = std::min(std::max(t, U[0]), U[b->knot_count - 1]);
  // Finds the span with U[k] <= t < U[k + 1]. With the knots of cubic8 and t = 2.5, k goes from 3
  // to 5, since U[5] = 2 and U[6] = 3. The bound n - 1 keeps t at the last knot in the last span
  // instead of running past the poles.
  int k = p;
  while (k < n - 1 && !(t < U[k + 1])) k++;
  std::vector<std::array<double, 4>> d(p + 1);
  for (int j = 0; j <= p; j++) {
    const double* q = b->control + 4 * (k - p + j);
    // Poles are stored as x, y, z and weight with the position not yet multiplied, so it is
    // multiplied here and the last step divides it out again.
    d[j] = {q[0] * q[3], q[1] * q[3], q[2] * q[3], q[3]};
  }
  for (int r = 1; r <= p; r++)
    for (int j = p; j >= r; j--) {
      // j runs downwards so that d[j - 1] still holds the value of the previous level when d[j] is
      // overwritten.
      int i = k - p + j;
      double den = U[i + p - r + 1] - U[i];
      // Repeated knots give a width of 0; the factor is then taken as 0, which keeps d[j - 1].
      double a = den != 0 ? (t - U[i]) / den : 0;
      for (int c = 0; c < 4; c++) d[j][c] = (1 - a) * d[j - 1][c] + a * d[j][c];
    }
  for (int c = 0; c < 3; c++) out[c] = d[p][c] / d[p][3];
}

// Eight poles of degree 3 need 8 + 3 + 1 = 12 knots. The end knots are repeated four times, so the
// curve starts at x = 0 and ends at x = 70, and the unequal weights make it rational.
ENT_BSPLINE_BODY* cubic8() {
  return bspline(3, {0, 0, 0, 0, 1, 2, 3, 4, 5, 5, 5, 5},
                 {0, 0, 0, 1, 10, 5, 0, 2, 20, -5, 3, 0.5, 30, 0, 0, 1, 40, 8, -2, 3, 50, 2, 1, 1, 60, -3, 0, 0.7,
                  70, 0, 4, 1});
}

TEST(EntCurve, FullCirclesAndEllipses) {
  auto* a = (ENT_ARC_BODY*)elem_ent_alloc(ENT_ARC, 1);
  a->centre[0] = 5, a->centre[2] = 2;
  a->A[0] = 10, a->B[1] = 10;
  a->end = 2 * M_PI;
  double r[2];
  ent_curve_range(ENT_ARC, a, r);
  EXPECT_EQ(r[0], 0.0);
  EXPECT_DOUBLE_EQ(r[1], 2 * M_PI);
  int n = ent_curve_npts(ENT_ARC, a, 0.05);
  EXPECT_GE(n, 4);
  EXPECT_EQ(n, util2_arc_segments_d(2 * M_PI, 10, 0.05, 4));
  for (double t : {0.0, 0.3, 1.7, M_PI, 2 * M_PI}) {
    double p[3], d[3];
    EXPECT_EQ(ent_curve_tangent(ENT_ARC, a, t, p, d), 0);
    EXPECT_NEAR(std::hypot(p[0] - 5, p[1]), 10, 1e-12);
    EXPECT_NEAR(std::hypot(d[0], d[1]), 1, 1e-12);
    EXPECT_NEAR(d[0] * (p[0] - 5) + d[1] * p[1], 0, 1e-9);  // tangent along the circle
    EXPECT_GT(d[1] * (p[0] - 5) - d[0] * p[1], 0);           // counter-clockwise
  }
  // A circle of radius below 1e-4: 2 points; an ellipse is sampled as the
  // circle of its smaller semi-axis.
  a->A[0] = a->B[1] = 5e-5;
  EXPECT_EQ(ent_curve_npts(ENT_ARC, a, 0.05), 2);
  a->A[0] = 10, a->B[1] = 2;
  EXPECT_EQ(ent_curve_npts(ENT_ARC, a, 0.05), util2_arc_segments_d(2 * M_PI, 2, 0.05, 4));
  double p[3];
  ent_curve_point(ENT_ARC, a, M_PI / 2, p);
  EXPECT_NEAR(p[0], 5, 1e-12);
  EXPECT_NEAR(p[1], 2, 1e-12);
  float pf[3], rf[2];
  ent_curve_point_f(ENT_ARC, a, (float)M_PI, pf);
  ent_curve_range_f(ENT_ARC, a, rf);
  EXPECT_NEAR(pf[0], -5, 1e-5);
  EXPECT_FLOAT_EQ(rf[1], (float)(2 * M_PI));
  elem_ent_free(ENT_ARC, a);
}

TEST(EntCurve, CubicOfEightPolesAgainstDeBoorAndFiniteDifferences) {
  ENT_BSPLINE_BODY* b = cubic8();
  for (int i = -4; i <= 54; i++) {
    double t = i / 10.0, p[3], q[3], d[3];
    ent_curve_point(ENT_BSPLINE, b, t, p);
    de_boor(b, t, q);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(p[k], q[k], 1e-9) << t;
    // At the ends t - h or t + h would leave the knots and be clamped, so the difference would no
    // longer be central; the tangent is compared inside only.
    if (t <= 0.001 || t >= 4.999) continue;
    ASSERT_EQ(ent_curve_tangent(ENT_BSPLINE, b, t, p, d), 0);
    double h = 1e-6, a[3], c[3], fd[3];
    de_boor(b, t - h, a);
    de_boor(b, t + h, c);
    for (int k = 0; k < 3; k++) fd[k] = c[k] - a[k];
    util2_normalize_d(fd, 1e-12);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(d[k], fd[k], 1e-6) << t;
  }
  // Outside the knots: the clamped ends.
  double p[3];
  ent_curve_point(ENT_BSPLINE, b, 9, p);
  EXPECT_NEAR(p[0], 70, 1e-12);
  EXPECT_NEAR(p[2], 4, 1e-12);
  ent_curve_point(ENT_BSPLINE, b, -3, p);
  EXPECT_NEAR(p[0], 0, 1e-12);
  elem_ent_free(ENT_BSPLINE, b);
}

TEST(EntCurve, BasisOfRepeatedKnotsIsAPartitionOfUnity) {
  // Full multiplicity inside: the divisions by zero count as 0.
  std::vector<double> k = {0, 0, 0, 1, 1, 1, 2, 2, 2};
  // Row 2 of the tables holds the values of degree 2. Twenty rows leave room for degrees 0 to 19,
  // and degree 20 is refused with -1 at the end.
  double N[20][20], dN[20][20];
  for (double t : {0.0, 0.5, 1.0, 1.5, 2.0}) {
    int s = ent_bspline_basis(2, 9, k.data(), t, N, dN);
    double sum = 0;
    for (int j = 0; j <= 2; j++) {
      EXPECT_TRUE(std::isfinite(N[2][j]) && std::isfinite(dN[2][j]));
      sum += N[2][j];
    }
    EXPECT_NEAR(sum, 1, 1e-14) << t;
    EXPECT_GE(s, 2);
    EXPECT_LE(s, 5);
  }
  EXPECT_EQ(ent_bspline_span(2, 9, k.data(), 2.0), 5);  // last knot: last span
  EXPECT_EQ(ent_bspline_basis(20, 9, k.data(), 1.0, N, dN), -1);
}

TEST(EntCurve, SampleCountSequences) {
  // The counts tried from m = 3 for a cubic of 8 poles, recorded from the
  // parameter step of each test's second point.
  std::vector<int> tried;
  int calls = 0;
  // Each test of a count m starts at t = 0, which resets the call counter, and its second point
  // lies at 1 / (m - 1). A step of 1/3 is thus recorded as 4; rounding absorbs the error of the
  // division.
  auto at = [&](double t, double out[3]) {
    if (t == 0.0) calls = 0;
    if (++calls == 2) tried.push_back((int)std::lround(1 + 1.0 / t));
    out[0] = t, out[1] = t * t, out[2] = 0;  // a parabola: every test fails at tolerance 0
  };
  EXPECT_EQ(ent_npts_search(at, 0, 1, 3, 0.0), 102);
  // Each entry m is followed by m + m / 10 + 1 in whole numbers: 9 gives 10, 10 gives 12, 20 gives
  // 23. After 93 would come 103, and the search ends with 102.
  std::vector<int> expected = {4, 5, 6, 7, 8, 9, 10, 12, 14, 16, 18, 20, 23, 26, 29, 32, 36, 40, 45, 50, 56, 62, 69, 76, 84, 93};
  EXPECT_EQ(tried, expected);

  ENT_BSPLINE_BODY* b = cubic8();
  EXPECT_EQ(ent_curve_npts(ENT_BSPLINE, b, 1e3), 4);  // m = 4 and 5 pass
  int fine = ent_curve_npts(ENT_BSPLINE, b, 1e-9);
  EXPECT_LE(fine, 110);
  EXPECT_GT(fine, 50);
  int mid = ent_curve_npts(ENT_BSPLINE, b, 0.05);
  EXPECT_GT(mid, 4);
  EXPECT_LT(mid, fine);
  elem_ent_free(ENT_BSPLINE, b);

  // Degree 1: its control count, whatever the tolerance; drawn with n - 1 segments.
  ENT_BSPLINE_BODY* d1 = bspline(1, {0, 0, 1, 2, 3, 3}, {0, 0, 0, 1, 1, 5, 0, 1, 2, 0, 0, 1, 3, 5, 0, 1});
  EXPECT_EQ(ent_curve_npts(ENT_BSPLINE, d1, 1e-9), 4);
  EXPECT_EQ(ent_curve_npts(ENT_BSPLINE, d1, 100), 4);
  SOLID s;
  solid_init(&s);
  EXPECT_EQ(ent_wire_curve(7, ENT_BSPLINE, d1, &s, 0.5f), 4);
  ASSERT_EQ(s.wire_count, 5);
  EXPECT_EQ(s.wires[0].code, FIL_ENTITY);
  EXPECT_EQ(s.wires[0].index, 7);
  EXPECT_EQ(s.wires[1].code, FIL_FIRST);
  EXPECT_EQ(s.wires[2].code, FIL_NEXT);
  EXPECT_EQ(s.wires[4].code, FIL_LAST);
  EXPECT_FLOAT_EQ(s.points[s.wires[2].index][1], 5.0f);  // the polygon's corners
  solid_free(&s);
  elem_ent_free(ENT_BSPLINE, d1);
}

TEST(EntCurve, PolylineEnds) {
  auto* p = (ENT_POLYLINE_BODY*)elem_ent_alloc(ENT_POLYLINE, 1);
  p->count = 3;
  p->points = copy({0, 0, 0, 4, 0, 0, 4, 3, 0});
  // Three points give parameters 0 to 2: the whole part picks the segment and the rest is the
  // fraction along it.
  double q[3], d[3];
  ent_curve_point(ENT_POLYLINE, p, 2, q);  // segment 1 at fraction 1
  EXPECT_EQ(q[0], 4);
  EXPECT_EQ(q[1], 3);
  EXPECT_EQ(ent_curve_tangent(ENT_POLYLINE, p, 0.5, q, d), 0);
  EXPECT_EQ(d[0], 1);
  EXPECT_EQ(ent_curve_npts(ENT_POLYLINE, p, 0.1), 3);
  ent_curve_point(ENT_POLYLINE, p, NAN, q);  // the first segment, no crash
  elem_ent_free(ENT_POLYLINE, p);
}

// Collects status messages while an instance lives. The hook is a lambda without captures, so the
// list is static and shared: a second log would clear the lines of the first.
struct StatusLog {
  static std::vector<std::string>& lines() {
    static std::vector<std::string> l;
    return l;
  }
  StatusLog() {
    lines().clear();
    msg_hook_status([](const char* t) { lines().push_back(t ? t : ""); });
  }
  ~StatusLog() { msg_hook_status(nullptr); }
};

TEST(EntCheck, MalformedBodiesAreRejectedAndTheReaderGoesOn) {
  // make returns a new body that breaks a single rule, and key names the message expected for it.
  struct Case {
    const char* what;
    int kind;
    void* (*make)();
    const char* key;
  } cases[] = {
      {"degree 25", ENT_BSPLINE,
       []() -> void* {
         // 26 poles of degree 25 need 26 + 25 + 1 = 52 knots, so the counts agree and only the
         // degree is at fault.
         std::vector<double> k(52, 0.0), c(26 * 4, 1.0);
         for (int i = 26; i < 52; i++) k[i] = 1;
         return bspline(25, k, c);
       },
       "geometry.bspline_degree"},
      {"decreasing knots", ENT_BSPLINE,
       []() -> void* { return bspline(1, {0, 0, 2, 1, 3, 3}, std::vector<double>(16, 1.0)); }, "geometry.body_knots"},
      {"empty range", ENT_BSPLINE, []() -> void* { return bspline(1, {1, 1, 1, 1}, std::vector<double>(8, 1.0)); },
       "geometry.body_knots"},
      {"weight 0", ENT_BSPLINE,
       []() -> void* { return bspline(1, {0, 0, 1, 1}, {0, 0, 0, 1, 1, 0, 0, 0}); }, "geometry.body_weights"},
      {"knot count", ENT_BSPLINE, []() -> void* { return bspline(2, {0, 0, 0, 1, 1}, std::vector<double>(12, 1.0)); },
       "geometry.body_counts"},
      {"one-point polyline", ENT_POLYLINE,
       []() -> void* {
         auto* p = (ENT_POLYLINE_BODY*)elem_ent_alloc(ENT_POLYLINE, 1);
         p->count = 1;
         p->points = copy({1, 2, 3});
         return p;
       },
       "geometry.body_polyline"},
      {"NaN point", ENT_LINE,
       []() -> void* {
         auto* l = line(0, 0, 1, 1);
         l->end[2] = NAN;
         return l;
       },
       "geometry.body_number"},
      {"cylinder without its curve", ENT_TABCYL, []() -> void* { return elem_ent_alloc(ENT_TABCYL, 1); },
       "geometry.body_kind"},
      {"surface weight 0", ENT_BSURF,
       []() -> void* {
         ENT_BSURF_BODY* s = bicubic(5, 10);
         s->control[4 * 7 + 3] = 0;
         return s;
       },
       "geometry.body_weights"},
      {"face over a bad curve", ENT_FACE,
       []() -> void* {
         auto* pl = (ENT_PLANE_BODY*)elem_ent_alloc(ENT_PLANE, 1);
         pl->U[0] = pl->V[1] = pl->normal[2] = 1;
         // The plane is valid; the fault sits in the second edge of the loop, so it is found only
         // if the check goes down into the edge curves.
         ENT_FACE_BODY* f = face(ENT_PLANE, pl, {{0, 0, 1, 0, 1, 1}});
         ((ENT_LINE_BODY*)f->loops[0].edges[1].curve)->start[0] = INFINITY;
         return f;
       },
       "geometry.body_number"},
  };
  StatusLog log;
  for (const Case& c : cases) {
    // Evaluation has to come before acceptance, which frees a refused body.
    void* body = c.make();
    const char* fault = ent_body_fault(c.kind, body);
    ASSERT_NE(fault, nullptr) << c.what;
    EXPECT_STREQ(fault, c.key) << c.what;
    // Evaluating it anyway ends nothing and writes nothing.
    if (c.kind == ENT_BSPLINE) {
      double p[3] = {7, 7, 7}, d[3];
      ent_curve_point(ENT_BSPLINE, body, 0.5, p);
      ent_curve_tangent(ENT_BSPLINE, body, 0.5, p, d);
      if (std::string(c.key) == "geometry.bspline_degree") {
        EXPECT_EQ(p[0], 7);
        EXPECT_EQ(ent_curve_npts(ENT_BSPLINE, body, 0.1), 0);
      }
    }
    EXPECT_EQ(ent_body_accept(c.kind, body, 42), 0) << c.what;  // freed
  }
  ASSERT_EQ(log.lines().size(), std::size(cases));
  EXPECT_NE(log.lines()[0].find("NSPLINE  = 20"), std::string::npos);
  EXPECT_NE(log.lines()[0].find("42"), std::string::npos);

  // The next body is read as usual.
  ENT_BSPLINE_BODY* good = cubic8();
  EXPECT_EQ(ent_body_fault(ENT_BSPLINE, good), nullptr);
  EXPECT_EQ(ent_body_accept(ENT_BSPLINE, good, 43), 1);
  EXPECT_EQ(log.lines().size(), std::size(cases));
  elem_ent_free(ENT_BSPLINE, good);
  ENT_BSURF_BODY* s = sphere(10);
  EXPECT_EQ(ent_body_fault(ENT_BSURF, s), nullptr);
  elem_ent_free(ENT_BSURF, s);
}

TEST(EntCheck, AFaultyBodyInAnElementIsNotFacetted) {
  ELEMENT* e = elem_slot(3);
  elem_free(e);
  e->kind = ELEM_IGES;
  std::vector<double> k(52, 0.0), c(26 * 4, 1.0);
  for (int i = 26; i < 52; i++) k[i] = 1;
  // The faulty spline comes first, so the line is reached only if facetting goes on after it.
  elem_add_entity(e, 0, 0, ENT_BSPLINE)->body = bspline(25, k, c);
  elem_add_entity(e, 0, 0, ENT_LINE)->body = line(0, 0, 5, 5);
  StatusLog log;
  elem_facet(e, &e->solid, 0);
  EXPECT_EQ(e->solid.wire_count, 3);  // the line only
  elem_free(e);
}

}  // namespace
