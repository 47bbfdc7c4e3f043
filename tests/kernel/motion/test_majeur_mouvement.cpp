// The moves of a 3-axis mill: start records, rapid and feed records chosen
// by the mode, the staged rapid, link times, and a macro that writes G0 or
// G1 from ETAT.move and F only when the feed changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kernel/machine/kin.h"
#include "kernel/motion/majeur_motion.h"
#include "tests/kernel/test_motion_env.h"

namespace {

struct Move {
  int type;
  float x, y, z;
  bool intermediate;
};

// The motion records of the last run (types 2 to 6).
std::vector<Move> moves(TRAJET* t) {
  std::vector<Move> r;
  for (const TREC& x : t->records) {
    int type = x.code & 0xff;
    if (type >= TREC_POSITION && type <= TREC_ARC_CCW)
      r.push_back({type, x.values[0], x.values[1], x.values[2], (x.code & TREC_INTERMEDIATE) != 0});
  }
  return r;
}

// The time of the statement that begins at that line, with the links of the
// macros it ran.
float link_time(TRAJET* t, const std::string& program, const std::string& line) {
  uint32_t offset = (uint32_t)program.find(line);
  float sum = 0;
  bool in = false;
  for (const TLIEN& l : t->links) {
    if (l.level == 0) in = l.source_offset == offset;
    if (in) sum += l.time;
  }
  return sum;
}

std::string set_axes(const std::vector<float>& a) {
  std::string r;
  for (int i = 0; i < 3; i++) r += "ETAT.xyzabc[" + std::to_string(i + 1) + "]=" + std::to_string(a[(size_t)i]) + "\n";
  return r;
}

bool has(const std::vector<std::string>& v, const std::string& text) {
  for (const std::string& s : v)
    if (s.rfind(text, 0) == 0) return true;
  return false;
}

struct Moves : MotionEnv {
  // Axis values of the channel that bring the tip to a point.
  std::vector<float> axes_of(float x, float y, float z) {
    run("FROM/" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z) + "\n");
    return std::vector<float>(etat()->xyzabc, etat()->xyzabc + 9);
  }
};

TEST_F(Moves, StartThenFeedAndOneRapid) {
  std::string p = "FROM/0,0,0\nFEDRAT/IPM,1000\nGOTO/100,0,0\nRAPID\nGOTO/100,50,0\nGOTO/0,50,0\n";
  run(p);
  std::vector<Move> m = moves(trajet());
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[0].type, TREC_POSITION);
  EXPECT_EQ(m[1].type, TREC_FEED);
  EXPECT_FLOAT_EQ(m[1].x, 100.0f);
  // RAPID lasts one move.
  EXPECT_EQ(m[2].type, TREC_RAPID);
  EXPECT_FLOAT_EQ(m[2].y, 50.0f);
  EXPECT_EQ(m[3].type, TREC_FEED);
  EXPECT_FLOAT_EQ(m[3].x, 0.0f);
  EXPECT_FLOAT_EQ(link_time(trajet(), p, "FROM"), 0.0f);
  EXPECT_NEAR(link_time(trajet(), p, "GOTO/100,0,0"), 0.1f, 1e-6);
  // A rapid at the axes' maximum feed (12000 for Y).
  EXPECT_NEAR(link_time(trajet(), p, "GOTO/100,50,0"), 50.0f / 12000, 1e-6);
  EXPECT_NEAR(link_time(trajet(), p, "GOTO/0,50,0"), 0.1f, 1e-6);
  EXPECT_TRUE(errors().empty());
}

TEST_F(Moves, FirstGotoOnlyStartsThePathAndGodltaAddsToTheTip) {
  std::string p = "GOTO/10,20,30\nGODLTA/1,2,3\nGODLTA/1,2\n";
  run(p);
  std::vector<Move> m = moves(trajet());
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].type, TREC_POSITION);
  EXPECT_EQ(m[1].type, TREC_FEED);
  EXPECT_FLOAT_EQ(m[1].x, 11.0f);
  EXPECT_FLOAT_EQ(m[1].y, 22.0f);
  EXPECT_FLOAT_EQ(m[1].z, 33.0f);
}

