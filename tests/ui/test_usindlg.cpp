// The Machining menu on the demo environment, with the main window on the
// headless backend: a rough made from the demo's box and the part program
// machined into it, the stock saved to a material file and read back, the
// comparison with the design model, the measurement windows on the machined
// stock, and the refusals, modes and frame closes of the menu's windows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/fs.h"
#include "base/main_settings.h"
#include "base/msg.h"
#include "base/msg_own.h"
#include "base/run_report.h"
#include "base/simul.h"
#include "base/ui_hooks.h"
#include "base/ui_progress.h"
#include "base/usi_hooks.h"
#include "display/ecran_mouse.h"
#include "display/zb_image.h"
#include "display/zb_sprite.h"
#include "display/zb_stock.h"
#include "base/scene_hooks.h"
#include "geometry/elem_slot.h"
#include "geometry/elem_stl.h"
#include "geometry/model.h"
#include "geometry/model_epais.h"
#include "kernel/input/iso_undecoded.h"
#include "kernel/lang/action.h"
#include "kernel/machine/mach.h"
#include "kernel/machine/mach_def.h"
#include "kernel/record/trajet.h"
#include "kernel/record/ui_list.h"
#include "startup/cnf.h"
#include "startup/main_startup.h"
#include "startup/simul_select.h"
#include "startup/startdef.h"
#include "stock/usi3_grid.h"
#include "stock/usi_compare.h"
#include "stock/usi_init.h"
#include "stock/usi_log.h"
#include "stock/usi_mat.h"
#include "stock/usi_stock.h"
#include "stock/usi_stock_create.h"
#include "tests/support/plat_test.h"
#include "tests/support/tmpdir.h"
#include "toolkit/gr_draw.h"
#include "toolkit/platform/plat_win.h"
#include "toolkit/file_browse.h"
#include "base/tfile.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_list.h"
#include "toolkit/tk_win.h"
#include "ui/ui_main.h"
#include "ui/ui_message.h"
#include "ui/usindlg.h"
#include "view/draw_area.h"
#include "view/ecran_proj.h"
#include "view/ecran_view.h"
#include "tests/ui/ui_case_reset.h"

namespace fs = std::filesystem;

namespace {

// A popup holder with one entry of that id and row, as the menu bar builds
// the Machining popup; answers the holder, the entry at *entry.
int popup_with(int id, int row, ITEM** entry, uint32_t flags = 0) {
  int holder = win_create_child(ui_win_main, 0, 0, 1, 1, TK_WIN_POPUP);
  int at = tk_add_item(holder, "entry", nullptr, 0, id, flags);
  tk_item_row(holder, at, row);
  *entry = tk_item_at(holder, at);
  return holder;
}

// The entry chosen in the Machining popup (rows from the last separator).
void choose(int id, int row = 0) {
  ITEM* entry = nullptr;
  int holder = popup_with(id, row, &entry);
  usindlg_cb(holder, entry, 0, 0);
}

// The popup holders open (the last one made last).
std::vector<int> popups() {
  std::vector<int> out;
  for (int i = 0; i < tk_win_count(); i++)
    if (tk_win(i)->used && (tk_win(i)->flags & TK_WIN_POPUP)) out.push_back(i);
  return out;
}

// The form (not the main window) with that title, -1 none.
int form_titled(const char* title) {
  for (int i = 0; i < tk_win_count(); i++) {
    WINDOW* w = tk_win(i);
    if (!w->used || !w->hwnd || i == ui_win_main || w->parent != ui_win_main) continue;
    char text[256] = "";
    plat_win_get_text(w->hwnd, text, sizeof text);
    if (std::strcmp(text, title) == 0) return i;
  }
  return -1;
}

void click(int form, int id) {
  ITEM* it = tk_item_by_id(form, id);
  ASSERT_NE(it, nullptr) << id;
  plat_test_click_screen(plat_win_rect_screen(it->button_ctl));
}

// The first button of the form's bottom row.
void click_first_button(int form) {
  WINDOW* f = tk_win(form);
  for (int i = 0; f && i < f->nitems; i++)
    if (f->items[i].flags & TK_ITEM_BUTTON_ROW) {
      plat_test_click_screen(plat_win_rect_screen(f->items[i].button_ctl));
      return;
    }
  ADD_FAILURE() << "no button in form " << form;
}

int g_tool_shows = 0;
void count_tool_show(int tool, const float pos[9]) {
  g_tool_shows++;
  draw_tool_show(tool, pos);
}

void redraw() { ecran_redessiner(mach_cn_current(), nullptr, nullptr); }

void pump() {
  for (int i = 0; i < 1000 && win_event_step(ui_win_main, 1); i++) {
  }
}

const char* status_text() {
  ITEM* it = tk_item_at(ui_win_status, 0);
  return it && it->value ? it->value : "";
}

// The graphic area's image as it is now.
PlatSurface* graphic_shot() {
  gr_polyline_flush(zb_image_ecran.dc);
  const PlatSurface* s = zb_image_ecran.bitmap;
  PlatSurface* copy = plat_surface_new(s->w, s->h);
  for (int y = 0; y < s->h; y++)
    for (int x = 0; x < s->w; x++) copy->px[y * copy->stride + x] = s->px[y * s->stride + x];
  return copy;
}

::testing::AssertionResult golden(const PlatSurface* s, const std::string& name) {
  return golden_image(s, "usindlg", "golden-usindlg-", name);
}

::testing::AssertionResult window_golden(int form, const std::string& name) {
  WINDOW* w = tk_win(form);
  if (!w || !w->used) return ::testing::AssertionFailure() << "no window for " << name;
  win_redraw(form);
  return golden(plat_win_frame(w->hwnd), name);
}

class Machining : public ::testing::Test {
 protected:
  TestTmpDir tmp;
  std::string env;
  fs::path old_cwd;
  int box = -1;  // slot of the demo's BOX element

