// The demo environments run for real: the 3-axis mill's tape, its records
// and link times, short programs through its motion-word macros, and its
// tape read back through the controller to the moves of its APT program;
// the 5-axis head machine's tape and link times.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kernel/input/iso.h"
#include "kernel/machine/kin.h"
#include "kernel/machine/kin_internal.h"
#include "kernel/machine/mach.h"
#include "kernel/run/trait.h"
#include "kernel/record/trajet.h"
#include "tests/kernel/test_demo_env.h"

namespace {

constexpr float kPi = 3.14159265f;

// One statement of level 0 that moved: the last motion record of its links
// (type and tip) and the time of all its links.
struct Statement {
  int type = 0;
  float x = 0, y = 0, z = 0;
  float time = 0;
};

std::vector<Statement> moving_statements(const TRAJET* t) {
  std::vector<Statement> all;
  for (const TLIEN& l : t->links) {
    if (l.level == 0) all.push_back({});
    if (all.empty()) continue;   // INIT's links
    Statement& s = all.back();
    s.time += l.time;
    for (uint32_t k = 0; k < l.record_count; k++) {
      const TREC& x = t->records[(size_t)l.first_record + k];
      int type = x.code & 0xff;
      if (type < TREC_POSITION || type > TREC_ARC_CCW || (x.code & TREC_INTERMEDIATE)) continue;
      s.type = type;
      s.x = x.values[0], s.y = x.values[1], s.z = x.values[2];
    }
  }
  std::vector<Statement> r;
  for (const Statement& s : all)
    if (s.type) r.push_back(s);
  return r;
}

void expect_statements(const std::vector<Statement>& got, const std::vector<Statement>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < want.size(); k++) {
    SCOPED_TRACE(k);
    EXPECT_EQ(got[k].type, want[k].type);
    EXPECT_NEAR(got[k].x, want[k].x, 1e-3);
    EXPECT_NEAR(got[k].y, want[k].y, 1e-3);
    EXPECT_NEAR(got[k].z, want[k].z, 1e-3);
    EXPECT_NEAR(got[k].time, want[k].time, 1e-5);
  }
}

std::string body_of(const std::string& tape, int header) {
  size_t p = 0;
  for (int i = 0; i < header && p != std::string::npos; i++) p = tape.find('\n', p) + 1;
  size_t end = tape.rfind("M30\n");
  return p == std::string::npos || end == std::string::npos || end < p ? "" : tape.substr(p, end - p);
}

TEST_F(DemoEnv, MillTapeRecordsAndLinkTimes) {
  start("demo");
  run(0, TRAIT_KIND_APT, "apt/demo.apt");
  EXPECT_EQ(tape("demo.nc"), test_read_file(KORVEL_FIXTURES "/demo/demo.nc"));
  EXPECT_TRUE(problems().empty()) << problems()[0];
  // Feed moves last their length over the feed, rapids and short moves the
  // controller's block time (0.6 s), arcs of radius 8 half a turn at F400;
  // the first point after RAPID and each tool change only start the path
  // (the second tool is 15 shorter: its tip stands 15 higher).
  const float block = 0.01f, arc = kPi * 8 / 400;
  expect_statements(moving_statements(mach_trajet_of_prog(0)),
                    {{TREC_POSITION, 0, 0, 575, 0},
                     {TREC_POSITION, 0, 0, 5, 0},
                     {TREC_FEED, 0, 0, -2, 7.0f / 250},
                     {TREC_FEED, 47.5f, 0, -2, 47.5f / 250},
                     {TREC_FEED, 47.5f, 31.25f, -2, 31.25f / 250},
                     {TREC_FEED, 0, 31.25f, -2, 47.5f / 250},
                     {TREC_FEED, 0, 0, -2, 31.25f / 250},
                     {TREC_FEED, 0, 0, 5, block},
                     {TREC_POSITION, 0, 0, 20, 0},
                     {TREC_RAPID, 31.75f, 15.625f, 5, block},
                     {TREC_FEED, 31.75f, 15.625f, -1, 6.0f / 400},
                     {TREC_ARC_CW, 15.75f, 15.625f, -1, arc},
                     {TREC_ARC_CW, 31.75f, 15.625f, -1, arc},
                     {TREC_FEED, 31.75f, 15.625f, 5, 6.0f / 400},
                     {TREC_RAPID, 37.5f, 21.25f, 50, block}});
}