TEST_F(Moves, PartialToolAxisIsCompletedFromTheState) {
  // Four values: the tool axis takes j and k from the state, not from
  // values past the statement.
  run("GOTO/0,0,0,0,0,1\nGOTO/1,0,0,0,5,7,9,9\nGOTO/2,0,0,0\n");
  EXPECT_FLOAT_EQ(etat()->pts[0], 2.0f);
  EXPECT_NEAR(etat()->pts[5], 1.0f, 1e-5);
  EXPECT_NEAR(etat()->pts[3], 0.0f, 1e-5);
}

TEST_F(Moves, StatementInErrorMovesNothing) {
  // One or two values, no VALUE slot, minor words that are no numbers:
  // each is reported and moves nothing, neither the macro nor the built-in.
  run("GOTO/1,2,3\nGOTO/10,10\nGOTO/7\nGOTO/A,B,C\nGOTO/4,5,6\n");
  std::vector<Move> m = moves(trajet());
  ASSERT_EQ(m.size(), 2u);
  EXPECT_FLOAT_EQ(m[1].x, 4.0f);
  EXPECT_FLOAT_EQ(m[1].y, 5.0f);
  EXPECT_FLOAT_EQ(m[1].z, 6.0f);
  EXPECT_TRUE(has(errors(), "ERROR GOTO syntaxe"));
  run("GOTO/1,2,3\nGOTO/10,10\n");
  EXPECT_EQ(moves(trajet()).size(), 1u);
  EXPECT_FLOAT_EQ(etat()->pts[0], 1.0f);
  EXPECT_FLOAT_EQ(etat()->pts[1], 2.0f);
}

TEST_F(Moves, StagedRapidMovesEachAxisAtItsFeed) {
  cn->moderapide = 1;
  // Travel times 1, 2 and 3 thousandths of a minute for X, Y and Z.
  std::vector<float> s0 = axes_of(0, 0, 0), end = s0;
  end[0] += 12, end[1] += 24, end[2] -= 24;
  std::string p = "FROM/0,0,0\n" + set_axes(end) + "MOVE/0\n";
  run(p);
  std::vector<Move> m = moves(trajet());
  ASSERT_EQ(m.size(), 4u);
  const float steps[3][3] = {{12, 12, -8}, {12, 24, -16}, {12, 24, -24}};
  float a[9] = {}, tip0[9], tip[9];
  std::copy(s0.begin(), s0.end(), a);
  kin_axes_to_pts(a, tip0);
  for (int k = 0; k < 3; k++) {
    for (int i = 0; i < 3; i++) a[i] = s0[(size_t)i] + steps[k][i];
    kin_axes_to_pts(a, tip);
    EXPECT_EQ(m[(size_t)k + 1].type, TREC_RAPID);
    EXPECT_NEAR(m[(size_t)k + 1].x - m[0].x, tip[0] - tip0[0], 1e-3) << k;
    EXPECT_NEAR(m[(size_t)k + 1].y - m[0].y, tip[1] - tip0[1], 1e-3) << k;
    EXPECT_NEAR(m[(size_t)k + 1].z - m[0].z, tip[2] - tip0[2], 1e-3) << k;
  }
  // The statement's link holds the time of its three moves.
  EXPECT_NEAR(link_time(trajet(), p, "MOVE/0"), 0.003f, 1e-6);
}

TEST_F(Moves, GocirLayoutsAndErrors) {
  run("GOTO/10,0,0\nGOCIR/0,0,0,0,0,1,10,0,10,0\n");
  std::vector<Move> m = moves(trajet());
  ASSERT_GT(m.size(), 10u);
  EXPECT_NEAR(m.back().x, 0.0f, 1e-4);
  EXPECT_NEAR(m.back().y, 10.0f, 1e-4);
  EXPECT_NEAR(etat()->pts[1], 10.0f, 1e-4);
  size_t before = m.size();
  // Nine values: no layout of GOCIR; nothing moves.
  run("GOTO/10,0,0\nGOCIR/0,0,0,0,0,1,10,0,10\n");
  EXPECT_TRUE(has(errors(), "ERROR GOCIR syntaxe"));
  EXPECT_EQ(moves(trajet()).size(), 1u);
  run("GOTO/10,0,0\nGOCIR/0,0,0,0,0,1,100000,0,10,0\n");
  EXPECT_TRUE(has(errors(), "ERROR too big radius circle"));
  EXPECT_GE(moves(trajet()).size(), before);
}