  void SetUp() override {
    env = tmp / "demo";
    fs::copy(KORVEL_SOURCE_DIR "/data/demo", env, fs::copy_options::recursive);
    fs::remove(env + "/apt/demo.nc");
    fs::create_directory(env + "/matiere");
    fs::create_directory(tmp / "t");
    old_cwd = fs::current_path();
    fs::current_path(env);
    setenv("TMX", env.c_str(), 1);
    setenv("TMX_US", "1", 1);
    setenv("TMPDIR", (tmp / "t").c_str(), 1);
    unsetenv("TMX_DATA");
    for (int k = 0; k < 3; k++)
      mach_listing_base_set(k, (tmp / (k == 0 ? "info" : k == 1 ? "erreur" : "collision")).c_str());
    // The start-up of the windowed program, without its loop.
    std::string word = "demo";
    char* argv[] = {nullptr, word.data(), nullptr};
    char config[MAIN_PATH_SIZE] = "";
    int env_index = 0, toolbar = 0;
    main_settings_startup(2, argv, config, &env_index, &toolbar);
    ui_main_windowed(1);
    ui_start();
    int geometry[4] = {0, 0, 700, 600};
    startdef_read(main_def_file, geometry);
    ui_build_main(main_title, geometry);
    for (int i = 0; i < ELEM_SLOT_COUNT; i++) elem_init(elem_slot(i));
    elem_solids_register();
    iso_undecoded_reset();
    model_epais_init();
    action_store_init();
    usi_init();
    simul_select(simul_start_index(env_index));
    run_report.starting = 0;
    char path[CNF_PATH_SIZE];
    ASSERT_TRUE(cnf_path(path));
    std::strcat(path, config);
    ASSERT_EQ(cnf_load(path), 0);
    pump();
    for (int i = 0; i < ELEM_SLOT_COUNT - 1 && box < 0; i++)
      if (elem_slot(i)->kind == ELEM_BOX) box = i;
    ASSERT_GE(box, 0);
    elem_set_current(box);
    // The model view from the top, fitted to the scene.
    ecran_mode(1);
    ecran_vue_memo(0, 1);
  }

  void TearDown() override {
    plat_test_steps_clear();
    usindlg_close();
    ui_mode(0);
    fs::current_path(old_cwd);
    unsetenv("TMX");
    unsetenv("TMX_US");
    unsetenv("TMPDIR");
    simul_release();
    simul_clear_all();
    startdef_reset();
    ui_main_reset();
    ui_list_reset();
    for (int k = 0; k < 3; k++) mach_listing_base_set(k, nullptr);
    main_settings_init();
    draw_set_area(0, 0);
    ui_case_reset();
  }

  // The rough window opened from the menu, the box chosen, then Execute.
  int open_rough() {
    choose(USI_ID_ROUGH);
    return form_titled(msg_text(18, 39));
  }
  void make_rough(int scale, int display) {
    int form = open_rough();
    ASSERT_GE(form, 0);
    ITEM* s = tk_item_by_id(form, USI_ID_SCALE);
    win_item_set_choice(s, scale);
    ITEM* d = tk_item_by_id(form, USI_ID_DISPLAY);
    d->choice = display;
    // The part program, the first channel with a file.
    win_item_set_choice(tk_item_by_id(form, USI_ID_ROUGH_CHANNEL), 1);
    usindlg_cb(form, tk_item_by_id(form, USI_ID_ROUGH_RUN), 0, 0);
  }

  BRUT3D* stock() { return usi_stock_get(box); }

