// The start of the user interface registers the front end's hooks: the
// engine's beep and the graphic area's cursor reach the toolkit.
#include <gtest/gtest.h>

#include "base/ui_hooks.h"
#include "toolkit/platform/headless/plat_headless.h"
#include "toolkit/tk_proc.h"
#include "toolkit/tk_win.h"
#include "ui/ui_main.h"
#include "view/draw_area.h"

namespace {

TEST(UiStart, RegistersTheBeepAndTheGraphicAreasCursor) {
  ui_start();
  int beeps = plat_test_beeps();
  ui_beep();
  EXPECT_EQ(plat_test_beeps(), beeps + 1);

  int form = win_create_form(0, 0, 0, 200, 100);
  int area = win_create_child(form, 0, 0, 200, 100, TK_WIN_NO_EDGE);
  draw_set_window(area);
  draw_cursor(3);  // the cross: the toolkit's cursor 5
  int slot = tk_win(area)->cursor;
  win_set_cursor(area, 5);
  EXPECT_EQ(tk_win(area)->cursor, slot);
  win_set_cursor(area, 1);
  EXPECT_NE(tk_win(area)->cursor, slot);

  draw_set_window(-1);
  ui_hook_beep(nullptr);
  ui_hook_window_cursor(nullptr);
  ui_main_reset();
}

}  // namespace
