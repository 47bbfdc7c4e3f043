// The main window on the headless backend: messages before and after it is
// built, the panes refitted by a resize (and a minimised window left alone),
// the splitter drag stored by the start-up writer, Quit from the File menu.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "base/main_settings.h"
#include "base/msg.h"
#include "base/startdef_settings.h"
#include "display/zb_image.h"
#include "startup/startdef.h"
#include "tests/support/tk_test.h"
#include "tests/support/tmpdir.h"
#include "toolkit/tk_item.h"
#include "ui/ui_layout.h"
#include "ui/ui_main.h"
#include "ui/ui_menubar.h"
#include "ui/ui_message.h"
#include "view/draw_area.h"
#include "tests/ui/ui_case_reset.h"

namespace {

struct Pane {
  int x, y, w, h;
};
Pane pane(int window) {
  WINDOW* w = tk_win(window);
  return w ? Pane{w->x, w->y, w->w, w->h} : Pane{-1, -1, -1, -1};
}

class UiWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    startdef_reset();
    startdef_text_width = 250;
    startdef_text_height = 100;
    ui_start();
  }
  void TearDown() override {
    plat_test_steps_clear();
    ui_main_reset();
    ui_case_reset();
    startdef_reset();
  }
  void build() {
    ui_main_windowed(1);
    const int geometry[4] = {10, 10, 700, 600};
    ui_build_main("korvel DEMO", geometry);
    tk_test_pump(ui_win_main);
  }
  // The client size the layout works from.
  int client_w() { return tk_win(ui_win_main)->w; }
  int client_h() { return tk_win(ui_win_main)->h; }
};

TEST_F(UiWindow, MessagesGoToStandardOutputBeforeTheWindowAndToTheStatusLineAfter) {
  ::testing::internal::CaptureStdout();
  ui_message("before");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "before\n");
  build();
  ASSERT_GE(ui_win_status, 0);
  ::testing::internal::CaptureStdout();
  ui_message("End of processing");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  ITEM* field = tk_item_by_id(ui_win_status, 0);
  ASSERT_NE(field, nullptr);
  EXPECT_STREQ(field->value, "End of processing");
  // The counters are refreshed with every message, a null one included.
  ui_message(nullptr);
  EXPECT_STREQ(field->value, "");
  EXPECT_EQ(std::strncmp(tk_item_by_id(ui_win_status, 3)->label, msg_text(7, 48), 4), 0);
}

TEST_F(UiWindow, TheWindowHoldsItsPanesWhereTheLayoutPutsThem) {
  build();
  UI_RECT mb, g, s, l, p, t;
  ASSERT_EQ(ui_layout(client_w(), client_h(), 0, &mb, &g, &s, &l, &p, &t), 1);
  const struct {
    int window;
    UI_RECT r;
  } panes[] = {{ui_win_graphic, g}, {ui_win_status, s}, {ui_win_list, l}, {ui_win_panel, p}};
  for (auto& e : panes) {
    Pane q = pane(e.window);
    EXPECT_EQ(q.x, e.r.x);
    EXPECT_EQ(q.y, e.r.y);
    EXPECT_EQ(q.w, e.r.w);
    EXPECT_EQ(q.h, e.r.h);
  }
  EXPECT_EQ(zb_image_ecran.w, g.w);
  EXPECT_EQ(zb_image_ecran.h, g.h);
  EXPECT_EQ(draw_width(), g.w);
  // The borders beside the text column can be dragged.
  EXPECT_TRUE(tk_win(ui_win_graphic)->flags & TK_WIN_DRAG_RIGHT);
  EXPECT_TRUE(tk_win(ui_win_list)->flags & TK_WIN_DRAG_LEFT);
  EXPECT_TRUE(tk_win(ui_win_panel)->flags & TK_WIN_DRAG_TOP);
}

TEST_F(UiWindow, WithoutATextColumnTheGraphicAreaTakesTheWidth) {
  startdef_text_width = 0;
  build();
  EXPECT_EQ(ui_win_list, -1);
  EXPECT_EQ(ui_win_panel, -1);
  EXPECT_EQ(pane(ui_win_graphic).w, client_w() - 2);
  // No splitter to drag.
  ui_splitter_mouse(ui_win_main, 1, client_w() - 3, 50, 1);
  EXPECT_EQ(ui_splitter_state(), 0);
}

TEST_F(UiWindow, AResizeRefitsThePanesAndTheImage) {
  build();
  const int before_w = client_w(), before_h = client_h();
  plat_test_resize(tk_win(ui_win_main)->hwnd, 800, 700);
  tk_test_pump(ui_win_main);
  EXPECT_GT(client_w(), before_w);
  EXPECT_GT(client_h(), before_h);
  Pane g = pane(ui_win_graphic);
  EXPECT_EQ(g.w, client_w() - 3 - 250);
  EXPECT_EQ(pane(ui_win_list).x, client_w() - 251);
  EXPECT_EQ(pane(ui_win_status).y, client_h() - 1 - ui_status_bar_height());
  EXPECT_EQ(zb_image_ecran.w, g.w);
  EXPECT_EQ(zb_image_ecran.h, g.h);
  EXPECT_EQ(draw_width(), g.w);
  EXPECT_EQ(draw_height(), g.h);
}

