// The frame on the motion values, GOTO as GOCYCL, the GOLFT family and the
// circles of CL data, INDEX and COPY, as the GOTO macro sees the points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/simul.h"
#include "base/util2_vec.h"
#include "kernel/lang/action.h"
#include "kernel/motion/majeur.h"
#include "kernel/motion/majeur_motion.h"
#include "tests/kernel/test_motion_env.h"

namespace {

using MotionFrame = MotionEnv;

TEST_F(MotionFrame, TransAndTracutCarryPointsAndVectorsDifferently) {
  struct Case {
    const char* program;
    const char* tape;
  } cases[] = {
      {"TRANS/10,0,0\nGOTO/1,2,3\n", "X11. Y2. Z3.\n"},
      // A turn of 90 degrees about Z and a shift: the tip is turned and moved.
      {"M=MATRIX/0,-1,0,0,1,0,0,0,0,0,1,5\nTRACUT/M\nGOTO/1,2,3\nTRACUT/NOMORE\nGOTO/1,2,3\n",
       "X-2. Y1. Z8.\nX1. Y2. Z3.\n"},
      // NOMORE before any TRACUT/MATRIX gives back the identity, not zeros.
      {"TRACUT/NOMORE\nGOTO/1,2,3\n", "X1. Y2. Z3.\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.program), c.tape) << c.program;
}

TEST_F(MotionFrame, VectorsAreTurnedButNotShifted) {
  ETAT* e = mach_etat_current();
  ASSERT_NE(e, nullptr);
  const float frame[12] = {0, -1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 5};
  std::copy(frame, frame + 12, e->APT_DATUM);
  float v[3] = {1, 0, 0}, out[3];
  majeur_repere_point(1, v, out);
  EXPECT_FLOAT_EQ(out[1], 1.0f);
  EXPECT_FLOAT_EQ(out[2], 0.0f);
  majeur_repere_point(0, v, v);
  EXPECT_FLOAT_EQ(v[1], 1.0f);
  EXPECT_FLOAT_EQ(v[2], 5.0f);
}

// The identity frame copies plain values instead of turning them: every
// value, plain or not, in either frame, comes out as the frame's sums give it.
TEST_F(MotionFrame, PointsInTheIdentityFrameAreTheFrameSumsToTheBit) {
  ETAT* e = mach_etat_current();
  ASSERT_NE(e, nullptr);
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float frames[][12] = {
      {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
      {1, 0, 0, 0, 1, 0, 0, 0, 1, -0.0f, 2.5f, -7},
      {1, -0.0f, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
      {0, -1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 5},
  };
  const float values[][3] = {{1, 2, 3},       {-0.0f, 0, 0},     {0, -0.0f, -0.0f}, {1e-40f, -1e-40f, 3e38f},
                             {inf, 1, 2},     {1, -inf, 0},      {nan, 0, 1},       {0.1f, 0.25f, -1.5f},
                             {-0.0f, -0.0f, -0.0f}, {0, 0, nan}};
  for (const auto& frame : frames) {
    std::copy(frame, frame + 12, e->APT_DATUM);
    for (const auto& v : values)
      for (int mode = 0; mode < 2; mode++) {
        float want[3], got[3];
        util2_mxv(frame, v, want);
        if (mode == 0)
          for (int i = 0; i < 3; i++) want[i] += frame[9 + i];
        majeur_repere_point(mode, v, got);
        EXPECT_EQ(std::memcmp(want, got, sizeof want), 0) << mode << " " << v[0] << " " << v[1] << " " << v[2];
      }
  }
}

TEST_F(MotionFrame, IndexCopyRepeatsTheRangeShifted) {
  std::string tape = run(
      "INDEX/1\nGOTO/1,0,0\nGOTO/2,0,0\nINDEX/1,NOMORE\nCOPY/1,TRANSL,10,0,0,3\nGOTO/0,0,0\n");
  EXPECT_EQ(tape,
            "X1. Y0. Z0.\nX2. Y0. Z0.\nX11. Y0. Z0.\nX12. Y0. Z0.\nX21. Y0. Z0.\nX22. Y0. Z0.\n"
            "X31. Y0. Z0.\nX32. Y0. Z0.\nX0. Y0. Z0.\n");
  EXPECT_TRUE(errors().empty());
}

TEST_F(MotionFrame, CopyTurnsEachCopyOneStepFurther) {
  std::string tape = run("INDEX/1\nGOTO/1,0,0\nINDEX/1,NOMORE\nCOPY/1,XYROT,90,2\nGOTO/5,0,0\n");
  EXPECT_EQ(tape, "X1. Y0. Z0.\nX0. Y1. Z0.\nX-1. Y0. Z0.\nX5. Y0. Z0.\n");
}

TEST_F(MotionFrame, IndexAndCopyErrors) {
  struct Case {
    const char* program;
    const char* tape;
    const char* error;
  } cases[] = {
      {"INDEX/1\nINDEX/1\nGOTO/1,0,0\n", "X1. Y0. Z0.\n", "ERROR this index already exist : 1"},
      {"COPY/4,SAME,2\nGOTO/1,0,0\n", "X1. Y0. Z0.\n", "ERROR this index doesn't exist : 4"},
      {"INDEX/2,NOMORE\nGOTO/1,0,0\n", "X1. Y0. Z0.\n", "ERROR this index doesn't exist : 2"},
      // A count below one makes no copy instead of looping for ever.
      {"INDEX/1\nGOTO/1,0,0\nINDEX/1,NOMORE\nCOPY/1,SAME,0\nGOTO/2,0,0\n", "X1. Y0. Z0.\nX2. Y0. Z0.\n",
       "ERROR the copy count must be at least 1 : 0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.program), c.tape) << c.program;
    ASSERT_EQ(errors().size(), 1u) << c.program;
    EXPECT_EQ(errors()[0], c.error);
  }
  // An idle range ends without effect.
  EXPECT_EQ(run("INDEX/1\nGOTO/1,0,0\nINDEX/1,NOMORE\nGOTO/2,0,0\n"), "X1. Y0. Z0.\nX2. Y0. Z0.\n");
  EXPECT_TRUE(errors().empty());
}

TEST_F(MotionFrame, PositnSkipsToTheNextStatementOfThatWord) {
  // 1037 is TRANS: the two GOTO before it are skipped.
  EXPECT_EQ(run("POSITN/1037\nGOTO/1,0,0\nGOTO/2,0,0\nTRANS/0,0,1\nGOTO/3,0,0\n"), "X3. Y0. Z1.\n");
  // No such statement: the search ends at the end of the file.
  EXPECT_EQ(run("POSITN/1038\nGOTO/1,0,0\n"), "");
}

TEST_F(MotionFrame, CycleTurnsGotoIntoGocycl) {
  EXPECT_EQ(run("ETAT.cycle=1\nTRANS/1,0,0\nGOTO/1,2,3\n"), "CYCL X2. Y2. Z3.\n");
}

TEST_F(MotionFrame, GolftEndsAtTheCheckLineOnTheSideOfTravel) {
  const char* setup = "C1=CIRCLE/0,0,0,10\nL1=LINE/0,-20,0,0,20,0\nETAT.pts[1]=10\nINDIRV/0,1,0\n";
  EXPECT_EQ(run(std::string(setup) + "GOLFT/C1,L1\n"), "CIR 0. 0. 1. R10. X0. Y10. Z0.\n");
  EXPECT_EQ(run(std::string(setup) + "GORGT/C1,L1,ON,1\n"), "CIR 0. 0. 1. R10. X0. Y-10. Z0.\n");
  // No drive circle, or a check line that misses it: reported, no move.
  EXPECT_EQ(run(std::string(setup) + "GOFWD/L1\n"), "");
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_EQ(errors()[0], "ERROR GOXX syntaxe");
  EXPECT_EQ(run(std::string(setup) + "L2=LINE/20,-20,0,20,20,0\nGOFWD/C1,L2\n"), "");
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_EQ(errors()[0], "ERROR impossible circle definition");
}

TEST_F(MotionFrame, PendingCircleDataSwallowGotoWithOneMessage) {
  EXPECT_EQ(run("GOCIR/0,0,0,0,0,1,10\nGOTO/10,0,0\nGOTO/0,10,0\n"), "");
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_EQ(errors()[0], "ERROR circle waiting for its points: the following GOTO are taken as circle points");
  EXPECT_EQ(majeur_cercle_cl_etat.state, 1);
  EXPECT_EQ(majeur_cercle_cl_etat.count, 2);
}

// Circle data followed by its points, as each CL type writes them in an APT
// text: PTC lists the further points on lines of four blanks, GOELAN and
// UG give one point; the axis follows the direction of travel.
TEST_F(MotionFrame, ClCircleIsCompletedByTheClType) {
  struct Case {
    const char* type;
    const char* program;
    const char* tape;
  } cases[] = {
      {"PTC", "GOTO/10,0,0\nGOCIR/0,0,0,0,0,1,10\nGOTO/0,10,0\n    -10,0,0\n    0,-10,0\nGOTO/20,0,0\n",
       "X10. Y0. Z0.\nCIR 0. 0. 1. R10. X0. Y-10. Z0.\nX20. Y0. Z0.\n"},
      // The axis given is turned to the direction of travel.
      {"PTC", "GOTO/10,0,0\nGOCIR/0,0,0,0,0,-1,10\nGOTO/0,10,0\n    -10,0,0\n", "X10. Y0. Z0.\nCIR 0. 0. 1. R10. X-10. Y0. Z0.\n"},
      {"PTC", "GOTO/-10,0,0\nGOCIR/0,0,0,0,0,1,10\nGOTO/0,10,0\n    10,0,0\n", "X-10. Y0. Z0.\nCIR 0. 0. -1. R10. X10. Y0. Z0.\n"},
      // One point: the circle as given, the next GOTO a move again.
      {"GOELAN", "GOTO/10,0,0\nGOCIR/0,0,0,0,0,1,10\nGOTO/0,10,0\nGOTO/0,20,0\n",
       "X10. Y0. Z0.\nCIR 0. 0. 1. R10. X0. Y10. Z0.\nX0. Y20. Z0.\n"},
      {"UG", "GOTO/10,0,0\nGOCIR/0,0,0,0,0,-1,10\nGOTO/0,-10,0\n", "X10. Y0. Z0.\nCIR 0. 0. -1. R10. X0. Y-10. Z0.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + "\n" + c.program);
    simul_set_field(simul_get(0)->CLTYPE, c.type);
    EXPECT_EQ(run(c.program), c.tape);
    EXPECT_TRUE(errors().empty()) << errors()[0];
    EXPECT_EQ(majeur_cercle_cl_etat.state, 0);
  }
  simul_set_field(simul_get(0)->CLTYPE, "");
}

// The binary CL reader completes the circle at its next motion record: for
// CADDS the circle is the one through the first, second and last points;
// other types keep the circle data and only turn the axis.
TEST_F(MotionFrame, ClCircleCompletionOfTheBinaryReader) {
  struct Case {
    const char* type;
    float centre[3], axis[3], radius;
  } cases[] = {
      {"CADDS", {0, 0, 0}, {0, 0, 1}, 10},
      {"IBM", {5, 5, 0}, {0, 0, -1}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    simul_set_field(simul_get(0)->CLTYPE, c.type);
    MAJEUR_CERCLE_CL& k = majeur_cercle_cl_etat;
    k = MAJEUR_CERCLE_CL{};
    k.state = 1;
    const float centre[3] = {5, 5, 0}, axis[3] = {0, 0, -1};
    std::copy(centre, centre + 3, k.centre);
    std::copy(axis, axis + 3, k.axis);
    k.radius = 3;
    // Points on a circle of radius 10 about the origin, collinear with
    // (5, 5, 0) for the first two: the travel gives no axis there.
    const float pts[3][3] = {{10, 0, 0}, {0, 10, 0}, {-10, 0, 0}};
    for (int i = 0; i < 3; i++) std::copy(pts[i], pts[i] + 3, k.points[i]);
    k.count = 3;
    ACTION* a = &action_pile[0];
    majeur_cercle_cl(0, a);
    EXPECT_EQ(k.state, 1);   // mode 0 leaves circle data waiting
    majeur_cercle_cl(1, a);
    EXPECT_EQ(k.state, 2);
    majeur_cercle_cl(0, a);
    EXPECT_EQ(k.state, 0);
    ASSERT_NE(a->major, nullptr);
    EXPECT_STREQ(a->major->name, "GOCIR");
    ASSERT_EQ(a->slots[0].count, 10);
    const float* v = a->slots[0].values;
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(v[i], c.centre[i], 1e-4) << i;
      EXPECT_NEAR(v[3 + i], c.axis[i], 1e-4) << i;
      EXPECT_NEAR(v[7 + i], pts[2][i], 1e-4) << i;
    }
    EXPECT_NEAR(v[6], c.radius, 1e-4);
  }
  // Completed without a point: reported, no circle.
  majeur_cercle_cl_etat = MAJEUR_CERCLE_CL{};
  majeur_cercle_cl_etat.state = 2;
  motion_test_shown().clear();
  majeur_cercle_cl(0, &action_pile[0]);
  EXPECT_EQ(errors(), std::vector<std::string>{"ERROR impossible circle definition"});
  simul_set_field(simul_get(0)->CLTYPE, "");
}

}  // namespace
