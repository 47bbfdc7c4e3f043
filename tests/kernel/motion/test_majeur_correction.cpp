// Cutter radius compensation of a square, left and right, in the three
// working planes: the compensated path is the analytic offset path; the
// corners of 135 degrees are rounded, a U-turn is refused, a move along the
// normal keeps the offset, an arc cannot take compensation up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kernel/motion/majeur_motion.h"
#include "tests/kernel/test_motion_env.h"

namespace {

struct P {
  float x, y, z;
};

// Each motion record's point plus the offset recorded before it.
std::vector<P> compensated(TRAJET* t) {
  std::vector<P> r;
  float o[3] = {0, 0, 0};
  for (const TREC& x : t->records) {
    int type = x.code & 0xff;
    if (type == TREC_OFFSET) std::copy(x.values, x.values + 3, o);
    if (type >= TREC_POSITION && type <= TREC_ARC_CCW)
      r.push_back({x.values[0] + o[0], x.values[1] + o[1], x.values[2] + o[2]});
  }
  return r;
}

// A point (u, v) of the working plane in space, for G17, G18 and G19.
P in_plane(int plane, float u, float v) {
  if (plane == 2) return {v, 0, u};
  if (plane == 3) return {0, u, v};
  return {u, v, 0};
}

std::string go(int plane, float u, float v) {
  P p = in_plane(plane, u, v);
  return "GOTO/" + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) + "\n";
}

using Compensation = MotionEnv;

TEST_F(Compensation, SquareLeftAndRightInEveryPlane) {
  struct Case {
    const char* side;
    std::vector<std::pair<float, float>> ends;
  } cases[] = {
      // Inside: the corners close, the offset lines are intersected.
      {"LEFT", {{0, 0}, {15, 0}, {15, 15}, {5, 15}, {5, 5}, {20, 5}}},
      // Outside: the corners open and are extended to the lines' meeting point.
      {"RIGHT", {{0, 0}, {25, 0}, {25, 25}, {-5, 25}, {-5, -5}, {20, -5}}},
  };
  for (int plane = 1; plane <= 3; plane++) {
    for (const Case& c : cases) {
      std::string p = "ETAT.plane=" + std::to_string(plane) + "\nCUTCOM.val=5\n" + go(plane, 0, 0) + "CUTCOM/" +
                      c.side + "\n" + go(plane, 20, 0) + go(plane, 20, 20) + go(plane, 0, 20) + go(plane, 0, 0) +
                      go(plane, 20, 0);
      run(p);
      std::vector<P> got = compensated(trajet());
      ASSERT_EQ(got.size(), c.ends.size()) << plane << c.side;
      for (size_t k = 0; k < got.size(); k++) {
        P want = in_plane(plane, c.ends[k].first, c.ends[k].second);
        EXPECT_NEAR(got[k].x, want.x, 1e-3) << "plane " << plane << " " << c.side << " end " << k;
        EXPECT_NEAR(got[k].y, want.y, 1e-3) << "plane " << plane << " " << c.side << " end " << k;
        EXPECT_NEAR(got[k].z, want.z, 1e-3) << "plane " << plane << " " << c.side << " end " << k;
      }
      for (const std::string& e : errors()) EXPECT_EQ(e.find("compensation"), std::string::npos) << e;
    }
  }
}

TEST_F(Compensation, WideCornerIsRoundedAboutTheProgrammedPoint) {
  // Right of a path that turns left by 135 degrees at (40, 0).
  run("CUTCOM.val=5\nGOTO/0,0,0\nCUTCOM/RIGHT\nGOTO/20,0,0\nGOTO/40,0,0\nGOTO/30,10,0\n");
  std::vector<P> got = compensated(trajet());
  int on_arc = 0;
  for (const P& q : got)
    if (std::fabs(std::hypot(q.x - 40, q.y) - 5) < 1e-3 && q.y < -1e-3) on_arc++;
  EXPECT_GE(on_arc, 3);
  EXPECT_TRUE(errors().empty());
}

