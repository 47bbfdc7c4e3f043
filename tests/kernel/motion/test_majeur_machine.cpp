// The machine words without motion: what they change in the state and what
// they record for stepping and replay; the time of a move.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "kernel/motion/majeur.h"
#include "kernel/motion/majeur_motion.h"
#include "kernel/expr/var.h"
#include "tests/kernel/test_motion_env.h"

namespace {

using MachineWords = MotionEnv;

// Names of the variables assigned by the records of the last run.
std::set<std::string> recorded(CN* cn, TRAJET* t) {
  std::set<std::string> r;
  VARTABLE* tab = &cn->progs[0]->vars;
  for (const TREC& x : t->records)
    if ((x.code & 0xff) == TREC_VARIABLE)
      if (VARIABLE* v = var_entry_in(tab, (int)x.values[0])) r.insert(std::string(v->name, (size_t)v->name_length));
  return r;
}

TEST_F(MachineWords, CutterRecordsOnlyTheGivenValues) {
  run("CUTTER/10,2\n");
  EXPECT_FLOAT_EQ(etat()->CUTTER.d, 10.0f);
  EXPECT_FLOAT_EQ(etat()->CUTTER.r, 2.0f);
  std::set<std::string> r = recorded(cn, trajet());
  EXPECT_TRUE(r.count("CUTTER.d") && r.count("CUTTER.r"));
  EXPECT_FALSE(r.count("CUTTER.e") || r.count("CUTTER.h") || r.count("CUTTER.on"));
  run("CUTTER/ON\n");
  EXPECT_EQ(etat()->CUTTER.on, 1);
  EXPECT_TRUE(recorded(cn, trajet()).count("CUTTER.on"));
}

TEST_F(MachineWords, CutcomSwitchesAndSelectsTheOffset) {
  run("CUTCOM/LEFT,5\n");
  EXPECT_EQ(etat()->CUTCOM.on, 2);
  EXPECT_EQ(etat()->CUTCOM.mode, 1);
  EXPECT_EQ(etat()->CUTCOM.osetno, 5);
  std::set<std::string> r = recorded(cn, trajet());
  EXPECT_TRUE(r.count("CUTCOM.on") && r.count("CUTCOM.mode") && r.count("CUTCOM.osetno"));
  run("CUTCOM/RIGHT\nCUTCOM/OFF\n");
  EXPECT_EQ(etat()->CUTCOM.on, 0);
  EXPECT_EQ(etat()->CUTCOM.mode, 2);
  // OFF records a zero offset vector.
  ASSERT_FALSE(trajet()->records.empty());
  bool offset = false;
  for (const TREC& x : trajet()->records) offset = offset || (x.code & 0xff) == TREC_OFFSET;
  EXPECT_TRUE(offset);
}

TEST_F(MachineWords, IntolDelayAndTrans) {
  run("INTOL/0.01\nDELAY/30\nTRANS/1,2,3\n");
  EXPECT_FLOAT_EQ(etat()->INTOL, 0.01f);
  EXPECT_TRUE(recorded(cn, trajet()).count("INTOL"));
  float total = 0;
  for (const TLIEN& l : trajet()->links) total += l.time;
  EXPECT_FLOAT_EQ(total, 0.5f);
  const TREC& last = trajet()->records.back();
  EXPECT_EQ(last.code & 0xff, TREC_TRANSLATION);
  EXPECT_EQ(std::vector<float>(last.values, last.values + 3), std::vector<float>({1, 2, 3}));
}

TEST_F(MachineWords, WordsWithoutBuiltinAreReported) {
  run("ROTABL/10\n");
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_EQ(errors()[0], "ERROR non decoded major word : ROTABL");
}

// An axis whose move is not a number (a broken position) drops out of the
// time as the library's fmax drops it; a NaN floor gives way to the axes.
TEST_F(MachineWords, MoveTimeLeavesNotANumberOut) {
  ETAT* e = mach_etat_current();
  ASSERT_NE(e, nullptr);
  for (float& f : cn->max_feed) f = 10000;
  e->FEDRAT.mode = 2;
  e->FEDRAT.upm = 1000;
  const float nan = std::nanf("");
  const struct { float block, d0, d1; int kind; float want; } cases[] = {
      {0, 100, nan, 0, 0.01f},    // the NaN axis is left out
      {0, nan, 200, 0, 0.02f},
      {0, nan, nan, 0, 0.0f},     // nothing but the floor
      {nan, 100, 0, 0, 0.01f},    // a NaN floor loses to the first axis
      {0.5f, nan, 0, 0, 0.5f},
      {0, 100, nan, 1, 0.1f},     // the feed still counts
  };
  for (const auto& c : cases) {
    cn->block_time = c.block;
    float d[9] = {c.d0, c.d1, 0, 0, 0, 0, 0, 0, 0};
    float t = majeur_temps(c.kind, 100, d, 0, 0);
    EXPECT_FLOAT_EQ(t, c.want) << c.block << " " << c.d0 << " " << c.d1 << " " << c.kind;
  }
  cn->block_time = 0;
}

TEST_F(MachineWords, MoveTimeByFeedMode) {
  ETAT* e = mach_etat_current();
  ASSERT_NE(e, nullptr);
  cn->block_time = 0;
  for (float& f : cn->max_feed) f = 10000;
  float d[9] = {100, 0, 0, 0, 0, 0, 0, 0, 0};
  e->FEDRAT.mode = 2;
  e->FEDRAT.upm = 1000;
  EXPECT_FLOAT_EQ(majeur_temps(1, 100, d, 0, 0), 0.1f);
  // A rapid takes the slowest axis at its maximum feed.
  EXPECT_FLOAT_EQ(majeur_temps(0, 100, d, 0, 0), 0.01f);
  // The block time is a floor.
  cn->block_time = 0.6f / 60;
  EXPECT_FLOAT_EQ(majeur_temps(0, 100, d, 0, 0), 0.01f);
  EXPECT_FLOAT_EQ(majeur_temps(1, 1, d, 0, 0), 0.01f);
  cn->block_time = 0;
  // Per revolution, with and without constant surface speed.
  e->FEDRAT.mode = 3;
  e->FEDRAT.upr = 0.1f;
  e->mspindl.on = 1;
  e->mspindl.val = 1000;
  EXPECT_FLOAT_EQ(majeur_temps(1, 100, d, 0, 0), 1.0f);
  e->mspindl.mode = 1;
  e->mspindl.val = 100;
  EXPECT_NEAR(majeur_temps(1, 100, d, 50.2f, 50.2f), 100 * 2 * M_PI * 50.2 / (10.0 * 1000), 1e-4);
  // An axis whose maximum feed is 0 does not make the move endless.
  cn->max_feed[0] = 0;
  e->FEDRAT.mode = 2;
  EXPECT_FLOAT_EQ(majeur_temps(0, 100, d, 0, 0), 0.0f);
}

}  // namespace
