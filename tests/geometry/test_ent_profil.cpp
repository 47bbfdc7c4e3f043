/*
 * Reads profile text files into point lists and turns those profiles into solids about an axis.
 * Each segment is stored with its own two points, so a corner appears twice and neighbouring
 * segments can keep different normals. The sweep tests write a temporary file, read it, set the
 * axis and then sweep; bounds are read only after col_build has run.
 */
#include "geometry/ent_profil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/msg_hooks.h"
#include "base/util2_geom.h"
#include "geometry/col.h"
#include "tests/support/tmpdir.h"

namespace {

// Frees the points when a test ends, even early on a failed assertion. It uses std::free, so the
// reader must allocate them with malloc or its kin.
struct Profile {
  PROFIL p = {0, 0, 0, nullptr};
  ~Profile() { std::free(p.points); }
};

TEST(EntProfil, PointFilesTable) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<float> xy;  // x, y of every point read
  } cases[] = {
      {"square", "0 0\n10 0\n10 10\n0 10\n", {0, 0, 10, 0, 10, 0, 10, 10, 10, 10, 0, 10, 0, 10, 0, 0}},
      {"square closed", "0 0\n10 0\n10 10\n0 10\n0 0\n",
       {0, 0, 10, 0, 10, 0, 10, 10, 10, 10, 0, 10, 0, 10, 0, 0}},
      {"single line", "5 5\n", {}},
      {"comments, extra values, exponent, tab", "# heading\n10 20 30\n1e1 5\n3\t4\n0 0\n\n20 0\n",
       {10, 20, 0, 0, 0, 0, 20, 0, 20, 0, 10, 20}},
  };
  // Four corners give 4 segments and 8 points, with the closing segment added unless the file
  // already returns to its start. In the last case the third value of a line is ignored, and the
  // exponent and tab lines give no point: 10 20, 0 0 and 20 0 remain.
  for (const Case& c : cases) {
    TestTmpDir tmp;
    test_write_file(tmp / "p.rev", c.text);
    Profile pr;
    ASSERT_EQ(ent_profil_read((tmp / "p.rev").c_str(), &pr.p, 4), 0) << c.name;
    ASSERT_EQ(pr.p.count * 2, (int)c.xy.size()) << c.name;
    for (int i = 0; i < pr.p.count; i++) {
      EXPECT_FLOAT_EQ(pr.p.points[i].x, c.xy[2 * i]) << c.name << " " << i;
      EXPECT_FLOAT_EQ(pr.p.points[i].y, c.xy[2 * i + 1]) << c.name << " " << i;
      EXPECT_EQ(pr.p.points[i].colour, 4);
    }
  }
}

TEST(EntProfil, SegmentNormalsPointToTheRightOfTheReadingDirection) {
  TestTmpDir tmp;
  test_write_file(tmp / "p.rev", "0 0\n10 0\n10 10\n0 10\n");
  Profile pr;
  ASSERT_EQ(ent_profil_read((tmp / "p.rev").c_str(), &pr.p, 0), 0);
  // Counter-clockwise reading: the first segment (0,0)-(10,0) gets (0, 1)
  // from a = (10, 0), b = (0, 0): ((a.y - b.y), (b.x - a.x)) / L.
  EXPECT_FLOAT_EQ(pr.p.points[0].nx, 0.0f);
  EXPECT_FLOAT_EQ(pr.p.points[0].ny, -1.0f);
  EXPECT_FLOAT_EQ(pr.p.points[1].ny, -1.0f);
  EXPECT_FLOAT_EQ(pr.p.points[2].nx, 1.0f);  // (10,0)-(10,10)
  EXPECT_FLOAT_EQ(pr.p.points[7].nx, -1.0f); // closing (0,10)-(0,0)
}

TEST(EntProfil, UnreadableFileIsReported) {
  std::string shown;
  static std::string* sink;
  // The hook lambda captures nothing and reaches the string through this static pointer, so it
  // must be unhooked before the string goes out of scope.
  sink = &shown;
  msg_hook_status([](const char* t) { *sink = t; });
  Profile pr;
  EXPECT_EQ(ent_profil_read("/nonexistent/dir/p.rev", &pr.p, 0), 1);
  msg_hook_status(nullptr);
  EXPECT_NE(shown.find("p.rev"), std::string::npos);
  EXPECT_EQ(pr.p.count, 0);
}