// A minimised window, or one shrunk to a few pixels, gives a client area the
// panes cannot be laid out in: everything stays as it was, and no negative
// text width waits for the definition file.
TEST_F(UiWindow, AMinimisedClientAreaNeverReachesThePanes) {
  build();
  Pane g = pane(ui_win_graphic), l = pane(ui_win_list);
  const int image_w = zb_image_ecran.w;
  for (auto wh : {std::pair{0, 0}, std::pair{4, 3}, std::pair{10, 600}}) {
    ui_resize_cb(ui_win_main, wh.first, wh.second);
    EXPECT_EQ(startdef_text_width, 250);
    EXPECT_EQ(startdef_text_height, 100);
    EXPECT_EQ(pane(ui_win_graphic).w, g.w);
    EXPECT_EQ(pane(ui_win_list).x, l.x);
    EXPECT_EQ(zb_image_ecran.w, image_w);
  }
}

TEST_F(UiWindow, TheSplitterDragIsWhatTheStartUpFileStores) {
  TestTmpDir tmp;
  build();
  Pane l = pane(ui_win_list);
  // A press outside both zones, then a release: nothing moves.
  ui_splitter_mouse(ui_win_main, 1, 100, 100, 1);
  EXPECT_EQ(ui_splitter_state(), 0);
  ui_splitter_mouse(ui_win_main, 1, 100, 100, 3);
  EXPECT_EQ(startdef_text_width, 250);
  EXPECT_EQ(pane(ui_win_list).x, l.x);

  ui_splitter_mouse(ui_win_main, 1, l.x - 2, l.y + 20, 1);
  EXPECT_EQ(ui_splitter_state(), 1);
  EXPECT_EQ(draw_splitter_drag(), 1);
  ui_splitter_mouse(ui_win_main, 1, 300, l.y + 20, 2);
  EXPECT_EQ(startdef_text_width, client_w() - 301);
  EXPECT_EQ(pane(ui_win_list).x, 300);
  ui_splitter_mouse(ui_win_main, 1, 300, l.y + 20, 3);
  EXPECT_EQ(ui_splitter_state(), 0);
  EXPECT_EQ(draw_splitter_drag(), 0);
  EXPECT_EQ(zb_image_ecran.w, pane(ui_win_graphic).w);

  // The horizontal splitter, dragged up to the top: the list keeps 5 pixels.
  Pane p = pane(ui_win_panel);
  ui_splitter_mouse(ui_win_main, 1, p.x + 10, p.y - 1, 1);
  EXPECT_EQ(ui_splitter_state(), 2);
  ui_splitter_mouse(ui_win_main, 1, p.x + 10, 0, 2);
  ui_splitter_mouse(ui_win_main, 1, p.x + 10, 0, 3);
  EXPECT_EQ(pane(ui_win_list).h, 5);
  EXPECT_EQ(startdef_text_height, pane(ui_win_graphic).h - 6);

  std::string path = tmp / "korvel.def";
  std::snprintf(main_def_file, sizeof main_def_file, "%s", path.c_str());
  ASSERT_EQ(startdef_write(), 0);
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  char expected[64];
  std::snprintf(expected, sizeof expected, "= %d , %d \n", client_w() - 301, pane(ui_win_graphic).h - 6);
  EXPECT_NE(all.str().find(expected), std::string::npos) << all.str();
}

// The popup holder the last menu click made, -1 none.
int popup_holder() {
  for (int i = 0; i < tk_win_count(); i++) {
    WINDOW* w = tk_win(i);
    if (w && w->used && (w->flags & TK_WIN_POPUP)) return i;
  }
  return -1;
}

TEST_F(UiWindow, TheMenuBarHoldsTheTenMenusAndRefusesFileWhileBusy) {
  build();
  const int ids[] = {100, 800, 200, 300, 1, 400, 1000, 500, 600, 700};
  WINDOW* bar = tk_win(ui_win_menubar);
  ASSERT_EQ(bar->nitems, 10);
  for (int i = 0; i < 10; i++) {
    EXPECT_EQ(bar->items[i].id, ids[i]);
    EXPECT_EQ((bar->items[i].flags & TK_ITEM_SUBMENU) != 0, ids[i] != 1) << ids[i];
  }
  ITEM* file = tk_item_by_id(ui_win_menubar, UI_MENU_FILE);
  ui_menubar(ui_win_menubar, file, 0, 0);
  int popup = popup_holder();
  ASSERT_GE(popup, 0);
  EXPECT_NE(tk_item_by_id(popup, UI_CMD_QUIT), nullptr);
  EXPECT_STREQ(tk_item_by_id(ui_win_status, 0)->value, msg_text(7, 15));
  win_destroy(popup);
  // Busy: File does not open, and says nothing.
  ui_message("running");
  ui_mode(1);
  ui_menubar(ui_win_menubar, file, 0, 0);
  EXPECT_EQ(popup_holder(), -1);
  EXPECT_STREQ(tk_item_by_id(ui_win_status, 0)->value, "running");
  // The View menu still opens, with its help.
  ui_menubar(ui_win_menubar, tk_item_by_id(ui_win_menubar, UI_MENU_VIEW), 0, 0);
  EXPECT_GE(popup_holder(), 0);
  EXPECT_STREQ(tk_item_by_id(ui_win_status, 0)->value, msg_text(7, 16));
  ui_mode(0);
}

TEST_F(UiWindow, QuitFromTheFileMenuEndsTheProgramWithCodeZero) {
  build();
  EXPECT_EXIT(
      {
        plat_test_menu(tk_win(ui_win_main)->hwnd, {msg_text(7, 37), msg_text(7, 59)});
        while (ui_loop_step()) {
        }
        std::exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
