// Cutter radius compensation of a square, left and right, in the three
// working planes: the compensated path is the analytic offset path; the
// corners of 135 degrees are rounded, a U-turn is refused, a move along the
// normal keeps the offset, an arc cannot take compensation up.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kernel/majeur_motion.h"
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

}  // namespace