TEST_F(Compensation, UTurnZMoveAndArcTakeUp) {
  run("CUTCOM.val=5\nGOTO/0,0,0\nCUTCOM/LEFT\nGOTO/20,0,0\nGOTO/40,0,0\nGOTO/0,0,0\n");
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_EQ(errors()[0].rfind("ERROR impossible compensation : closed angle", 0), 0u);
  // A move along the normal keeps the offset of the move before it.
  run("CUTCOM.val=5\nGOTO/0,0,0\nCUTCOM/LEFT\nGOTO/20,0,0\nGOTO/40,0,0\nGOTO/40,0,-5\n");
  std::vector<P> got = compensated(trajet());
  ASSERT_EQ(got.size(), 4u);
  EXPECT_NEAR(got[3].y, 5.0f, 1e-4);
  EXPECT_NEAR(got[3].z, -5.0f, 1e-4);
  run("CUTCOM.val=5\nGOTO/10,0,0\nCUTCOM/LEFT\nGOCIR/0,0,0,0,0,1,10,0,10,0\n");
  ASSERT_FALSE(errors().empty());
  EXPECT_EQ(errors()[0].rfind("ERROR impossible compensation on circle", 0), 0u);
}

std::string cir(int plane, float cu, float cv, float sense, float r, float u, float v) {
  P c = in_plane(plane, cu, cv), e = in_plane(plane, u, v);
  P a = plane == 2 ? P{0, sense, 0} : plane == 3 ? P{sense, 0, 0} : P{0, 0, sense};
  char text[256];
  std::snprintf(text, sizeof text, "GOCIR/%g,%g,%g,%g,%g,%g,%g,%g,%g,%g\n", c.x, c.y, c.z, a.x, a.y, a.z, r, e.x, e.y,
                e.z);
  return text;
}

float distance(P p, P q) { return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z)); }

// A line and an arc meeting at a corner on the closing side, in each
// working plane, compensated to the left by 2: the offset line and the
// offset circle (radius 12 about (30, 0)) are cut at their meeting point.
TEST_F(Compensation, LineArcAndArcLineCornersMeetInThePlane) {
  const float m = std::sqrt(144.0f - 4.0f);
  for (int plane = 1; plane <= 3; plane++) {
    SCOPED_TRACE(plane);
    const P centre = in_plane(plane, 30, 0);
    // Line along +u, then an arc turning to +v (clockwise about (30, 0)).
    run("ETAT.plane=" + std::to_string(plane) + "\nCUTCOM.val=2\n" + go(plane, 0, 0) + "CUTCOM/LEFT\n" +
        go(plane, 10, 0) + go(plane, 20, 0) + cir(plane, 30, 0, -1, 10, 30, 10));
    std::vector<P> got = compensated(trajet());
    ASSERT_GE(got.size(), 5u);
    // Start, take-up to (10, 0), the line now ending where it meets the circle.
    P corner = in_plane(plane, 30 - m, 2);
    EXPECT_NEAR(distance(got[2], corner), 0, 1e-3);
    for (size_t k = 3; k < got.size(); k++) EXPECT_NEAR(distance(got[k], centre), 12, 1e-3) << k;
    EXPECT_NEAR(distance(got.back(), in_plane(plane, 30, 12)), 0, 1e-3);
    EXPECT_TRUE(errors().empty()) << errors()[0];

    // The arc, then a line turning to +v at its end: the arc now ends where
    // the offset line x = 28 meets its offset circle.
    run("ETAT.plane=" + std::to_string(plane) + "\nCUTCOM.val=2\n" + go(plane, 10, 0) + "CUTCOM/LEFT\n" +
        go(plane, 20, 0) + cir(plane, 30, 0, -1, 10, 30, 10) + go(plane, 30, 20));
    got = compensated(trajet());
    ASSERT_GE(got.size(), 5u);
    EXPECT_NEAR(distance(got[got.size() - 2], in_plane(plane, 28, m)), 0, 1e-3);
    EXPECT_NEAR(distance(got.back(), in_plane(plane, 28, 20)), 0, 1e-3);
    EXPECT_TRUE(errors().empty()) << errors()[0];
  }
}

}  // namespace
