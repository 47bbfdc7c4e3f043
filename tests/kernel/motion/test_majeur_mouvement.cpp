// The moves of a 3-axis mill: start records, rapid and feed records chosen
// by the mode, the staged rapid, link times, and a macro that writes G0 or
// G1 from ETAT.move and F only when the feed changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/util2_vec.h"
#include "kernel/machine/kin.h"
#include "kernel/motion/majeur_motion.h"
#include "stock/trajet_usiner.h"
#include "stock/usi_log.h"
#include "tests/kernel/test_motion_env.h"
#include "tests/stock/usi_fixture.h"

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

TEST_F(Moves, AnOffsetIsRecordedWhenLongerThanTheTolerance) {
  // Zeros of either sign are taken as no offset without measuring them:
  // whether the move records its offset must be what the length says.
  struct Case {
    const char* what;
    const char* text[3];
    float pqr[3];
  } cases[] = {
      {"zeros", {"0", "0", "0"}, {0, 0, 0}},
      {"signed zeros", {"-0", "0", "-0"}, {-0.0f, 0, -0.0f}},
      {"within the tolerance", {"0.00005", "0", "0"}, {0.00005f, 0, 0}},
      {"beyond it along k", {"0", "0", "0.0002"}, {0, 0, 0.0002f}},
      {"beyond it", {"1", "-1", "0"}, {1, -1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string p = "FROM/0,0,0\n";
    for (int i = 0; i < 3; i++) p += "ETAT.pqr[" + std::to_string(i + 1) + "]=" + c.text[i] + "\n";
    run(p + "GOTO/10,0,0\n");
    int offsets = 0;
    for (const TREC& r : trajet()->records) offsets += (r.code & 0xff) == TREC_OFFSET;
    EXPECT_EQ(offsets, util2_vlen(c.pqr) > 1e-4f ? 1 : 0);
  }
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

// The arc steps of the last run, one series per recorded arc (each opens
// with its centre record).
std::vector<std::vector<Move>> arc_steps(TRAJET* t) {
  std::vector<std::vector<Move>> r;
  for (const TREC& x : t->records) {
    int type = x.code & 0xff;
    if (type == TREC_ARC_CENTRE) r.emplace_back();
    else if ((type == TREC_ARC_CW || type == TREC_ARC_CCW) && !r.empty())
      r.back().push_back({type, x.values[0], x.values[1], x.values[2], false});
  }
  return r;
}

TEST_F(Moves, ArcStepsStartAtTheStartPointWhateverHeightTheCentreIsGivenAt) {
  struct Arc {
    float from[3], to[3];
  };
  struct Case {
    const char* program;
    std::vector<Arc> arcs;
  } cases[] = {
      // A full circle 2 deep, its centre given at the top.
      {"GOTO/10,0,-2\nGOCIR/0,0,0,0,0,1,10,10,0,-2\n", {{{10, 0, -2}, {10, 0, -2}}}},
      // A helix of two half turns whose centres stay on each start plane.
      {"GOTO/10,0,0\nGOCIR/0,0,0,0,0,1,10,-10,0,-1\nGOCIR/0,0,-1,0,0,1,10,10,0,-2\n",
       {{{10, 0, 0}, {-10, 0, -1}}, {{-10, 0, -1}, {10, 0, -2}}}},
      // A quarter turn whose centre lies 5 below, rising against the axis.
      {"GOTO/10,0,0\nGOCIR/0,0,-5,0,0,1,10,0,10,1\n", {{{10, 0, 0}, {0, 10, 1}}}},
      // The same about Y, the centre off the start plane along Y.
      {"GOTO/10,3,0\nGOCIR/0,-4,0,0,1,0,10,0,3,-10\n", {{{10, 3, 0}, {0, 3, -10}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    run(c.program);
    EXPECT_TRUE(errors().empty()) << errors()[0];
    std::vector<std::vector<Move>> got = arc_steps(trajet());
    ASSERT_EQ(got.size(), c.arcs.size());
    for (size_t k = 0; k < got.size(); k++) {
      const std::vector<Move>& s = got[k];
      ASSERT_GT(s.size(), 10u);
      const Arc& a = c.arcs[k];
      EXPECT_NEAR(s.front().x, a.from[0], 1e-3);
      EXPECT_NEAR(s.front().y, a.from[1], 1e-3);
      EXPECT_NEAR(s.front().z, a.from[2], 1e-3);
      EXPECT_NEAR(s.back().x, a.to[0], 1e-3);
      EXPECT_NEAR(s.back().y, a.to[1], 1e-3);
      EXPECT_NEAR(s.back().z, a.to[2], 1e-3);
    }
    // The channel ends where the last arc ends.
    const Arc& last = c.arcs.back();
    EXPECT_NEAR(etat()->pts[0], last.to[0], 1e-3);
    EXPECT_NEAR(etat()->pts[1], last.to[1], 1e-3);
    EXPECT_NEAR(etat()->pts[2], last.to[2], 1e-3);
  }
  // The helix rises evenly: each step of the first half turn stands at the
  // height of its angle.
  run(cases[1].program);
  std::vector<std::vector<Move>> helix = arc_steps(trajet());
  ASSERT_FALSE(helix.empty());
  for (const Move& m : helix[0]) {
    double turned = std::atan2(m.y, m.x);
    if (turned < 0) turned += 2 * 3.14159265358979;
    if (m.y == 0 && m.x < 0) turned = 3.14159265358979;
    EXPECT_NEAR(std::hypot(m.x, m.y), 10.0, 1e-3);
    EXPECT_NEAR(m.z, -turned / 3.14159265358979, 1e-3);
  }
}

// Material removed by a whole run of the last program into a box stock, with
// a flat end mill of diameter 4.
double removed_by_run(MotionEnv& env, const float box[6]) {
  PROG* p = env.cn->progs[0].get();
  usifx::add_tool(&p->tools, 1, 1, 4, 0, 30, 60);
  p->start.loadtl.num = 1;
  p->start.mspindl.on = 1;
  draw_set_area(1200, 1000);
  usi_init();
  BRUT3D* stock = usifx::box_stock(1, box, 10);
  if (!stock) return -1;
  std::snprintf(usi_log_base, sizeof usi_log_base, "%s", (env.tmp / "usinage").c_str());
  char buf[4096];
  std::string cwd = getcwd(buf, sizeof buf) ? buf : ".";
  double before = usi_stock_volume(stock), removed = -1;
  if (chdir(env.tmp.path.c_str()) == 0) {
    if (trajet_usiner(1, 0, 1, 0) == 0) removed = before - usi_stock_volume(stock);
    if (chdir(cwd.c_str()) != 0) removed = -1;
  }
  usi_stock_free(stock);
  elem_free(elem_slot(1));
  usi_exit();
  draw_set_area(0, 0);
  return removed;
}

TEST_F(Moves, AFullCircleBelowItsCentreRemovesItsWholeRing) {
  // Cut 2 deep into a box whose top is at 0, the centre given at the top:
  // a ring of radii 8 and 12, 2 deep.
  run("GOTO/10,0,5\nGOTO/10,0,-2\nGOCIR/0,0,0,0,0,1,10,10,0,-2\nGOTO/10,0,5\n");
  ASSERT_TRUE(errors().empty()) << errors()[0];
  const float box[6] = {-20, -20, -10, 20, 20, 0};
  double ring = 3.14159265358979 * (12 * 12 - 8 * 8) * 2;
  EXPECT_NEAR(removed_by_run(*this, box), ring, 0.02 * ring);
  // The same ring with the centre given at its own depth.
  run("GOTO/10,0,5\nGOTO/10,0,-2\nGOCIR/0,0,-2,0,0,1,10,10,0,-2\nGOTO/10,0,5\n");
  EXPECT_NEAR(removed_by_run(*this, box), ring, 0.02 * ring);
}

TEST_F(Moves, GocirWithoutACircleMakesNoMove) {
  struct Case {
    const char* gocir;
    const char* message;
  } cases[] = {
      {"GOCIR/0,0,0,0,0,0,10,0,10,0\n", "ERROR impossible circle definition"},   // no axis
      {"GOCIR/0,0,0,0,0,1,0,0,10,0\n", "ERROR impossible circle definition"},    // no radius
      {"GOCIR/0,0,0,0,0,1,-10,0,10,0\n", "ERROR impossible circle definition"},  // a negative one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gocir);
    run(std::string("GOTO/10,0,0\n") + c.gocir);
    EXPECT_TRUE(has(errors(), c.message));
    EXPECT_EQ(moves(trajet()).size(), 1u);
    EXPECT_TRUE(arc_steps(trajet()).empty());
    EXPECT_NEAR(etat()->pts[0], 10.0f, 1e-4);
    EXPECT_NEAR(etat()->pts[1], 0.0f, 1e-4);
  }
  // A radius that disagrees with the start's distance from the centre is
  // reported; one within the tolerance is not.
  run("GOTO/10,0,0\nGOCIR/0,0,0,0,0,1,8,0,10,0\n");
  EXPECT_TRUE(has(motion_test_shown(), " Impossible CIRCLE , radius gap : 2.0000"));
  run("GOTO/10,0,0\nGOCIR/0,0,5,0,0,1,10.001,0,10,0\n");
  for (const std::string& s : motion_test_shown()) EXPECT_EQ(s.find("CIRCLE"), std::string::npos) << s;
}

TEST_F(Moves, ACoordinateTooLargeToReadMakesNoMove) {
  // Beyond a float: the values after it would take its place.
  std::string tape = run("GOTO/10,0,0\nGOTO/20,1E39,0,5\nGOTO/20,5,1E39\n");
  EXPECT_EQ(tape, "X10. Y0. Z0.\n");
  EXPECT_TRUE(has(motion_test_shown(), " numerical syntax ERROR"));
  EXPECT_EQ(moves(trajet()).size(), 1u);
  EXPECT_FLOAT_EQ(etat()->pts[0], 10.0f);
  EXPECT_FLOAT_EQ(etat()->pts[1], 0.0f);
  EXPECT_FLOAT_EQ(etat()->pts[2], 0.0f);
  // A letter inside a number is reported, and a statement in error moves
  // nothing.
  run("GOTO/10,0,0\nGOTO/12A,0,0\n");
  EXPECT_TRUE(has(motion_test_shown(), " numerical syntax ERROR "));
  EXPECT_FLOAT_EQ(etat()->pts[0], 10.0f);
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
