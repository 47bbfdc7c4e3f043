// The long operations on the main window: the progress box with Stop for
// file processing, and the status bar's STOP with the Error and Collision
// items taking turns during a collision replay.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "base/run_report.h"
#include "base/startdef_settings.h"
#include "base/ui_progress.h"
#include "kernel/lang/gram.h"
#include "kernel/run/trait.h"
#include "tests/kernel/test_demo_env.h"
#include "tests/support/tk_test.h"
#include "toolkit/tk_item.h"
#include "ui/ui_main.h"
#include "ui/ui_menubar.h"
#include "ui/ui_progress_win.h"
#include "tests/ui/ui_case_reset.h"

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
    ui_case_reset();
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

// Processing a program of the demo environment in the main window, with
// Stop pressed in the progress box while a macro runs.
class UiStopRun : public ::testing::Test {
 protected:
  TestTmpDir tmp;
  std::string root;
  void SetUp() override {
    startdef_reset();
    ui_start();
    demo_env_start(tmp, root);
    ui_main_windowed(1);
    const int geometry[4] = {0, 0, 700, 600};
    ui_build_main("korvel", geometry);
    tk_test_pump(ui_win_main);
  }
  void TearDown() override {
    ui_progress_set_window(ui_progress_box());
    ui_main_reset();
    ui_case_reset();
    run_env_release();
    startdef_reset();
  }
};

// What the user saw and did while the circle's macro was under way.
struct DuringRun {
  bool pressed = false;
  int mode = -1;
  int file_popup = -2;
  std::string config;
};
DuringRun during;

int popup() {
  for (int i = 0; i < tk_win_count(); i++)
    if (tk_win(i)->used && (tk_win(i)->flags & TK_WIN_POPUP)) return i;
  return -1;
}

// The box's own poll, after a click on its Stop at the first line of GOCIR.
int poll_pressing_stop() {
  NIVEAU& level = trait_niveaux()[trait_niveau()];
  if (!during.pressed && trait_type_niveau() == TRAIT_KIND_MACRO && level.word &&
      std::string(level.word->name) == "GOCIR") {
    during.pressed = true;
    during.mode = ui_mode(-1);
    ui_menubar(ui_win_menubar, tk_item_by_id(ui_win_menubar, UI_MENU_FILE), 0, 0);
    during.file_popup = popup();
    ui_menubar(ui_win_menubar, tk_item_by_id(ui_win_menubar, UI_MENU_CONFIG), 0, 0);
    for (int i = 0, h = popup(); h >= 0 && i < tk_win(h)->nitems; i++)
      if (tk_win(h)->items[i].visible) during.config += std::to_string(tk_win(h)->items[i].id) + " ";
    if (popup() >= 0) win_destroy(popup());
    ITEM* stop = tk_item_by_id(ui_progress_window(), 1);
    if (stop) plat_test_click(stop->button_ctl, 3, 3);
  }
  return ui_progress_box()->poll();
}

TEST_F(UiStopRun, StopInTheProgressBoxLetsTheMacroEndAndStopsTheRunThere) {
  std::ofstream(root + "apt/stop.apt") << "PARTNO/STOP\nLOADTL/1\nRAPID\nGOTO/31.75,15.625,5\n"
                                          "GOCIR/23.75,15.625,-1,0,0,1,8,15.75,15.625,-1\n"
                                          "GOTO/1,2,3\nGOTO/4,5,6\nFINI\n";
  UI_PROGRESS_WINDOW wrapped = *ui_progress_box();
  wrapped.poll = poll_pressing_stop;
  ui_progress_set_window(&wrapped);
  during = DuringRun{};
  trait_executer(mach_prog_select(-1), 2, (root + "apt/stop.apt").c_str(), 0);
  ASSERT_TRUE(during.pressed);
  // Busy meanwhile: File did not open, Config held only Parameter.
  EXPECT_EQ(during.mode, 1);
  EXPECT_EQ(during.file_popup, -1);
  EXPECT_EQ(during.config, "803 ");
  // The circle's macro ran to its end (its one line of tape is there), the
  // statements after it were not read, the end macro closed the tape (the
  // environment names it demo.nc).
  const std::string tape = test_read_file(root + "apt/demo.nc");
  EXPECT_NE(tape.find("G3 X15.75 Y15.625 Z-1. I-8. J0.\nM30"), std::string::npos) << tape;
  EXPECT_EQ(tape.find("X1."), std::string::npos) << tape;
  EXPECT_EQ(tape.find("X4."), std::string::npos) << tape;
  EXPECT_EQ(tape.substr(tape.size() - 6), "M30\n%\n") << tape;
  EXPECT_EQ(run_report.interrupted, 1);
  EXPECT_EQ(ui_mode(-1), 0);
  EXPECT_EQ(ui_progress_window(), -1);
}

}  // namespace
