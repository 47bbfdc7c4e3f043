// The main window on the headless backend over a copy of the demo
// environment (its CL files in clfile/), built without start-up processing,
// for tests that open the menus; the slots and stocks they touch are freed
// after.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "base/startdef_settings.h"
#include "geometry/elem_slot.h"
#include "base/main_settings.h"
#include "stock/usi_stock.h"
#include "tests/kernel/test_demo_env.h"
#include "tests/support/tk_test.h"
#include "tests/support/tmpdir.h"
#include "tests/ui/ui_case_reset.h"
#include "ui/ui_main.h"

class UiMenuEnv : public ::testing::Test {
 protected:
  TestTmpDir tmp;
  std::string root;

  // debug: option d (the machine definition entries).
  void start(int debug) {
    startdef_reset();
    startdef_text_width = 250;
    startdef_text_height = 100;
    ui_start();
    demo_env_start(tmp, root, {{"CLFILE", "clfile"}});
    msg_language = 2;
    opt_debug = debug;
    ui_main_windowed(1);
    const int geometry[4] = {0, 0, 800, 600};
    ui_build_main("korvel DEMO", geometry);
    tk_test_pump(ui_win_main);
  }
  void TearDown() override {
    plat_test_steps_clear();
    ui_mode(0);
    opt_debug = 0;
    // Freed, not only marked free: the next case's models and stocks take
    // these slots over.
    for (int slot = 0; slot < ELEM_SLOT_COUNT; slot++) elem_free(elem_slot(slot));
    for (int slot = 0; slot < 9; slot++) usi_stock_free(usi_stock_get(slot));
    ui_main_reset();
    ui_case_reset();
    run_env_release();
    startdef_reset();
  }
};