TEST(EntRevWires, RectangleTurnedAboutZ) {
  // Radius 0 to 10, height 0 to 5: the bottom and top run out from the axis.
  TestTmpDir tmp;
  test_write_file(tmp / "r.rev", "0 0\n10 0\n10 5\n0 5\n");
  Profile pr;
  ASSERT_EQ(ent_profil_read((tmp / "r.rev").c_str(), &pr.p, 0), 0);
  pr.p.axis = 3;
  SOLID s;
  solid_init(&s);
  ent_rev_wires(7, &pr.p, &s, 0.5f);
  int q = util2_arc_segments((float)(M_PI / 2), 10.0f, 0.5f, 3);
  // Each ring has 4 quarters of q steps, plus one point that repeats the start.
  int R = 4 * q + 1;
  EXPECT_EQ(s.point_count, 8 * R);
  EXPECT_EQ(s.normal_count, 8 * R);
  // Segments 0-1 (bottom), 2-3 (side), 4-5 (top); 6-7 lies on the axis.
  int tri = 0, quad = 0;
  for (int i = 0; i < s.facet_count; i++) {
    EXPECT_GE(s.facets[i].count, 3);
    EXPECT_EQ(s.facets[i].entity, 7);
    (s.facets[i].count == 3 ? tri : quad)++;
  }
  // Bottom and top each touch the axis at one end, so their R - 1 steps give triangles; the side
  // gives quads and the segment on the axis nothing.
  EXPECT_EQ(tri, 2 * (R - 1));
  EXPECT_EQ(quad, R - 1);
  col_build(&s);
  EXPECT_NEAR(s.bounds_max[0], 10.0f, 1e-4);
  EXPECT_NEAR(s.bounds_min[1], -10.0f, 1e-4);
  EXPECT_NEAR(s.bounds_max[2], 5.0f, 1e-4);
  solid_free(&s);
}

TEST(EntRevWires, AMisreadHugeRadiusKeepsARingOfBoundedSize) {
  TestTmpDir tmp;
  test_write_file(tmp / "r.rev", "8888888888888888888888888880 0\n1010 5\n");
  Profile pr;
  ASSERT_EQ(ent_profil_read((tmp / "r.rev").c_str(), &pr.p, 0), 0);
  pr.p.axis = 3;
  SOLID s;
  solid_init(&s);
  ent_rev_wires(0, &pr.p, &s, 0.5f);
  // 4001 = 4 * 1000 + 1: the steps per quarter stop at 1000 for this radius.
  EXPECT_EQ(s.point_count, pr.p.count * 4001);
  solid_free(&s);
}

TEST(EntRevWires, AxisMappingAndSmallRadius) {
  struct Case {
    int axis;
    int along;  // the coordinate the profile's y runs on
  } cases[] = {{1, 0}, {2, 1}, {3, 2}};
  for (const Case& c : cases) {
    TestTmpDir tmp;
    test_write_file(tmp / "r.rev", "0.3 0\n0.3 40\n");
    Profile pr;
    ASSERT_EQ(ent_profil_read((tmp / "r.rev").c_str(), &pr.p, 0), 0);
    pr.p.axis = c.axis;
    SOLID s;
    solid_init(&s);
    ent_rev_wires(0, &pr.p, &s, 0.5f);
    // Two file points give a segment and its way back, hence 4 rings of 4 * 3 + 1 = 13 points.
    EXPECT_EQ(s.point_count, 4 * 13);  // radius below the tolerance: 3 per quarter
    col_build(&s);
    EXPECT_NEAR(s.bounds_max[c.along], 40.0f, 1e-3) << c.axis;
    solid_free(&s);
  }
  Profile empty;
  SOLID s;
  solid_init(&s);
  ent_rev_wires(0, &empty.p, &s, 0.5f);  // nothing to turn
  EXPECT_EQ(s.point_count, 0);
  solid_free(&s);
}

}  // namespace