  // The screen point of the machining view over a world point of the stock.
  void screen_of(float x, float y, float z, int* sx, int* sy) {
    float w[3] = {x, y, z}, d[3];
    ecran_projeter(&stock()->view, w, d);
    const ECRAN* v = ecran_courant();
    *sx = static_cast<int>(std::lround(v->scale * v->rot[0] * (d[0] + 0.5f) + v->off_x));
    *sy = static_cast<int>(std::lround(v->off_y - v->scale * v->rot[4] * (d[1] + 0.5f)));
  }
  void pick(void (*handler)(int, int, int), float x, float y) {
    int sx, sy;
    screen_of(x, y, 0, &sx, &sy);
    handler(0, sx, sy);
  }
};

// The design: the block with its whole pocket 47.5 x 31.25, 2 deep; the
// program cuts the pocket's outline (a 10 mm end mill) and a groove about
// (23.75, 15.625) of radius 8 with a 6 mm ball end mill.
const double kPi = 3.14159265358979;
const double kGroove = kPi * 8 * (9 * std::acos(2.0 / 3) - 2 * std::sqrt(5.0)) + 8 * kPi / 3;
const double kIsland = 37.5 * 21.25 * 2 - kGroove;
const double kBeyond = (57.5 * 41.25 - (4 - kPi) * 25 - 47.5 * 31.25) * 2;

TEST_F(Machining, TheDemoSessionRoughMachineSaveLoadCompareAndMeasure) {
  // Rough from the box in the model view, then the part program machined
  // with the tool drawn.
  ASSERT_GE(open_rough(), 0);
  EXPECT_EQ(ui_mode(-1), 6);
  EXPECT_TRUE(window_golden(form_titled(msg_text(18, 39)), "rough_window"));
  usindlg_cb(form_titled(msg_text(18, 39)), tk_item_by_id(form_titled(msg_text(18, 39)), USI_ID_CANCEL), 0, 0);
  draw_hook_tool_at(count_tool_show);
  make_rough(2, 1);
  draw_hook_tool_at(draw_tool_show);
  EXPECT_GT(g_tool_shows, 0) << "the tool is drawn along the run";
  EXPECT_EQ(ui_mode(-1), 0);
  EXPECT_EQ(form_titled(msg_text(18, 39)), -1);
  ASSERT_EQ(stock()->state, 1);
  EXPECT_EQ(ecran_mode(-1), 2);
  EXPECT_EQ(usi_path_count(box), 1) << "the current channel was machined";
  const double box_volume = 57.5 * 41.25 * 10;
  const double machined = usi_stock_volume(stock());
  EXPECT_LT(machined, box_volume * 0.99);
  EXPECT_GT(machined, box_volume * 0.8);
  // The alert log: started with the element's line, the run's alerts after
  // it; the status bar's error count is the log's.
  USILOG* log = usi_log_get(box);
  std::string text = test_read_file(fs_native_path(log->name));
  EXPECT_FALSE(text.empty()) << log->name;
  EXPECT_NE(text.find("---> apt\\demo.apt (A)"), std::string::npos) << text;
  ui_message("x");
  char count[16];
  std::snprintf(count, sizeof count, "%d", log->count);
  ITEM* errors = tk_item_by_id(ui_win_status, 2);
  ASSERT_NE(errors, nullptr);
  EXPECT_NE(std::string(errors->label).find(count), std::string::npos) << errors->label;
  // The machining display of the stock, in the Direct view.
  redraw();
  PlatSurface* shot = graphic_shot();
  EXPECT_TRUE(golden(shot, "machined_stock"));
  plat_surface_free(shot);

  // Saved to a material file (the chooser on the material folder, the file
  // named there), then read back into a slot of its own: the same material.
  test_write_file(env + "/matiere/part.mat", "");
  plat_test_step(msg_text(18, 29), [&] {
    WINDOW* w = tk_win(file_sel_list);
    int line = -1;
    for (int i = 0; i < w->tfile->line_count; i++)
      if (file_list_name(file_sel_list, i) == "part.mat") line = i;
    ASSERT_GE(line, 0);
    int left, top, y0;
    int lh = tk_list_metrics(w, &left, &top, &y0);
    plat_test_click(w->hwnd, left + 4, top + (line - w->first + 1) * lh + lh / 2);
    click_first_button(w->parent);
  });
  choose(USI_ID_SAVE);
  EXPECT_EQ(plat_test_steps_left(), 0);
  ASSERT_GT(fs::file_size(env + "/matiere/part.mat"), 1000u);
  int copy = elem_set_current(-1);
  model_open_usiname(copy, "matiere\\part.mat");
  ASSERT_EQ(usi_mat_read(copy), 0);
  ASSERT_EQ(usi_stock_get(copy)->state, 2);
  EXPECT_DOUBLE_EQ(usi_stock_volume(usi_stock_get(copy)), machined);
  elem_free(elem_slot(copy));
  elem_set_current(box);

  // Compared with the design model: the island left standing (material +)
  // and the outline cut beyond the pocket's wall (material -), as
  // korvel-batch prints them.
  int design = elem_set_current(-1);
  model_open_stl(design, "model/demo_design.stl", elem_stl_is_binary("model/demo_design.stl"));
  elem_set_current(box);
  ITEM* entry = nullptr;
  int holder = popup_with(USI_ID_COMPARISON, 0, &entry, TK_ITEM_SUBMENU);
  usindlg_cb(holder, entry, 0, 0);
  int sub = popups().back();
  ASSERT_NE(sub, holder);
  ITEM* model_entry = nullptr;
  for (int i = 0; i < tk_win(sub)->nitems; i++)
    if (tk_win(sub)->items[i].row == design) model_entry = &tk_win(sub)->items[i];
  ASSERT_NE(model_entry, nullptr);
  EXPECT_TRUE(model_entry->visible);
  usindlg_cb(sub, model_entry, 0, 0);
  EXPECT_EQ(ui_mode(-1), 5);
  ASSERT_GE(usindlg_measure_win, 0);
  EXPECT_TRUE(popups().empty());
  USI_COMPARE_MEASURE plus = usi_compare_measure(&usi_stock_plus, usi_cart_low);
  USI_COMPARE_MEASURE minus = usi_compare_measure(&usi_stock_minus, usi_cart_low);
  EXPECT_NEAR(plus.volume, kIsland, 0.02 * kIsland);
  EXPECT_NEAR(minus.volume, kBeyond, 0.02 * kBeyond);
  EXPECT_NEAR(minus.thick_min, 2.0, 0.05);
  EXPECT_NEAR(minus.thick_max, 2.0, 0.05);
  char line[256];
  std::snprintf(line, sizeof line, msg_own("usi.batch_material"), '-', minus.volume, minus.thick_min,
                minus.thick_max, minus.pixels);
  EXPECT_NE(std::string(line).find("Material - : "), std::string::npos) << line;
  EXPECT_TRUE(window_golden(usindlg_measure_win, "comparison_window"));
  shot = graphic_shot();
  EXPECT_TRUE(golden(shot, "comparison_display"));
  plat_surface_free(shot);
  // The switches and thresholds of the window: read, kept, shown again.
  const int cw = usindlg_measure_win;
  usindlg_cb(cw, tk_item_by_id(cw, USI_ID_SHOW_PLUS), 0, 0);
  EXPECT_EQ(usi_compare_flags[1], 0);
  EXPECT_EQ(usi_compare_flags[0] + usi_compare_flags[2], 2);
  usindlg_cb(cw, tk_item_by_id(cw, USI_ID_SHOW_PLUS), 0, 0);
  EXPECT_EQ(usi_compare_flags[1], 1);
  const struct {
    int id;
    const char* typed;
    const char* shown;
    float* value;
    float expected;
  } fields[] = {{USI_ID_CART_LOW, "0.25", "  0.250", &usi_cart_low, 0.25f},
                {USI_ID_CART_HIGH, "1", "  1.000", &usi_cart_high, 1.0f},
                {USI_ID_CART_HIGH, "x", "  1.000", &usi_cart_high, 1.0f}};
  for (const auto& f : fields) {
    ITEM* it = tk_item_by_id(cw, f.id);
    win_item_set_text(it, f.typed);
    usindlg_cb(cw, it, 0, 0);
    EXPECT_FLOAT_EQ(*f.value, f.expected) << f.typed;
    EXPECT_STREQ(it->value, f.shown) << f.typed;
  }
  usi_cart_low = 0.1f;
  usi_cart_high = 0.5f;
  // Fin: idle again, both comparison stocks freed.
  usindlg_cb(usindlg_measure_win, tk_item_by_id(usindlg_measure_win, USI_ID_COMPARE_END), 0, 0);
  EXPECT_EQ(ui_mode(-1), 0);
  EXPECT_EQ(usindlg_measure_win, -1);
  EXPECT_EQ(usi_stock_plus.state, 0);
  EXPECT_EQ(usi_stock_minus.state, 0);
  elem_free(elem_slot(design));
  elem_set_current(box);

  // The measurement windows on the machined stock, seen from the top.
  ASSERT_EQ(ecran_mode(-1), 2);
  choose(USI_ID_THICKNESS);
  ASSERT_GE(usindlg_measure_win, 0);
  EXPECT_EQ(ecran_souris_lire(), 7);
  // The floor of the outline cut stands 8 above the bottom, the uncut top 10.
  pick(usindlg_thickness_pick, 20.0f, 0.0f);
  EXPECT_EQ(usimes_last()->ok, 1);
  EXPECT_NEAR(usimes_last()->value, 8.0f, 0.05f);
  EXPECT_STREQ(tk_item_at(usindlg_measure_win, 0)->value, "  8.000");
  EXPECT_TRUE(window_golden(usindlg_measure_win, "thickness_window"));
  pick(usindlg_thickness_pick, 40.0f, 22.0f);
  EXPECT_NEAR(usimes_last()->value, 10.0f, 0.05f);
  usindlg_cb(usindlg_measure_win, tk_item_by_id(usindlg_measure_win, USI_ID_MEASURE_END), 0, 0);
  EXPECT_EQ(ecran_souris_lire(), 0);

  choose(USI_ID_DIAMETER);
  ASSERT_GE(usindlg_measure_win, 0);
  // The straight cut: the end mill's diameter; the groove: its inner or
  // outer wall, whichever is nearer the click.
  const struct {
    float x, y, diameter;
  } walls[] = {{20.0f, 0.0f, 10.0f}, {23.75f, 15.625f + 6.0f, 10.0f}, {23.75f - 10.0f, 15.625f, 22.0f}};
  pump();
  for (const auto& c : walls) {
    // A click on the graphic area, in pick mode 7.
    int sx, sy;
    screen_of(c.x, c.y, 0, &sx, &sy);
    plat_test_click(tk_win(ui_win_graphic)->hwnd, sx, sy);
    pump();
    EXPECT_EQ(usimes_last()->ok, 1) << c.x;
    EXPECT_NEAR(usimes_last()->value, c.diameter, 1e-3f) << c.x << " " << c.y;
  }
  EXPECT_TRUE(window_golden(usindlg_measure_win, "diameter_window"));
  // The two measure segments over the stock: to the wall's axis, and along it.
  float segs[3][6];
  EXPECT_EQ(usimes_segments(segs, 3), 2);
  EXPECT_TRUE(golden(plat_win_frame(tk_win(ui_win_main)->hwnd), "diameter_segments"));
  // The program list went to the statement of the groove's move.
  EXPECT_EQ(ui_list_position().channel, 0);
  EXPECT_GE(ui_list_position().link, usimes_last()->link);
  usindlg_close();
  EXPECT_EQ(ecran_souris_lire(), 0);

  choose(USI_ID_AXIS_DISTANCE);
  ASSERT_GE(usindlg_measure_win, 0);
  pick(usindlg_axis_distance_pick, 23.75f, 15.625f + 6.0f);
  EXPECT_EQ(usimes_last()->value, 0.0f);
  EXPECT_EQ(usimes_segments(segs, 3), 1);
  // The outline's first straight cut starts at (0, 0): its axis lies
  // 28.429 from the groove's.
  pick(usindlg_axis_distance_pick, 20.0f, 0.0f);
  EXPECT_EQ(usimes_segments(segs, 3), 3);
  EXPECT_NEAR(usimes_last()->value, std::hypot(23.75, 15.625), 2e-3);
  EXPECT_NEAR(usimes_last()->at[0], 23.75f, 2e-3f);
  EXPECT_NEAR(usimes_last()->at[1], 15.625f, 2e-3f);
  EXPECT_NEAR(usimes_last()->at[2], 0.0f, 2e-3f);
  EXPECT_TRUE(window_golden(usindlg_measure_win, "axis_distance_window"));
  // Reset: the next pick is a first one again.
  usindlg_cb(usindlg_measure_win, tk_item_by_id(usindlg_measure_win, USI_ID_AXIS_RESET), 0, 0);
  EXPECT_EQ(usimes_segments(segs, 3), 0);
  EXPECT_STREQ(tk_item_at(usindlg_measure_win, 0)->value, "");
  pick(usindlg_axis_distance_pick, 20.0f, 0.0f);
  EXPECT_EQ(usimes_segments(segs, 3), 1);
}

TEST_F(Machining, RefusalsSayWhyAndBeep) {
  const struct {
    int id;
    int display_mode;
    int group, index;
  } cases[] = {
      {USI_ID_ROUGH, 0, 18, 4},         // the rough needs the model or machining display
      {USI_ID_ALL, 1, 18, 6},           // no machined path
      {USI_ID_FILE, 1, 18, 5},          // no rough to machine into
      {USI_ID_SAVE, 1, 18, 30},         // no stock to save
      {USI_ID_COMPARE_SLOT, 1, 18, 5},  // no stock to compare
  };
  for (const auto& c : cases) {
    ecran_mode(c.display_mode);
    ui_message("");
    int beeps = plat_test_beeps();
    choose(c.id, 1);
    EXPECT_STREQ(status_text(), msg_text(c.group, c.index)) << c.id;
    EXPECT_EQ(plat_test_beeps(), beeps + 1) << c.id;
    EXPECT_EQ(ui_mode(-1), 0) << c.id;
    EXPECT_EQ(form_titled(msg_text(18, 39)), -1) << c.id;
    EXPECT_EQ(usindlg_measure_win, -1) << c.id;
    for (int h : popups()) win_destroy(h);
  }
}

TEST_F(Machining, ClosingAWindowByItsFrameEndsItsMode) {
  // The rough window.
  int form = open_rough();
  ASSERT_GE(form, 0);
  plat_test_close(tk_win(form)->hwnd);
  pump();
  EXPECT_EQ(ui_mode(-1), 0);
  EXPECT_FALSE(tk_win(form)->used);
  // The reprocessing window of a machined stock.
  make_rough(1, 0);
  choose(USI_ID_ALL);
  form = form_titled(msg_text(18, 59));
  ASSERT_GE(form, 0);
  EXPECT_EQ(ui_mode(-1), 6);
  plat_test_close(tk_win(form)->hwnd);
  pump();
  EXPECT_EQ(ui_mode(-1), 0);
  EXPECT_EQ(form_titled(msg_text(18, 59)), -1);
  // A measurement window: the pick mode ends with it.
  choose(USI_ID_DIAMETER);
  ASSERT_GE(usindlg_measure_win, 0);
  EXPECT_EQ(ecran_souris_lire(), 7);
  // Only one at a time.
  int first = usindlg_measure_win;
  choose(USI_ID_THICKNESS);
  EXPECT_EQ(usindlg_measure_win, first);
  plat_test_close(tk_win(usindlg_measure_win)->hwnd);
  pump();
  EXPECT_EQ(usindlg_measure_win, -1);
  EXPECT_EQ(ecran_souris_lire(), 0);
  // The comparison window: idle again, both comparison stocks freed.
  int design = elem_set_current(-1);
  model_open_stl(design, "model/demo_design.stl", 0);
  elem_set_current(box);
  choose(USI_ID_COMPARE_SLOT, design);
  ASSERT_GE(usindlg_measure_win, 0);
  EXPECT_EQ(ui_mode(-1), 5);
  plat_test_close(tk_win(usindlg_measure_win)->hwnd);
  pump();
  EXPECT_EQ(ui_mode(-1), 0);
  EXPECT_EQ(usindlg_measure_win, -1);
  EXPECT_EQ(usi_stock_plus.state, 0);
  EXPECT_EQ(usi_stock_minus.state, 0);
}

TEST_F(Machining, TheAlertsDialogShowsTheVolumeInCubicCentimetres) {
  usi_min_chipvol = 1.0f;
  usi_alert_spindle = usi_alert_rapid = usi_alert_noncut = usi_alert_holder = 1;
  plat_test_step(msg_text(18, 20), [&] {
    int form = form_titled(msg_text(18, 20));
    ITEM* field = tk_item_by_id(form, USI_ID_MIN_CHIPVOL);
    ASSERT_NE(field, nullptr);
    EXPECT_STREQ(field->value, "0.00100");
    EXPECT_STREQ(status_text(), msg_text(18, 68));
    EXPECT_TRUE(window_golden(form, "alerts_dialog"));
    win_item_set_text(field, "0.002");
    click(form, USI_ID_ALERT_RAPID);
    click(form, 1);
  });
  choose(USI_ID_ALERTS);
  EXPECT_EQ(plat_test_steps_left(), 0);
  EXPECT_FLOAT_EQ(usi_min_chipvol, 2.0f);
  EXPECT_EQ(usi_alert_rapid, 0);
  EXPECT_EQ(usi_alert_spindle + usi_alert_noncut + usi_alert_holder, 3);
  // A field that holds no number keeps the volume.
  plat_test_step(msg_text(18, 20), [&] {
    int form = form_titled(msg_text(18, 20));
    win_item_set_text(tk_item_by_id(form, USI_ID_MIN_CHIPVOL), "abc");
    click(form, 1);
  });
  choose(USI_ID_ALERTS);
  EXPECT_FLOAT_EQ(usi_min_chipvol, 2.0f);
}

TEST_F(Machining, TheSubMenusListTheChannelsAndTheMeasuresAndTheSlotEntriesAct) {
  make_rough(1, 0);
  ASSERT_EQ(usi_path_count(box), 1);
  ITEM* entry = nullptr;
  int holder = popup_with(USI_ID_FILE, 0, &entry, TK_ITEM_SUBMENU);
  usindlg_cb(holder, entry, 0, 0);
  EXPECT_STREQ(status_text(), msg_text(18, 43));
  int sub = popups().back();
  ASSERT_NE(sub, holder);
  // One entry per channel with a file, rows the channels, the current one
  // checked.
  WINDOW* w = tk_win(sub);
  ASSERT_EQ(w->nitems, 2);
  EXPECT_EQ(w->items[0].row, 0);
  EXPECT_EQ(w->items[1].row, 1);
  EXPECT_EQ(w->items[0].id, USI_ID_CHANNEL);
  EXPECT_EQ(w->items[0].state + w->items[1].state, 1);
  const double before = usi_stock_volume(stock());
  usindlg_cb(sub, &w->items[1], 0, 0);
  EXPECT_TRUE(popups().empty());
  EXPECT_EQ(usi_path_count(box), 2) << "the tape's channel machined too";
  EXPECT_NEAR(usi_stock_volume(stock()), before, 1.0) << "the same path cuts nothing more";

  holder = popup_with(USI_ID_CHECKING, 0, &entry, TK_ITEM_SUBMENU);
  usindlg_cb(holder, entry, 0, 0);
  sub = popups().back();
  ASSERT_NE(sub, holder);
  ASSERT_EQ(tk_win(sub)->nitems, 3);
  EXPECT_EQ(tk_win(sub)->items[0].id, USI_ID_THICKNESS);
  EXPECT_EQ(tk_win(sub)->items[1].id, USI_ID_DIAMETER);
  EXPECT_EQ(tk_win(sub)->items[2].id, USI_ID_AXIS_DISTANCE);
  for (int h : popups()) win_destroy(h);

  // Suppress frees the stock and shows the model; a slot entry shows its
  // stock in the machining display.
  choose(USI_ID_SUPPRESS);
  EXPECT_EQ(stock()->state, 0);
  EXPECT_EQ(ecran_mode(-1), 1);
  elem_set_current(box + 1);
  choose(USI_ID_SLOT, box);
  EXPECT_EQ(elem_set_current(-2), box);
  EXPECT_EQ(ecran_mode(-1), 2);
}

TEST_F(Machining, ReprocessingMachinesOnlyTheCheckedPathsAndFollowsTheViewChoice) {
  make_rough(1, 0);
  choose(USI_ID_FILE);
  int sub = popups().back();
  usindlg_cb(sub, &tk_win(sub)->items[1], 0, 0);
  ASSERT_EQ(usi_path_count(box), 2);
  usi_chipvol_out = 0;
  choose(USI_ID_ALL);
  int form = form_titled(msg_text(18, 59));
  ASSERT_GE(form, 0);
  EXPECT_TRUE(window_golden(form, "reprocess_window"));
  EXPECT_TRUE(tk_item_by_id(form, USI_ID_SCALE)->flags & TK_ITEM_DISABLED);
  // The current view: scale and View save offered, the model display.
  ITEM* view = tk_item_by_id(form, USI_ID_VIEW);
  usindlg_cb(form, view, 0, 0);
  int pop = tk_item_by_id(form, USI_ID_VIEW)->popup;
  ASSERT_GE(pop, 0);
  usindlg_cb(pop, &tk_win(pop)->items[1], 0, 0);
  EXPECT_EQ(tk_item_by_id(form, USI_ID_VIEW)->choice, 2);
  EXPECT_FALSE(tk_item_by_id(form, USI_ID_SCALE)->flags & TK_ITEM_DISABLED);
  EXPECT_FALSE(tk_item_by_id(form, USI_ID_VIEW_SAVE)->flags & TK_ITEM_DISABLED);
  EXPECT_EQ(ecran_mode(-1), 1);
  // The defined view again: both shut, the machining display.
  usindlg_cb(form, tk_item_by_id(form, USI_ID_VIEW), 0, 0);
  pop = tk_item_by_id(form, USI_ID_VIEW)->popup;
  ASSERT_GE(pop, 0);
  usindlg_cb(pop, &tk_win(pop)->items[0], 0, 0);
  EXPECT_TRUE(tk_item_by_id(form, USI_ID_SCALE)->flags & TK_ITEM_DISABLED);
  EXPECT_TRUE(tk_item_by_id(form, USI_ID_VIEW_SAVE)->flags & TK_ITEM_DISABLED);
  EXPECT_EQ(ecran_mode(-1), 2);
  // The part program's path unchecked, the chip volume asked for.
  ITEM* first = nullptr;
  for (int i = 0; i < tk_win(form)->nitems; i++)
    if (tk_win(form)->items[i].id == USI_ID_PATH && !first) first = &tk_win(form)->items[i];
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->row, 0);
  usindlg_cb(form, first, 0, 0);
  EXPECT_EQ(first->choice, 0);
  ITEM* chip = tk_item_by_id(form, USI_ID_CHIPVOL);
  usindlg_cb(form, chip, 0, 0);
  usindlg_cb(form, tk_item_by_id(form, USI_ID_REPROCESS_RUN), 0, 0);
  EXPECT_EQ(ui_mode(-1), 0);
  EXPECT_EQ(form_titled(msg_text(18, 59)), -1);
  EXPECT_EQ(usi_chipvol_out, 1) << "the box shown is the box read";
  std::string text = test_read_file(fs_native_path(usi_log_get(box)->name));
  EXPECT_EQ(text.find("(A)"), std::string::npos) << text;
  EXPECT_NE(text.find("---> apt\\demo.nc (N)"), std::string::npos) << text;
  EXPECT_EQ(usi_path_count(box), 2) << "both paths kept for the next time";
  EXPECT_LT(usi_stock_volume(stock()), 57.5 * 41.25 * 10 * 0.99);
}

