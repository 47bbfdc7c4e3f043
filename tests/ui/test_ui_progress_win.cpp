// The long operations on the main window: the progress box with Stop for
// file processing, and the status bar's STOP with the Error and Collision
// items taking turns during a collision replay.
#include <gtest/gtest.h>

#include "base/startdef_settings.h"
#include "base/ui_progress.h"
#include "tests/support/tk_test.h"
#include "toolkit/tk_item.h"
#include "ui/ui_main.h"
#include "ui/ui_progress_win.h"

namespace {

class UiProgressWin : public ::testing::Test {
 protected:
  void SetUp() override {
    startdef_reset();
    ui_progress_reset();
    ui_start();
    ui_main_windowed(1);
    const int geometry[4] = {0, 0, 700, 600};
    ui_build_main("korvel", geometry);
    tk_test_pump(ui_win_main);
  }
  void TearDown() override {
    ui_progress_close();
    ui_main_reset();
    ui_progress_reset();
    startdef_reset();
  }
  static bool shown(int id) { return tk_item_by_id(ui_win_status, id)->visible != 0; }
};

TEST_F(UiProgressWin, StopInTheProgressBoxIsTheNextPollsAnswer) {
  int box = ui_progress_open("/tmp/part.apt");
  ASSERT_GE(box, 0);
  EXPECT_EQ(box, ui_progress_window());
  EXPECT_EQ(ui_progress_poll(), 0);
  ui_progress_set(40);
  ITEM* bar = tk_item_at(box, 0);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->choice, 40);
  ITEM* stop = tk_item_by_id(box, 1);
  ASSERT_NE(stop, nullptr);
  plat_test_click(stop->button_ctl, 3, 3);
  EXPECT_EQ(ui_progress_poll(), 1);
  EXPECT_EQ(ui_progress_poll(), 1);
  ui_progress_close();
  EXPECT_EQ(ui_progress_window(), -1);
  EXPECT_FALSE(tk_win(box)->used);
}

TEST_F(UiProgressWin, TheStatusBarsStopEndsALoopAndACollisionReplayShowsItsCount) {
  EXPECT_FALSE(shown(4));
  const struct {
    int mode;
    bool collision;
  } cases[] = {{2, false}, {3, true}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ui_mode(c.mode);
    ui_stop_state(1);
    EXPECT_TRUE(shown(4));
    EXPECT_EQ(shown(6), c.collision);
    EXPECT_EQ(shown(2), !c.collision);
    // The click on STOP reaches the bar's callback.
    ITEM* stop = tk_item_by_id(ui_win_status, 4);
    plat_test_click(stop->button_ctl, 3, 3);
    tk_test_pump(ui_win_main);
    EXPECT_EQ(ui_stop_state(-1), 0);
    EXPECT_FALSE(shown(4));
    EXPECT_TRUE(shown(2));
    EXPECT_FALSE(shown(6));
    ui_mode(0);
  }
}

}  // namespace
