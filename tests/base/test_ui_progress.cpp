// The long operations' record: the STOP button told to the front end with
// the collision swap, and the loops' positions passed on in steps of 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ui_hooks.h"
#include "base/ui_progress.h"

namespace {

std::vector<std::string> g_told;
void on_stop(int run, int collision) {
  g_told.push_back("stop " + std::to_string(run) + " " + std::to_string(collision));
}
void on_step(int mode, int value) {
  g_told.push_back("step " + std::to_string(mode) + " " + std::to_string(value));
}

struct Hooked : ::testing::Test {
  void SetUp() override {
    ui_progress_reset();
    g_told.clear();
    ui_hook_stop_state(on_stop);
    ui_hook_progress_step(on_step);
  }
  void TearDown() override {
    ui_hook_stop_state(nullptr);
    ui_hook_progress_step(nullptr);
    ui_progress_reset();
  }
};

TEST_F(Hooked, StopStateSwapsToCollisionsOnlyInACollisionReplay) {
  struct Case {
    int mode, state;
    const char* told;
  };
  const Case cases[] = {{3, 1, "stop 1 1"}, {3, 0, "stop 0 0"}, {2, 1, "stop 1 0"},
                        {6, 1, "stop 1 0"}, {0, 0, "stop 0 0"}};
  for (const Case& c : cases) {
    g_told.clear();
    ui_mode(c.mode);
    EXPECT_EQ(ui_stop_state(c.state), c.state);
    EXPECT_EQ(ui_progress_state()->stop, c.state);
    ASSERT_EQ(g_told.size(), 1u) << c.mode;
    EXPECT_EQ(g_told[0], c.told) << c.mode << " " << c.state;
  }
  // Reading tells nothing.
  g_told.clear();
  EXPECT_EQ(ui_stop_state(-1), 0);
  EXPECT_TRUE(g_told.empty());
}

TEST_F(Hooked, LoopPositionsMoveInStepsOfTwoGoBackAndEndWithTheMode) {
  ui_mode(3);
  // The last, going back (a pass started over), is passed on too.
  const long done[] = {0, 1, 2, 3, 5, 6, 50, 199, 200, 10};
  for (long d : done) ui_progress_step(d, 200);
  ui_mode(0);
  const std::vector<std::string> want = {"step 3 0",   "step 3 2",   "step 3 25", "step 3 99",
                                         "step 3 100", "step 3 5", "step 0 -1"};
  EXPECT_EQ(g_told, want);
  EXPECT_EQ(ui_progress_state()->step_mode, 0);
}

TEST_F(Hooked, LoopPositionIsNotPassedOnWhileIdleOrProcessing) {
  // No total counts as done; an idle mode and an open processing progress
  // have no loop to show.
  EXPECT_EQ(ui_progress_step(3, 0), 100);
  ui_mode(1);
  ui_progress_open("part.apt");
  EXPECT_EQ(ui_progress_step(1, 4), 25);
  ui_progress_close();
  EXPECT_TRUE(g_told.empty());
  // A new loop replaces the one before: that one ends first.
  ui_mode(2);
  ui_progress_step(1, 2);
  ui_mode(5);
  ui_progress_step(1, 4);
  const std::vector<std::string> want = {"step 2 50", "step 0 -1", "step 5 25"};
  EXPECT_EQ(g_told, want);
}

}  // namespace