TEST_F(Machining, AMachinedStockElementIsReadAgainFromItsFile) {
  make_rough(1, 0);
  ASSERT_EQ(usi_mat_write(box, "matiere/part.mat"), 0);
  int copy = elem_set_current(-1);
  model_open_usiname(copy, "matiere\\part.mat");
  ASSERT_EQ(usi_mat_read(copy), 0);
  elem_set_current(copy);
  usi_rough_scale = 1;
  int form = open_rough();
  ASSERT_GE(form, 0);
  EXPECT_TRUE(tk_item_by_id(form, USI_ID_SCALE)->flags & TK_ITEM_DISABLED);
  EXPECT_TRUE(tk_item_by_id(form, USI_ID_ROUGH_3D)->flags & TK_ITEM_DISABLED);
  // The box chosen instead: both offered again.
  int slots[ELEM_SLOT_COUNT];
  const int used = elem_list_used(slots, nullptr);
  int box_at = -1, copy_at = -1;
  for (int k = 0; k < used; k++) {
    if (slots[k] == box) box_at = k;
    if (slots[k] == copy) copy_at = k;
  }
  ASSERT_GE(box_at, 0);
  ASSERT_GE(copy_at, 0);
  ITEM* element = tk_item_by_id(form, USI_ID_ELEMENT);
  usindlg_cb(form, element, 0, 0);
  int pop = tk_item_by_id(form, USI_ID_ELEMENT)->popup;
  ASSERT_GE(pop, 0);
  usindlg_cb(pop, &tk_win(pop)->items[box_at], 0, 0);
  EXPECT_FALSE(tk_item_by_id(form, USI_ID_SCALE)->flags & TK_ITEM_DISABLED);
  // And the stock element again; its stock emptied meanwhile.
  usindlg_cb(form, tk_item_by_id(form, USI_ID_ELEMENT), 0, 0);
  pop = tk_item_by_id(form, USI_ID_ELEMENT)->popup;
  usindlg_cb(pop, &tk_win(pop)->items[copy_at], 0, 0);
  EXPECT_TRUE(tk_item_by_id(form, USI_ID_SCALE)->flags & TK_ITEM_DISABLED);
  usi_stock_free(usi_stock_get(copy));
  win_item_set_choice(tk_item_by_id(form, USI_ID_SCALE), 5);
  tk_item_by_id(form, USI_ID_DISPLAY)->choice = 0;
  usindlg_cb(form, tk_item_by_id(form, USI_ID_ROUGH_RUN), 0, 0);
  EXPECT_EQ(usi_stock_get(copy)->state, 2) << "read again from its file";
  EXPECT_EQ(usi_rough_scale, 1) << "the scale is not a stock file's";
  EXPECT_EQ(elem_set_current(-2), copy);
}

