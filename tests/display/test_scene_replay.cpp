// The scene redraw on the demo environments, compared with golden images:
// the 5-axis demo's stock half machined with the tool shown as a sprite over
// it (and when it is not), and the 3-axis demo's head plunged into the part
// with the colliding pair highlighted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/ecran_options.h"
#include "base/main_settings.h"
#include "base/simul.h"
#include "base/ui_colours.h"
#include "base/ui_hooks.h"
#include "display/draw_prim.h"
#include "display/ecran_scene.h"
#include "display/zb_image.h"
#include "display/zb_sprite.h"
#include "geometry/colli_pair.h"
#include "geometry/elem_slot.h"
#include "geometry/outil_colour.h"
#include "kernel/machine/colli.h"
#include "kernel/machine/kin.h"
#include "kernel/machine/mach.h"
#include "kernel/record/trajet.h"
#include "kernel/record/ui_list.h"
#include "startup/korvel_main.h"
#include "startup/simul_select.h"
#include "startup/startdef.h"
#include "stock/trajet_usiner.h"
#include "stock/usi_stock.h"
#include "stock/usi_stock_create.h"
#include "tests/display/display_golden.h"
#include "tests/support/tmpdir.h"
#include "toolkit/gr_draw.h"
#include "toolkit/platform/plat_draw.h"
#include "ui/ui_main.h"
#include "view/draw_area.h"
#include "view/ecran_view.h"
#include "view/ui_view_preset.h"

namespace fs = std::filesystem;

namespace {

constexpr int W = 320, H = 240;

std::vector<std::pair<std::string, PlatSurface*>> g_frames;
// What the callbacks saw, checked once korvel_main is back.
struct Seen {
  int sprite_w = -1, sprite_busy_w = -1, sprite_no_stock_w = -1;
  int collided = 0, pair_kinds[2] = {0, 0};
  int slot = -1;
} g_seen;

void keep(const std::string& name) {
  gr_polyline_flush(zb_image_ecran.dc);
  const PlatSurface* s = zb_image_ecran.bitmap;
  PlatSurface* copy = plat_surface_new(W, H);
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) copy->px[y * copy->stride + x] = s->px[y * s->stride + x];
  g_frames.push_back({name, copy});
}

// The BOX of the program as a stock at 2 dexels a unit, machined up to the
// middle of the recorded program with the tool drawn at every move.
void machining_midway() {
  CN* m = mach_cn_current();
  if (!m) return;
  zb_image_new(-1, &zb_image_ecran, W, H, 1, ui_colours.background);
  for (int i = 0; i < ELEM_SLOT_COUNT - 1 && g_seen.slot < 0; i++)
    if (elem_slot(i)->kind == ELEM_BOX) g_seen.slot = i;
  if (g_seen.slot < 0) return;
  const int slot = g_seen.slot;
  elem_set_current(slot);
  ELEMENT* part = elem_slot(slot);
  ECRAN v;
  ui_view_preset(&v, 1);
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  solid_extent(v.rot, &part->solid, &x0, &y0, &x1, &y1);
  v.scale = 2;
  v.off_x = 1.5f - x0 * 2;
  v.off_y = 1.5f + y1 * 2;
  v.off_z = 0;
  const int dims[2] = {static_cast<int>((x1 - x0) * 2) + 3, static_cast<int>((y1 - y0) * 2) + 3};
  if (usi_stock_create(nullptr, slot, &v, dims, 1, 1) != 0) return;
  ecran_mode(2);
  ecran_vue_memo(0, 1);  // the Direct view centred on the stock
  ecran_opt_outil = 2;
  TRAJET* t = mach_trajet_of_prog(0);
  // Up to the end of the statement that cuts the second side of the block.
  std::vector<int> statements;
  for (int i = 0; i < static_cast<int>(t->links.size()); i++)
    if (t->links[static_cast<size_t>(i)].level == 0) statements.push_back(i);
  if (statements.size() < 14) return;
  t->current_link = statements[13] - 1;
  trajet_usiner(slot, 0, 0, 1);
  ecran_redessiner(m, nullptr, nullptr);
  g_seen.sprite_w = zb_sprite_outil.w;
  keep("demo5_machining_midway");
  // During the machining replay the redraw renders no sprite.
  zb_sprite_free();
  ui_mode(2);
  ecran_redessiner(m, nullptr, nullptr);
  ui_mode(0);
  g_seen.sprite_busy_w = zb_sprite_outil.w;
  // Without a stock there is no stock view to render the tool with.
  usi_stock_free(usi_stock_get(slot));
  ecran_redessiner(m, nullptr, nullptr);
  g_seen.sprite_no_stock_w = zb_sprite_outil.w;
  keep("demo5_machining_no_stock");
  zb_image_free(&zb_image_ecran);
  ecran_mode(0);
}

// The position of the last step drawn: where the move touched.
float g_last_pos[9], g_last_axes[9];
void remember_redraw(CN* m, const float* pos, const float* axes) {
  if (pos) std::memcpy(g_last_pos, pos, sizeof g_last_pos);
  if (axes) std::memcpy(g_last_axes, axes, sizeof g_last_axes);
  ecran_scene_redessiner(m, pos, axes);
}

