// The demo environment drawn from fixed views and compared with golden
// images: the machine and the part in each appearance, the recorded tool
// paths with their markers, and the stock after the machining run that
// korvel-batch --machining does, made here through the same library calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/ecran_options.h"
#include "base/ui_colours.h"
#include "base/gr_color.h"
#include "display/draw_prim.h"
#include "display/solid_draw.h"
#include "display/trajet_draw.h"
#include "display/usi_draw.h"
#include "display/zb_image.h"
#include "geometry/elem_slot.h"
#include "geometry/outil_colour.h"
#include "geometry/solid.h"
#include "kernel/machine/colli.h"
#include "kernel/machine/mach.h"
#include "kernel/machine/mach_axe.h"
#include "kernel/record/trajet.h"
#include "kernel/record/ui_list.h"
#include "startup/korvel_main.h"
#include "base/main_settings.h"
#include "base/simul.h"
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
#include "view/ecran_view.h"
#include "view/ui_view_preset.h"

namespace fs = std::filesystem;

namespace {

constexpr int W = 320, H = 240;

// Frames drawn while the demo is loaded, compared once the run is over.
std::vector<std::pair<std::string, PlatSurface*>> g_frames;

void keep(const std::string& name) {
  draw_zflush();
  gr_polyline_flush(zb_image_ecran.dc);
  const PlatSurface* s = zb_image_ecran.bitmap;
  PlatSurface* copy = plat_surface_new(W, H);
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) copy->px[y * copy->stride + x] = s->px[y * s->stride + x];
  g_frames.push_back({name, copy});
}

// The view preset fitted to the given solids in the image.
ECRAN fitted(int preset, const std::vector<const SOLID*>& solids) {
  ECRAN v;
  ui_view_preset(&v, preset);
  float a = 1e30f, b = 1e30f, c = -1e30f, d = -1e30f;
  for (const SOLID* s : solids) solid_extent(v.rot, s, &a, &b, &c, &d);
  ecran_cadrer_bornes(&v, W, H, a, b, c, d);
  return v;
}

// The appearance into the image: wire into the bitmap, the others through
// the z-buffer.
void frame(int aspect) {
  ecran_opt_aspect = aspect;
  draw_set_target(aspect == 0 || aspect == 3 ? 0 : 1);
  draw_clear();
}

void draw_demo() {
  CN* m = mach_cn_current();
  if (!m) return;
  ecran_mode_affichage = 0;
  zb_image_new(-1, &zb_image_ecran, W, H, 1, ui_colours.background);
  float tR[9], tO[3], kR[9], kT[3];
  colli_place(m, nullptr, nullptr, tR, tO, kR, kT);
  std::vector<const SOLID*> machine;
  for (const AXE& a : m->axes)
    if (a.solid) machine.push_back(a.solid);
  ELEMENT* part = elem_slot(1);
  elem_place(tR, tO, part);
  machine.push_back(&part->solid);
  const ECRAN mv = fitted(4, machine);
  const char* names[4] = {"wire", "shaded", "hidden", "edges"};
  for (int aspect = 0; aspect < 4; aspect++) {
    frame(aspect);
    for (const AXE& a : m->axes)
      if (a.solid) solid_draw(a.solid, &mv, nullptr);
    elem_draw(part, &mv);
    keep(std::string("demo_machine_") + names[aspect]);
  }
  // The part alone, on its own frame.
  solid_place(nullptr, nullptr, &part->solid);
  const ECRAN pv = fitted(4, {&part->solid});
  for (int aspect = 0; aspect < 4; aspect++) {
    frame(aspect);
    elem_draw(part, &pv);
    keep(std::string("demo_part_") + names[aspect]);
  }
  // The recorded paths over the part seen from the top, then through the
  // z-buffer with their markers.
  const ECRAN top = fitted(1, {&part->solid});
  int progs[MACH_PROG_MAX];
  const int n = trajet_liste_progs(progs, nullptr, 0);
  ecran_opt_rapide = 1;
  ecran_opt_axe = 1;
  for (int z = 0; z < 2; z++) {
    frame(z ? 1 : 0);
    if (z) elem_draw(part, &top);
    for (int i = 0; i < n; i++) {
      TRAJET* t = mach_trajet_of_prog(progs[i]);
      // On the part's own frame, as the part is here: the scene redraw of
      // the load left the table's frame in the store.
      trajet_repere(nullptr, nullptr, t);
      trajet_dessiner(t, &top, 0, 0, 0);
      if (z) trajet_dessiner_points(t, &top, 0, 0);
    }
    keep(z ? "demo_paths_shaded" : "demo_paths_wire");
  }
  // The machining run of korvel-batch --machining: the part's top view at
  // 10 dexels a unit, every program removed.
  ECRAN v;
  ui_view_preset(&v, 1);
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  solid_extent(v.rot, &part->solid, &x0, &y0, &x1, &y1);
  v.scale = 10;
  v.off_x = 1.5f - x0 * 10;
  v.off_y = 1.5f + y1 * 10;
  v.off_z = 0;
  const int dims[2] = {static_cast<int>((x1 - x0) * 10) + 3, static_cast<int>((y1 - y0) * 10) + 3};
  if (usi_stock_create(nullptr, 1, &v, dims, 1, 1) == 0) {
    for (int i = 0; i < n; i++) trajet_usiner(1, progs[i], 1, 0);
    BRUT3D* s = usi_stock_get(1);
    ECRAN sv{};
    sv.defined = 1;
    sv.rot[0] = 1;
    sv.rot[4] = -1;
    sv.rot[8] = 1;
    sv.scale = static_cast<float>(W - 8) / static_cast<float>(s->width);
    sv.off_x = 4;
    sv.off_y = 4;
    ecran_mode_affichage = 2;
    frame(1);
    draw_set_target(1);
    usi_stock_draw_points(s, &sv);
    keep("demo_stock");
    draw_clear();
    usi_stock_draw_shaded(s, &sv);
    keep("demo_stock_thickness");
  }
  zb_image_free(&zb_image_ecran);
  ecran_mode_affichage = 0;
}

class SceneGolden : public ::testing::Test {
 protected:
  TestTmpDir tmp;
  std::string env;
  fs::path old_cwd;
  void SetUp() override {
    env = tmp / "demo";
    fs::copy(KORVEL_SOURCE_DIR "/data/demo", env, fs::copy_options::recursive);
    fs::remove(env + "/apt/demo.nc");
    // The workstation's display colours before the demo's own settings.
    const std::string def = test_read_file(env + "/korvel.def");
    test_write_file(env + "/korvel.def",
                    "ncolor = 12\nbackgroundcolor = black\naxiscolor = orange\nrapidcolor = #ff8000\n"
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
    for (auto& f : g_frames) plat_surface_free(f.second);
    g_frames.clear();
  }
};

TEST_F(SceneGolden, DemoMachinePartPathsAndStock) {
  korvel_main_after_config(draw_demo);
  std::string word = "demo";
  char* argv[] = {nullptr, word.data(), nullptr};
  ASSERT_EQ(korvel_main(2, argv), 0);
  ASSERT_EQ(g_frames.size(), 4u + 4u + 2u + 2u);
  for (const auto& [name, surface] : g_frames) {
    EXPECT_TRUE(display_golden(surface, name));
    // Something of the scene is there: more than one colour.
    int other = 0;
    for (int i = 0; i < W * H; i++) other += surface->px[i] != surface->px[0];
    EXPECT_GT(other, 200) << name;
  }
}

}  // namespace