TEST_F(Machining, PicksThatFindNothingMeasureNothing) {
  make_rough(1, 0);
  choose(USI_ID_THICKNESS);
  // The stock's corner pixel lacks diagonal neighbours.
  pick(usindlg_thickness_pick, -4.95f, -4.95f);
  EXPECT_EQ(usimes_last()->ok, 0);
  EXPECT_STREQ(tk_item_at(usindlg_measure_win, 0)->value, "");
  pick(usindlg_thickness_pick, 100.0f, 100.0f);  // beside the stock
  EXPECT_EQ(usimes_last()->ok, 0);
  usindlg_close();
  // The initial stock was cut by no move: no cylinder, no axis.
  for (int id : {USI_ID_DIAMETER, USI_ID_AXIS_DISTANCE}) {
    choose(id);
    pick(id == USI_ID_DIAMETER ? usindlg_diameter_pick : usindlg_axis_distance_pick, 40.0f, 22.0f);
    EXPECT_EQ(usimes_last()->ok, 0) << id;
    float segs[3][6];
    EXPECT_EQ(usimes_segments(segs, 3), 0) << id;
    EXPECT_STREQ(tk_item_at(usindlg_measure_win, 0)->value, "") << id;
    usindlg_close();
  }
}

// The surface names the channel that cut it: its own program gives the move,
// whichever channel is current.
TEST_F(Machining, TheDiameterComesFromTheChannelThatCutTheSurface) {
  make_rough(1, 0);
  mach_prog_select(1);
  choose(USI_ID_DIAMETER);
  pick(usindlg_diameter_pick, 23.75f, 15.625f + 6.0f);
  EXPECT_EQ(usimes_last()->ok, 1);
  EXPECT_EQ(usimes_last()->channel, 0);
  EXPECT_NEAR(usimes_last()->value, 10.0f, 1e-3f);
}