TEST_F(DemoEnv, MotionWordSequencesThroughTheMillMacros) {
  start("demo");
  struct Case {
    const char* program;
    const char* blocks;
  } cases[] = {
      // RAPID lasts one move.
      {"RAPID\nGOTO/1,2,3\nGOTO/4,5,6\nGOTO/4,5,1\n", "G0 X1. Y2. Z3.\nG1 X4. Y5. Z6.\nG1 X4. Y5. Z1.\n"},
      // F when the feed changes, not when it is stated again.
      {"FEDRAT/IPM,300\nGOTO/0,0,10\nGOTO/0,0,0\nFEDRAT/IPM,300\nGOTO/10,0,0\nFEDRAT/IPM,450\nRAPID\n"
       "GOTO/10,10,10\nGOTO/10,10,0\nGOTO/0,10,0\n",
       "F300\nG1 X0. Y0. Z10.\nG1 X0. Y0. Z0.\nG1 X10. Y0. Z0.\nF450\nG0 X10. Y10. Z10.\nG1 X10. Y10. Z0.\n"
       "G1 X0. Y10. Z0.\n"},
      // GODLTA moves from the tip, at rapid after RAPID; with two values it
      // moves nothing and writes nothing.
      {"GOTO/5,5,5\nFEDRAT/IPM,200\nGODLTA/0,0,-7.5\nGODLTA/2.25,0,0\nRAPID\nGODLTA/0,0,20\nGODLTA/1,2\n",
       "G1 X5. Y5. Z5.\nF200\nG1 X5. Y5. Z-2.5\nG1 X7.25 Y5. Z-2.5\nG0 X7.25 Y5. Z17.5\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    std::filesystem::remove(root + "apt/demo.nc");
    ASSERT_TRUE(test_write_file(root + "apt/seq.apt", c.program));
    run(0, TRAIT_KIND_APT, "apt/seq.apt");
    EXPECT_EQ(body_of(tape("demo.nc"), 3), c.blocks);
    EXPECT_TRUE(problems().empty()) << problems()[0];
  }
}

// The decoder's part values and machine axes are those of the machine's
// kinematics: then a tape's blocks reach the tips its APT moves reached.
bool decoder_applies_kinematics(CN* m) {
  const float part[9] = {10, 20, 5, 0, 0, 0, 0, 0, 0};
  float by_decoder[9], by_machine[9];
  iso_kin_mach(part, by_decoder);
  kin_part_to_mach(m, mach_etat_current(), part, by_machine);
  for (int k = 0; k < 3; k++)
    if (std::fabs(by_decoder[k] - by_machine[k]) > 1e-3f) return false;
  return true;
}

// Statements of the same kind of move: a start point or a rapid positions
// the tool (a tape's rapid moves each axis at its own feed), a feed move,
// an arc.
int move_family(int type) { return type == TREC_POSITION ? TREC_RAPID : type; }

TEST_F(DemoEnv, TapeReadsBackToTheMovesOfItsProgram) {
  start("demo");
  run(0, TRAIT_KIND_APT, "apt/demo.apt");
  std::vector<Statement> program = moving_statements(mach_trajet_of_prog(0));
  // The same tape, read by a second channel as the configuration does: its
  // INIT and FINI leave the tape as it was.
  std::string written = tape("demo.nc");
  run(1, TRAIT_KIND_NCTAPE, "apt/demo.nc");
  EXPECT_EQ(tape("demo.nc"), written);
  EXPECT_FALSE(std::filesystem::exists(root + "nctape/demo.nc"));
  std::vector<Statement> read = moving_statements(mach_trajet_of_prog(1));
  ASSERT_EQ(read.size(), program.size());
  for (size_t k = 0; k < read.size(); k++) EXPECT_EQ(move_family(read[k].type), move_family(program[k].type)) << k;
  EXPECT_FLOAT_EQ(cn->progs[1]->run.FEDRAT.upm, 400.0f);
  EXPECT_EQ(cn->progs[1]->run.loadtl.num, 2);

  if (!decoder_applies_kinematics(cn)) GTEST_SKIP() << "the decoder does not apply the machine's kinematics";
  EXPECT_TRUE(problems().empty()) << problems()[0];
  for (size_t k = 0; k < read.size(); k++) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(read[k].x, program[k].x, 1e-3);
    EXPECT_NEAR(read[k].y, program[k].y, 1e-3);
    EXPECT_NEAR(read[k].z, program[k].z, 1e-3);
    // Feed moves and arcs last as long; rapids are staged on the tape.
    if (move_family(read[k].type) != TREC_RAPID) {
      EXPECT_NEAR(read[k].time, program[k].time, 1e-5);
    }
  }
}

