// A machinist's session on the demo environment, through injected mouse and
// key events only: the part program stepped with the keys while the machine
// follows, a point of the path picked, a distance measured on the part, the
// configuration saved and loaded back to the same view and position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/tfile.h"
#include "base/ui_hooks.h"
#include "tests/ui/ui_env.h"
#include "toolkit/file_browse.h"
#include "toolkit/platform/plat_win.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_list.h"
#include "ui/ui_display.h"
#include "ui/ui_main.h"
#include "ui/ui_menubar.h"
#include "ui/ui_message.h"
#include "ui/ui_statusbar.h"
#include "display/ecran_mouse.h"
#include "view/ecran_proj.h"
#include "view/ecran_view.h"

namespace {

enum : int { VK_END = 35, VK_HOME = 36, VK_UP = 38, VK_DOWN = 40, VK_INSERT = 45, VK_DELETE = 46 };

std::vector<std::string> g_panel;
void panel_line(int row, const char* text) {
  if (row == 0) g_panel.clear();
  g_panel.push_back(text ? text : "");
  ui_panel_line(row, text);
}

class UiSession : public UiEnv {
 protected:
  void SetUp() override {
    UiEnv::SetUp();
    // The status panel shows the tool tip.
    test_write_file(env + "/macro/STATUS",
                    "PRINT/'X='+FORMAT(1,ETAT.pts[1])+' Y='+FORMAT(1,ETAT.pts[2])+' Z='+FORMAT(1,ETAT.pts[3])\n");
  }
  void TearDown() override {
    ui_hook_status_line(ui_panel_line);
    UiEnv::TearDown();
  }
};

// The headless screen's pixels, copied for the test.
struct Screen {
  PlatSurface sf{};
  Screen() { plat_test_screen(&sf); }
  ~Screen() { std::free(sf.px); }
};

WINDOW* graphic() { return tk_win(ui_win_graphic); }
PlatWin main_hwnd() { return tk_win(ui_win_main)->hwnd; }

// A world point's pixel in the graphic area (window coordinates).
void pixel_of(const float p[3], int* x, int* y) {
  float s[3];
  ecran_projeter(ecran_courant(), p, s);
  *x = (int)std::lround(s[0]);
  *y = (int)std::lround(s[1]);
}

// Pixels of the tool's colour (the demo's first tool colour, red) within 8
// pixels of the world point on screen.
int tool_pixels_at(const float p[3]) {
  int x, y;
  pixel_of(p, &x, &y);
  const PlatRect r = plat_win_rect_screen(graphic()->hwnd);
  const Screen screen;
  const PlatSurface& sf = screen.sf;
  int n = 0;
  for (int j = y - 8; j <= y + 8; j++)
    for (int i = x - 8; i <= x + 8; i++) {
      const int sx = r.x + i, sy = r.y + j;
      if (i >= 0 && j >= 0 && i < r.w && j < r.h && sx < sf.w && sy < sf.h)
        n += (sf.px[(size_t)sy * (size_t)sf.stride + (size_t)sx] & 0xffffffu) == 0xff0000u;
    }
  return n;
}

// The graphic area's pixels.
std::vector<uint32_t> area_pixels() {
  const PlatRect r = plat_win_rect_screen(graphic()->hwnd);
  const Screen screen;
  const PlatSurface& sf = screen.sf;
  std::vector<uint32_t> out;
  for (int y = r.y; y < r.y + r.h && y < sf.h; y++)
    for (int x = r.x; x < r.x + r.w && x < sf.w; x++) out.push_back(sf.px[(size_t)y * (size_t)sf.stride + (size_t)x]);
  return out;
}

void pump() { tk_test_pump(ui_win_main); }

// The menu path chosen, then what the dialog it opens is given (if any).
void menu(std::vector<std::string> path, const char* form = nullptr, std::function<void()> dialog = nullptr) {
  plat_test_menu(main_hwnd(), path);
  if (dialog) plat_test_step(form, dialog);
  pump();
  EXPECT_EQ(plat_test_steps_left(), 0) << path[0];
}

// A key pressed with the pointer over the graphic area.
void key(int vk) {
  const PlatRect r = plat_win_rect_screen(graphic()->hwnd);
  plat_test_mouse_move(r.x + r.w / 2, r.y + r.h / 2);
  plat_test_key(vk);
  pump();
}

void click_at(const float p[3]) {
  int x, y;
  pixel_of(p, &x, &y);
  plat_test_click(graphic()->hwnd, x, y);
  pump();
}

void drag(int x0, int y0, int x1, int y1) {
  const PlatRect r = plat_win_rect_screen(graphic()->hwnd);
  plat_test_mouse_move(r.x + x0, r.y + y0);
  plat_test_mouse_button(1, true);
  pump();
  plat_test_mouse_move(r.x + x1, r.y + y1);
  pump();
  plat_test_mouse_button(1, false);
  pump();
}

// The button of a form with that id, clicked.
void click_button(int form, int id) {
  ITEM* it = tk_item_by_id(form, id);
  ASSERT_NE(it, nullptr);
  plat_test_click_screen(plat_win_rect_screen(it->button_ctl));
}

// The selector's first row button (OK), with a file clicked first when named.
void choose_file(const char* name) {
  WINDOW* w = tk_win(file_sel_list);
  ASSERT_NE(w, nullptr);
  if (name) {
    int left, top, y0;
    const int lh = tk_list_metrics(w, &left, &top, &y0);
    for (int i = 0; i < w->tfile->line_count; i++)
      if (file_list_name(file_sel_list, i) == name) plat_test_click(w->hwnd, left + 4, top + (i - w->first + 1) * lh + lh / 2);
  }
  WINDOW* f = tk_win(w->parent);
  for (int i = 0; i < f->nitems; i++)
    if (f->items[i].flags & TK_ITEM_BUTTON_ROW) {
      plat_test_click_screen(plat_win_rect_screen(f->items[i].button_ctl));
      return;
    }
  ADD_FAILURE() << "no OK button";
}

std::string panel() { return g_panel.empty() ? "" : g_panel[0]; }

TEST_F(UiSession, TheDemoProgramSteppedPickedMeasuredSavedAndLoadedBack) {
  run("demo", [] {
    // The panel's lines are recorded as they are drawn (the bar registered
    // the plain drawing when it was built).
    ui_hook_status_line(panel_line);
    WINDOW* list = tk_win(ui_win_list);
    ASSERT_NE(list, nullptr);
    auto list_name = [list] { return std::string(list->tfile && list->tfile->name ? list->tfile->name : ""); };

    // The part program, chosen among the processed ones in the File menu.
    menu({"File", "apt\\demo.apt (A)"});
    ASSERT_EQ(mach_prog_select(-2), 0);
    key(VK_HOME);
    EXPECT_EQ(list_name(), "apt\\demo.apt");
    // The part alone, a rubber band drawn around it: the view zooms in.
    menu({"View", "Model"});
    const float before = ecran_courant()->scale;
    menu({"Zoom"});
    EXPECT_EQ(tk_item_by_id(ui_win_menubar, UI_MENU_ZOOM)->state, 1);
    drag(234, 465, 339, 535);
    EXPECT_GT(ecran_courant()->scale, 4 * before);
    EXPECT_EQ(ecran_action_lire(), 0);
    EXPECT_EQ(tk_item_by_id(ui_win_menubar, UI_MENU_ZOOM)->state, 0) << "the band done, Zoom is no longer lit";

    // Stepping: the list line, the panel's tool tip and the tool on screen.
    const float corner0[3] = {0, 0, -2}, corner1[3] = {47.5f, 0, -2};
    struct Step {
      int key;
      int line;
      const char* panel;
      const float* tool_at;   // the tool is drawn there
      const float* tool_off;  // and no more there
    };
    for (int i = 0; i < 8; i++) key(VK_DOWN);
    EXPECT_EQ(list->current, 9);
    EXPECT_EQ(panel(), "X=0. Y=0. Z=5.");
    const Step walk[] = {
        {VK_DOWN, 10, "X=0. Y=0. Z=-2.", corner0, corner1},
        {VK_DOWN, 11, "X=47.5 Y=0. Z=-2.", corner1, corner0},
        {VK_INSERT, 11, "X=47.5 Y=0. Z=-2.", corner1, corner0},  // a macro call: not entered
        {VK_UP, 10, "X=0. Y=0. Z=-2.", corner0, corner1},
        {VK_DELETE, 10, "X=0. Y=0. Z=-2.", corner0, corner1},    // no level above
        {VK_END, 30, "X=37.5 Y=21.25 Z=50.", nullptr, corner0},
        {VK_HOME, 1, "X=0. Y=0. Z=650.", nullptr, corner0},
    };
    for (const Step& s : walk) {
      SCOPED_TRACE(testing::Message() << "key " << s.key << " to line " << s.line);
      key(s.key);
      EXPECT_EQ(list->current, s.line);
      EXPECT_EQ(panel(), s.panel);
      if (s.tool_at) {
        EXPECT_GT(tool_pixels_at(s.tool_at), 20);
      }
      if (s.tool_off) {
        EXPECT_EQ(tool_pixels_at(s.tool_off), 0);
      }
    }

    // A click on the third corner of the pocket: the list and the machine
    // go to its statement.
    const float corner2[3] = {47.5f, 31.25f, -2};
    click_at(corner2);
    EXPECT_EQ(list->current, 12);
    EXPECT_EQ(panel(), "X=47.5 Y=31.25 Z=-2.");
    EXPECT_GT(tool_pixels_at(corner2), 20);

    // Display / Distance: the part's top face corner to corner.
    menu({"Display", "Distance"});
    const int dist = ui_distance_window();
    ASSERT_GE(dist, 0);
    const float near[3] = {-5, -5, 0}, far[3] = {52.5f, 36.25f, 0};
    click_at(near);
    click_at(far);
    std::string fields;
    for (int i = 0; i < tk_win(dist)->nitems; i++)
      if (tk_win(dist)->items[i].value) fields += std::string(tk_win(dist)->items[i].value) + "|";
    // sqrt(57.5^2 + 41.25^2) = 70.766
    EXPECT_EQ(fields, " 70.766| 57.500| 41.250|  0.000|");
    click_button(dist, 331);  // Cancel
    pump();
    EXPECT_EQ(ui_distance_window(), -1);
    EXPECT_EQ(list->current, 12);  // the picks moved nothing

    // Config / Save, then the view and the position changed, Config / Load.
    const ECRAN view = *ecran_courant();
    const UI_LIST_POS pos = ui_list_position();
    const std::vector<uint32_t> shot = area_pixels();
    menu({"Config", "Save"}, "Config", [] { choose_file("demo.cnf"); });
    key(VK_HOME);
    menu({"Zoom"});
    drag(100, 100, 300, 260);
    ASSERT_GT(ecran_courant()->scale, 1.5f * view.scale);
    ASSERT_EQ(list->current, 1);
    ASSERT_NE(area_pixels(), shot);
    menu({"Config", "Load"}, "Config", [] { choose_file("demo.cnf"); });
    // The file keeps six decimals.
    const ECRAN* now = ecran_courant();
    EXPECT_NEAR(now->scale, view.scale, 1e-5f * view.scale);
    EXPECT_NEAR(now->off_x, view.off_x, 1e-3f);
    EXPECT_NEAR(now->off_y, view.off_y, 1e-3f);
    for (int k = 0; k < 9; k++) EXPECT_NEAR(now->rot[k], view.rot[k], 1e-6f) << k;
    const UI_LIST_POS back = ui_list_position();
    EXPECT_EQ(back.channel, pos.channel);
    EXPECT_EQ(back.link, pos.link);
    EXPECT_EQ(list->current, 12);
    EXPECT_EQ(panel(), "X=47.5 Y=31.25 Z=-2.");
    EXPECT_EQ(area_pixels(), shot);
  });
}

}  // namespace