// A stock rebuilt while the comparison window is open closes that window:
// the comparison ends with it, rather than leaving mode 5 with no window.
TEST_F(Machining, TheComparisonEndsWithItsWindowWhateverClosesIt) {
  make_rough(1, 0);
  int design = elem_set_current(-1);
  model_open_stl(design, "model/demo_design.stl", 0);
  elem_set_current(box);
  choose(USI_ID_COMPARE_SLOT, design);
  ASSERT_EQ(ui_mode(-1), 5);
  usi_measure_close();  // what the stock engine calls before it changes a stock
  EXPECT_EQ(ui_mode(-1), 0);
  EXPECT_EQ(usi_stock_plus.state, 0);
  EXPECT_EQ(usi_stock_minus.state, 0);
}

// A rough kept as a cell grid is machined from the File entry as a dexel
// stock is.
TEST_F(Machining, ACellGridRoughOffersThePrograms) {
  ASSERT_EQ(usi3_grid_build(box, ecran_piece(), nullptr, 1), 0);
  ASSERT_EQ(stock()->state, 0);
  ITEM* entry = nullptr;
  int holder = popup_with(USI_ID_FILE, 0, &entry, TK_ITEM_SUBMENU);
  int beeps = plat_test_beeps();
  usindlg_cb(holder, entry, 0, 0);
  EXPECT_EQ(plat_test_beeps(), beeps);
  ASSERT_NE(popups().back(), holder);
  usindlg_cb(popups().back(), &tk_win(popups().back())->items[0], 0, 0);
  EXPECT_EQ(stock()->state, 1) << "the first cut turned the grid into the stock";
  EXPECT_LT(usi_stock_volume(stock()), 57.5 * 41.25 * 10 * 0.99);
}

// Beyond 2 GB the byte count stays whole.
TEST_F(Machining, TheGridsMemoryShowsOnTheStatusBar) {
  USI3GRID grid{};
  grid.bytes = size_t{3000000000};
  usindlg_alloc_show(&grid);
  EXPECT_EQ(std::string(status_text()), std::string(msg_text(19, 1)) + " : 3000000000");
}

// Through the menu bar as the user goes: the Checking sub-menu filled when
// it opens, its entry opening the window.
TEST_F(Machining, TheMenuBarReachesTheSubMenusEntries) {
  make_rough(1, 0);
  plat_test_menu(tk_win(ui_win_main)->hwnd, {msg_text(7, 47), msg_text(7, 124), msg_text(18, 24)});
  for (int i = 0; i < 100 && plat_test_steps_left() > 0; i++) pump();
  pump();
  EXPECT_EQ(plat_test_steps_left(), 0);
  ASSERT_GE(usindlg_measure_win, 0);
  EXPECT_EQ(ecran_souris_lire(), 7);
  EXPECT_STREQ(status_text(), msg_text(18, 25));
}

}  // namespace
