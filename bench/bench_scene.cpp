// The scene redraw and the machining display on the 5-axis demo (its part,
// its recorded paths, its tool) in a 1280 x 1024 graphic area: the whole
// scene in the machine view (wire and shaded) and in the machining view with
// a 1000 x 1000-dexel stock and the tool sprite; the stock's changed cells
// (100 of them) redrawn; the tool shown after a move over the cells that
// move changed (what the machining replay does at every move); and one
// simulation step of the machine with the Dynamic option on.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/ecran_options.h"
#include "base/main_settings.h"
#include "base/simul.h"
#include "base/ui_colours.h"
#include "base/ui_hooks.h"
#include "display/draw_prim.h"
#include "display/ecran_scene.h"
#include "display/zb_image.h"
#include "display/zb_sprite.h"
#include "display/zb_stock.h"
#include "geometry/elem_slot.h"
#include "kernel/machine/mach.h"
#include "kernel/record/ecran_simul.h"
#include "startup/korvel_main.h"
#include "startup/startdef.h"
#include "stock/usi_stock.h"
#include "stock/usi_stock_create.h"
#include "ui/ui_main.h"
#include "view/draw_area.h"
#include "view/ecran_view.h"
#include "view/ui_view_preset.h"

namespace fs = std::filesystem;