namespace {

std::string status_line() {
  ITEM* it = tk_item_by_id(ui_win_status, 0);
  return it && it->value ? it->value : "";
}

// Zoom asks for the window on the status line; once the band is released,
// zoomed or too small to zoom, the zoom is over and so is its prompt.
TEST_F(UiSession, TheZoomPromptGoesWhenTheBandIsReleased) {
  run("demo", [] {
    menu({"View", "Model"});
    struct Band {
      int x0, y0, x1, y1;
      bool zooms;
    };
    const Band bands[] = {{234, 465, 339, 535, true}, {200, 200, 202, 260, false}};
    for (const Band& b : bands) {
      SCOPED_TRACE(testing::Message() << "band to " << b.x1 << "," << b.y1);
      const float before = ecran_courant()->scale;
      menu({"Zoom"});
      ASSERT_EQ(status_line(), "Define the zoom window");
      drag(b.x0, b.y0, b.x1, b.y1);
      EXPECT_EQ(ecran_courant()->scale != before, b.zooms);
      EXPECT_EQ(ecran_action_lire(), 0);
      EXPECT_EQ(status_line(), "");
    }
  });
}

}  // namespace

namespace {

// A program chosen in the File menu: the list shows it at once, on the line
// of its current statement, with no key pressed; a program the
// configuration left before its first statement (on a line of INIT) shows
// that statement.
TEST_F(UiSession, AProgramChosenInTheFileMenuIsShownAtItsCurrentStatement) {
  run("demo", [] {
    ui_hook_status_line(panel_line);
    WINDOW* list = tk_win(ui_win_list);
    ASSERT_NE(list, nullptr);
    auto list_name = [list] { return std::string(list->tfile && list->tfile->name ? list->tfile->name : ""); };
    ASSERT_EQ(mach_trajet_of_prog(0)->current_link, 0) << "demo.cnf leaves the part program on INIT";
    struct Choice {
      const char* entry;
      int program;
      const char* file;
      int line;
      const char* panel;
      int downs;  // Down pressed after the choice
    };
    const Choice choices[] = {
        {"apt\\demo.apt (A)", 0, "apt\\demo.apt", 1, "X=0. Y=0. Z=650.", 10},
        {"apt\\demo.nc (N)", 1, "apt\\demo.nc", 1, nullptr, 0},
        // Back to the part program: where it was left.
        {"apt\\demo.apt (A)", 0, "apt\\demo.apt", 11, "X=47.5 Y=0. Z=-2.", 0},
    };
    for (const Choice& c : choices) {
      SCOPED_TRACE(c.entry);
      menu({"File", c.entry});
      ASSERT_EQ(mach_prog_select(-2), c.program);
      EXPECT_EQ(list_name(), c.file);
      EXPECT_EQ(list->current, c.line);
      if (c.panel) {
        EXPECT_EQ(panel(), c.panel);
      }
      for (int i = 0; i < c.downs; i++) key(VK_DOWN);
    }
  });
}

}  // namespace

namespace {

std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Config / Save closed by OK with no name typed nor chosen saves nothing and
// says so; closed by its frame it is cancelled and says nothing.
TEST_F(UiSession, ConfigSaveWithNoNameSavesNothingAndSaysSo) {
  run("demo", [this] {
    const std::vector<std::string> before = files_in(env + "/config");
    struct Answer {
      const char* how;
      std::function<void()> close;
      const char* status;
    };
    const Answer answers[] = {
        {"OK", [] { choose_file(nullptr); }, "Config: no file name given, nothing saved"},
        {"frame", [] { plat_test_close(plat_active()); }, "-"},
    };
    for (const Answer& a : answers) {
      SCOPED_TRACE(a.how);
      ui_message("-");
      menu({"Config", "Save"}, "Config", a.close);
      EXPECT_EQ(status_line(), a.status);
      EXPECT_EQ(files_in(env + "/config"), before);
    }
  });
}

}  // namespace