TEST_F(Moves, ThreePointCircle) {
  // Last recorded (10,0,0), saved (0,10,0), current axes at (-10,0,0).
  std::string p = "GOTO/0,10,0\nGOCIR/1\nGOTO/10,0,0\n" + set_axes(axes_of(-10, 0, 0)) + "GOCIR/2\n";
  run(p);
  // Written in the APT text, both forms also meet the check of GOCIR values.
  for (const std::string& e : errors()) EXPECT_EQ(e.rfind("ERROR GOCIR syntaxe", 0), 0u) << e;
  std::vector<Move> m = moves(trajet());
  int arc = 0;
  for (const Move& x : m)
    if (x.type == TREC_ARC_CW || x.type == TREC_ARC_CCW) {
      arc++;
      EXPECT_NEAR(std::hypot(x.x, x.y), 10.0f, 1e-3);
    }
  EXPECT_GT(arc, 20);
  EXPECT_NEAR(m.back().x, -10.0f, 1e-3);
  run("GOTO/20,0,0\nGOCIR/1\nGOTO/10,0,0\n" + set_axes(axes_of(30, 0, 0)) + "GOCIR/2\n");
  EXPECT_TRUE(has(errors(), "ERROR impossible circle definition"));
}

struct MacroTape : MotionEnv {
  void prepare() override {
    macro("GOTO",
          "IF(ETAT.move = 0) THEN\n"
          "WRITEF/'G0 X'+FORMAT(1,VAL('VALUE',1))+' Y'+FORMAT(1,VAL('VALUE',2))+' Z'+FORMAT(1,VAL('VALUE',3))\n"
          "ELSEIF(FEDRAT.upm # LASTF) THEN\n"
          "WRITEF/'G1 X'+FORMAT(1,VAL('VALUE',1))+' Y'+FORMAT(1,VAL('VALUE',2))+' Z'+FORMAT(1,VAL('VALUE',3))+' F'+FORMAT(2,FEDRAT.upm)\n"
          "LASTF = FEDRAT.upm\n"
          "ELSE\n"
          "WRITEF/'G1 X'+FORMAT(1,VAL('VALUE',1))+' Y'+FORMAT(1,VAL('VALUE',2))+' Z'+FORMAT(1,VAL('VALUE',3))\n"
          "ENDIF\n"
          "GOTO\n");
    macro("GODLTA",
          "GODLTA\n"
          "WRITEF/'G1 X'+FORMAT(1,ETAT.pts[1])+' Y'+FORMAT(1,ETAT.pts[2])+' Z'+FORMAT(1,ETAT.pts[3])\n");
  }
};

TEST_F(MacroTape, RapidFeedAndDeltaSequence) {
  std::string tape = run(
      "FEDRAT/IPM,500\nRAPID\nGOTO/0,0,5\nGOTO/0,0,-2\nGOTO/10,0,-2\nFEDRAT/IPM,500\nGOTO/10,10,-2\n"
      "FEDRAT/IPM,800\nGOTO/0,10,-2\nGODLTA/0,0,7\nRAPID\nGOTO/0,0,5\n");
  EXPECT_EQ(tape,
            "G0 X0. Y0. Z5.\n"
            "G1 X0. Y0. Z-2. F500\n"
            "G1 X10. Y0. Z-2.\n"
            "G1 X10. Y10. Z-2.\n"
            "G1 X0. Y10. Z-2. F800\n"
            "G1 X0. Y10. Z5.\n"
            "G0 X0. Y0. Z5.\n");
  EXPECT_TRUE(errors().empty());
  std::vector<Move> m = moves(trajet());
  ASSERT_EQ(m.size(), 7u);
  EXPECT_EQ(m[0].type, TREC_POSITION);
  EXPECT_EQ(m[6].type, TREC_RAPID);
}

}  // namespace