namespace {

constexpr int W = 1280, H = 1024;

benchmark::State* g_state = nullptr;
void (*g_body)(benchmark::State&) = nullptr;

int box_slot() {
  for (int i = 0; i < ELEM_SLOT_COUNT - 1; i++)
    if (elem_slot(i)->kind == ELEM_BOX) return i;
  return -1;
}

// The part's stock of 1000 x 1000 dexels, seen whole in the machining view.
bool make_stock() {
  const int slot = box_slot();
  if (slot < 0) return false;
  elem_set_current(slot);
  ELEMENT* part = elem_slot(slot);
  ECRAN v;
  ui_view_preset(&v, 1);
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  solid_extent(v.rot, &part->solid, &x0, &y0, &x1, &y1);
  const float k = 997.0f / std::max(x1 - x0, y1 - y0);
  v.scale = k;
  v.off_x = 1.5f - x0 * k;
  v.off_y = 1.5f + y1 * k;
  v.off_z = 0;
  const int dims[2] = {1000, 1000};
  if (usi_stock_create(nullptr, slot, &v, dims, 1, 1) != 0) return false;
  ecran_mode(2);
  ecran_vue_memo(0, 1);  // the Direct view centred on the stock
  return true;
}

void redraw_machine(benchmark::State& state) {
  CN* m = mach_cn_current();
  ecran_mode(0);
  ecran_opt_aspect = static_cast<int>(state.range(0));
  ecran_cadrer(ecran_courant(), W, H, 1);
  for (auto _ : state) ecran_redessiner(m, nullptr, nullptr);
  ecran_opt_aspect = 0;
}

void redraw_stock(benchmark::State& state) {
  CN* m = mach_cn_current();
  if (!make_stock()) return state.SkipWithError("no stock");
  ecran_opt_outil = 2;
  for (auto _ : state) ecran_redessiner(m, nullptr, nullptr);
  state.counters["sprite_px"] = static_cast<double>(zb_sprite_outil.w) * zb_sprite_outil.h;
}

// Cells of the stock flagged in a square of side n from (c0, r0).
void flag_cells(BRUT3D* s, int c0, int r0, int n) {
  for (int r = r0; r < r0 + n && r < s->rows; r++)
    for (int c = c0; c < c0 + n && c < s->columns; c++) s->tiles[r * s->columns + c].modified = 1;
}

void stock_cells(benchmark::State& state) {
  CN* m = mach_cn_current();
  if (!make_stock()) return state.SkipWithError("no stock");
  ecran_redessiner(m, nullptr, nullptr);
  BRUT3D* s = usi_stock_get(-1);
  for (auto _ : state) {
    flag_cells(s, 8, 8, 10);
    zb_stock_redraw(s, ecran_courant());
  }
  state.counters["cells"] = 100;
}

// The tool over the 3 x 3 cells a short move changed, shown and wiped.
void tool_step(benchmark::State& state) {
  CN* m = mach_cn_current();
  if (!make_stock()) return state.SkipWithError("no stock");
  ecran_opt_outil = 2;
  ecran_redessiner(m, nullptr, nullptr);
  BRUT3D* s = usi_stock_get(-1);
  ETAT* e = mach_etat_of_cn(m);
  float pos[9] = {0, 0, 0, 0, 0, 1, 1, 0, 0};
  int k = 0;
  for (auto _ : state) {
    pos[0] = -10.0f + static_cast<float>(k++ % 20);
    flag_cells(s, 15, 15, 3);
    draw_tool_at(e->loadtl.num, pos);
  }
  state.counters["sprite_px"] = static_cast<double>(zb_sprite_outil.w) * zb_sprite_outil.h;
  if (zb_sprite_outil.w <= 0) state.SkipWithError("the tool was not shown");
}

// One display step of the machine view with Dynamic on: the scene redrawn
// and the collision test.
void simulation_step(benchmark::State& state) {
  CN* m = mach_cn_current();
  ecran_mode(0);
  ecran_opt_aspect = 1;
  ecran_opt_dynamique = 1;
  ecran_cadrer(ecran_courant(), W, H, 1);
  float accum[9] = {};
  float from[9] = {0, 0, 50, 0, 0, 1, 1, 0, 0}, to[9] = {5, 0, 50, 0, 0, 1, 1, 0, 0};
  float fa[9] = {0, 0, 50, 0, 0, 0, 0, 0, 0}, ta[9] = {5, 0, 50, 0, 0, 0, 0, 0, 0};
  const float step = ecran_pas_lineaire;
  ecran_pas_lineaire = 5.0f;
  long steps = 0;
  for (auto _ : state) {
    int stepped = 0;
    ecran_simuler_pas(m, 0, to, ta, from, fa, accum, 1, &stepped);
    steps += stepped;
  }
  ecran_pas_lineaire = step;
  ecran_opt_aspect = 0;
  ecran_opt_dynamique = 0;
  if (steps != state.iterations()) state.SkipWithError("a call made no step");
}

void in_demo() {
  zb_image_new(-1, &zb_image_ecran, W, H, 1, ui_colours.background);
  g_body(*g_state);
  zb_image_free(&zb_image_ecran);
}

void run_in_demo(benchmark::State& state, void (*body)(benchmark::State&)) {
  char tmpl[] = "/tmp/korvel-bench-scene-XXXXXX";
  fs::path dir = mkdtemp(tmpl);
  fs::path root = dir / "demo5";
  fs::copy(fs::path(KORVEL_SOURCE_DIR) / "data" / "demo5", root, fs::copy_options::recursive);
  fs::create_directory(dir / "t");
  fs::path cwd = fs::current_path();
  fs::current_path(root);
  setenv("TMX", root.c_str(), 1);
  setenv("TMX_US", "1", 1);
  setenv("TMPDIR", (dir / "t").c_str(), 1);
  draw_set_area(W, H);
  g_state = &state;
  g_body = body;
  korvel_main_after_config(in_demo);
  char prog[] = "korvel-batch", lang[] = "-LU", cnf[] = "demo5";
  char* argv[] = {prog, lang, cnf, nullptr};
  std::fflush(stdout);
  int saved = dup(1);
  if (!std::freopen("/dev/null", "w", stdout)) state.SkipWithError("no /dev/null");
  korvel_main(3, argv);
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  korvel_main_after_config(nullptr);
  simul_clear_all();
  startdef_reset();
  ui_main_reset();
  main_settings_init();
  fs::current_path(cwd);
  fs::remove_all(dir);
}

void BM_SceneRedrawMachine(benchmark::State& s) { run_in_demo(s, redraw_machine); }
void BM_SceneRedrawStock1000(benchmark::State& s) { run_in_demo(s, redraw_stock); }
void BM_StockRedraw100Cells(benchmark::State& s) { run_in_demo(s, stock_cells); }
void BM_ToolShownAfterMove(benchmark::State& s) { run_in_demo(s, tool_step); }
void BM_SimulationStepDynamic(benchmark::State& s) { run_in_demo(s, simulation_step); }

}  // namespace

BENCHMARK(BM_SceneRedrawMachine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneRedrawStock1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StockRedraw100Cells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolShownAfterMove)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimulationStepDynamic)->Unit(benchmark::kMillisecond);