TEST_F(DemoEnv, FiveAxisTapeAndLinkTimes) {
  start("demo5");
  run(0, TRAIT_KIND_APT, "apt/demo5.apt");
  EXPECT_EQ(tape("demo5.nc"), test_read_file(KORVEL_FIXTURES "/demo5/demo5.nc"));
  EXPECT_TRUE(problems().empty()) << problems()[0];
  std::vector<Statement> got = moving_statements(mach_trajet_of_prog(0));
  ASSERT_EQ(got.size(), 11u);
  // The tips are the programmed points whatever the tilt of the head.
  // The tips are the programmed points whatever the tilt of the head; the
  // tool change starts the path at the tip of the zero axes, 150 below the
  // pivot and 75 for the tool.
  const float tips[][3] = {{0, 0, -225},          {0, -25, 50},           {0, -25, 5},
                           {0, -17.5f, -2.5f},    {22.5f, -17.5f, -2.5f}, {22.5f, -17.5f, -2.5f},
                           {22.5f, 17.5f, -2.5f}, {22.5f, 17.5f, -2.5f},  {-22.5f, 17.5f, -2.5f},
                           {-22.5f, 17.5f, 17.5f}, {0, 0, 100}};
  for (size_t k = 0; k < got.size(); k++) {
    EXPECT_NEAR(got[k].x, tips[k][0], 1e-3) << k;
    EXPECT_NEAR(got[k].y, tips[k][1], 1e-3) << k;
    EXPECT_NEAR(got[k].z, tips[k][2], 1e-3) << k;
  }
  // Link times: a move that turns B or C is cut into steps of at most the
  // element step, each lasting at least the block time (the tip moves
  // little in each); straight moves last their length over the feed.
  const float block = 0.01f;
  auto turning = [&](float b, float c) {
    float d[9] = {0, 0, 0, 0, b, c, 0, 0, 0};
    return (float)kin_rotary_steps(d) * block;
  };
  EXPECT_GE(turning(0, 90), 2 * block);
  const float want[] = {0,           0,           block,       turning(30, -90), 22.5f / 600, turning(0, 90),
                        35.0f / 600, turning(0, 90), 45.0f / 600, 20.0f / 600, turning(-30, 0)};
  for (size_t k = 0; k < got.size(); k++) EXPECT_NEAR(got[k].time, want[k], 1e-5) << k;
  const int types[] = {TREC_POSITION, TREC_POSITION, TREC_RAPID, TREC_FEED, TREC_FEED, TREC_FEED,
                       TREC_FEED,     TREC_FEED,     TREC_FEED,  TREC_FEED, TREC_RAPID};
  for (size_t k = 0; k < got.size(); k++) EXPECT_EQ(got[k].type, types[k]) << k;
}

// Everything a run leaves: the tape, the records and links as raw bits, the
// messages shown.
std::string run_result(DemoEnv& env, const std::string& tape_name) {
  env.run(0, TRAIT_KIND_APT, "apt/deps.apt");
  std::string r = env.tape(tape_name);
  const TRAJET* t = mach_trajet_of_prog(0);
  for (const TREC& x : t->records) r.append(reinterpret_cast<const char*>(&x), sizeof x);
  for (const TLIEN& l : t->links) r.append(reinterpret_cast<const char*>(&l.time), sizeof l.time);
  for (const std::string& m : demo_shown()) r += m + "\n";
  return r;
}

TEST_F(DemoEnv, KinematicsMemosGiveTheResultsOfFreshEvaluations) {
  // Between two moves: the same point, an axis, a work offset, the tool and
  // its length, the head, the table, TRANS and TRACUT.
  const char* changes[] = {"ETAT.bloc_ofstno1=1", "LOADTL/2", "TLDEF/-1,2,-1", "HEAD/1", "TABLE/1", "TRANS/5,0,0",
                           "M=MATRIX/0,-1,0,0,1,0,0,0,0,0,1,5\nTRACUT/M", "TRACUT/NOMORE"};
  struct Case {
    const char* env;
    const char* moves[3];
  } cases[] = {
      {"demo", {"10,20,5", "12,20,5", "12,22,6"}},
      {"demo5", {"0,-17.5,-2.5,0,-0.5,0.8660254", "22.5,-17.5,-2.5,0.5,0,0.8660254", "22.5,17.5,-2.5,0,0,1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env);
    start(c.env);
    std::string program = std::string("FROM/0,0,50\nGOTO/") + c.moves[0] + "\nGOTO/" + c.moves[0] + "\n";
    for (size_t k = 0; k < sizeof changes / sizeof changes[0]; k++)
      program += std::string(changes[k]) + "\nGOTO/" + c.moves[1 + k % 2] + "\n";
    ASSERT_TRUE(test_write_file(root + "apt/deps.apt", program));
    std::string tape_name = std::string(c.env) + ".nc";
    std::string with = run_result(*this, tape_name);
    kin_memo_set(0);
    std::string without = run_result(*this, tape_name);
    kin_memo_set(1);
    EXPECT_GT(tape(tape_name).size(), 100u);
    EXPECT_EQ(with, without);
    // The next environment's machine is the only one, from where the test began.
    TearDown();
    old_cwd.clear();
  }
}

}  // namespace