// The collision demo moved to its last statement with the state: the head
// comes down onto the part and the move stops there, the pair recorded;
// then the scene shaded with the pair, and without it.
void collision_pair() {
  CN* m = mach_cn_current();
  TRAJET* t = mach_trajet_of_prog(0);
  if (!m || !t || t->links.empty()) return;
  zb_image_new(-1, &zb_image_ecran, W, H, 1, ui_colours.background);
  ecran_mode(0);
  ecran_cadrer(ecran_courant(), W, H, 1);
  ecran_opt_dynamique = 1;
  ecran_hook_redessiner(remember_redraw);
  ui_goto(0, -1, static_cast<int>(t->links.size()) - 1, 1);
  ecran_scene_install();
  ecran_opt_dynamique = 0;
  g_seen.collided = t->current_link < static_cast<int>(t->links.size()) - 1;
  g_seen.pair_kinds[0] = colli_pair_side(0)->kind;
  g_seen.pair_kinds[1] = colli_pair_side(1)->kind;
  ecran_opt_aspect = 1;
  ecran_redessiner(m, g_last_pos, g_last_axes);
  keep("demo_collision_pair");
  colli_pair_reset();
  ecran_redessiner(m, g_last_pos, g_last_axes);
  keep("demo_collision_none");
  ecran_opt_aspect = 0;
  zb_image_free(&zb_image_ecran);
}

class SceneReplay : public ::testing::Test {
 protected:
  TestTmpDir tmp;
  std::string env;
  fs::path old_cwd;
  void start(const char* demo) {
    env = tmp / demo;
    fs::copy(std::string(KORVEL_SOURCE_DIR "/data/") + demo, env, fs::copy_options::recursive);
    const std::string def = test_read_file(env + "/korvel.def");
    test_write_file(env + "/korvel.def",
                    "ncolor = 12\nbackgroundcolor = black\naxiscolor = orange\nrapidcolor = red\n"
                    "feedrate1color = green\nfeedrate2color = blue\nfeedrate3color = cyan\n"
                    "workpiececolor = grey\nroughcolor = yellow\nselectioncolor = magenta\n"
                    "toolcolor = red\ntoolcolor = green\ntoolcolor = cyan\n" +
                        def);
    old_cwd = fs::current_path();
    fs::current_path(env);
    setenv("TMX", env.c_str(), 1);
    setenv("TMX_US", "1", 1);
    unsetenv("TMX_DATA");
    for (int k = 0; k < 3; k++)
      mach_listing_base_set(k, (tmp / (k == 0 ? "info" : k == 1 ? "erreur" : "collision")).c_str());
    draw_set_area(W, H);
    g_seen = Seen{};
  }
  void TearDown() override {
    korvel_main_after_config(nullptr);
    fs::current_path(old_cwd);
    unsetenv("TMX");
    unsetenv("TMX_US");
    simul_release();
    simul_clear_all();
    startdef_reset();
    ui_main_reset();
    ui_list_reset();
    for (int k = 0; k < 3; k++) mach_listing_base_set(k, nullptr);
    main_settings_init();
    // Each reading of korvel.def adds its tool colours to the table: the next
    // scene test in the process must start from an empty one.
    outil_couleur_vider();
    draw_set_area(0, 0);
    zb_sprite_free();
    for (auto& f : g_frames) plat_surface_free(f.second);
    g_frames.clear();
  }
  int run(const char* config) {
    std::string word = config;
    char* argv[] = {nullptr, word.data(), nullptr};
    return korvel_main(2, argv);
  }
};

TEST_F(SceneReplay, MachiningMidwayShowsTheToolSpriteOverTheHalfCutStock) {
  start("demo5");
  korvel_main_after_config(machining_midway);
  ASSERT_EQ(run("demo5"), 0);
  ASSERT_GE(g_seen.slot, 0);
  ASSERT_EQ(g_frames.size(), 2u);
  EXPECT_GT(g_seen.sprite_w, 0);
  EXPECT_EQ(g_seen.sprite_busy_w, 0);
  EXPECT_EQ(g_seen.sprite_no_stock_w, 0);
  for (const auto& [name, surface] : g_frames) EXPECT_TRUE(display_golden(surface, name));
  // Stock and tool against an empty area.
  int other = 0;
  for (int i = 0; i < W * H; i++) other += g_frames[0].second->px[i] != g_frames[1].second->px[i];
  EXPECT_GT(other, 2000);
}

TEST_F(SceneReplay, CollisionShowsThePairInFrontOfTheScene) {
  start("demo");
  korvel_main_after_config(collision_pair);
  ASSERT_EQ(run("collide"), 0);
  EXPECT_EQ(g_seen.collided, 1);
  EXPECT_NE(g_seen.pair_kinds[0], 0);
  EXPECT_NE(g_seen.pair_kinds[1], 0);
  ASSERT_EQ(g_frames.size(), 2u);
  for (const auto& [name, surface] : g_frames) EXPECT_TRUE(display_golden(surface, name));
  // The highlight changes the picture.
  int other = 0;
  for (int i = 0; i < W * H; i++) other += g_frames[0].second->px[i] != g_frames[1].second->px[i];
  EXPECT_GT(other, 100);
}

}  // namespace
