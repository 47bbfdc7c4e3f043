// Entry of korvel-batch, the program with no window: the shell has already
// split the command line into words, so argv goes to the program as given.
// The word --collisions (taken out before the options are read) replays
// every processed program for collisions once the configuration has run,
// which writes the collision listings as the Machine menu's test does.
// The word --machining removes every processed program's moves from a stock
// of the current element (the one a BOX statement or a model line made)
// seen from the top at 0.1 mm, writes the alert log and prints the volumes.
// Every word is checked before anything starts: --help prints the usage, an
// unknown option or a missing configuration name prints it on standard
// error with exit code 2. The exit code then tells a script what happened
// (base/run_report.h).
// The words --compare MODEL (an STL file; implies --machining) then compare
// the machined stock with that design model and print the material left
// (+) and removed beyond it (-) with their thickness ranges.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/ecran_options.h"
#include "base/fs.h"
#include "base/msg.h"
#include "base/msg_own.h"
#include "view/ecran_view.h"
#include "base/run_report.h"
#include "geometry/elem_slot.h"
#include "geometry/elem_stl.h"
#include "geometry/model.h"
#include "geometry/solid.h"

#include "kernel/machine/mach.h"
#include "kernel/record/trajet.h"
#include "kernel/record/trajet_rejeu.h"
#include "stock/trajet_usiner.h"
#include "startup/batch_progress.h"
#include "startup/korvel_main.h"
#include "startup/opt.h"
#include "startup/simul_select.h"
#include "stock/usi_compare.h"
#include "stock/usi_init.h"
#include "stock/usi_log.h"
#include "stock/usi_stock.h"
#include "stock/usi_stock_create.h"
#include "toolkit/tk_main.h"
#include "base/ui_progress.h"
#include "view/ui_view_preset.h"

namespace {

void replay_collisions() {
  int progs[MACH_PROG_MAX];
  int n = trajet_liste_progs(progs, nullptr, 0);
  for (int i = 0; i < n; i++) trajet_collisions(progs[i]);
}

constexpr double kMachiningDexelsPerUnit = 10.0;

// Machining was asked for and could not run: the run ends with exit code 1.
bool g_machining_failed = false;

const char* g_compare = nullptr;   // design model of --compare

void print_material(char sign, const BRUT3D* s) {
  USI_COMPARE_MEASURE m = usi_compare_measure(s, usi_cart_low);
  if (m.pixels)
    std::printf(msg_own("usi.batch_material"), sign, m.volume, m.thick_min, m.thick_max, m.pixels);
  else
    std::printf(msg_own("usi.batch_material_none"), sign, m.volume, static_cast<double>(usi_cart_low));
}

// The machined stock of slot against the model file, read into a free slot
// for the time of the comparison.
void compare_stock(int slot, const char* path) {
  std::printf(msg_own("usi.batch_compare"), slot, path);
  int model = -1;
  for (int i = 0; i < ELEM_SLOT_COUNT - 1 && model < 0; i++)
    if (elem_slot(i)->kind == ELEM_FREE) model = i;
  if (model >= 0) model_open_stl(model, path, elem_stl_is_binary(path));
  elem_set_current(slot);
  if (model < 0 || elem_slot(model)->solid.facet_count <= 0 || usi_compare_run(nullptr, model)) {
    std::printf(msg_own("usi.batch_compare_failed"), path);
  } else {
    print_material('+', &usi_stock_plus);
    print_material('-', &usi_stock_minus);
  }
  usi_compare_end();
  if (model >= 0) elem_free(elem_slot(model));
  elem_set_current(slot);
}

void machine_stock() {
  int slot = elem_set_current(-2);
  ELEMENT* e = elem_slot(slot);
  if (!e || e->kind == ELEM_FREE || e->solid.facet_count <= 0) {
    std::printf(msg_own("usi.batch_no_stock"), slot);
    g_machining_failed = true;
    return;
  }
  // The top view fitted to the element's extent, one dexel row and column of
  // margin on every side.
  solid_place(nullptr, nullptr, &e->solid);
  ECRAN v;
  ui_view_preset(&v, 1);
  const float axes[6] = {v.rot[0], v.rot[1], v.rot[2], v.rot[3], v.rot[4], v.rot[5]};
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  solid_extent(axes, &e->solid, &x0, &y0, &x1, &y1);
  double sc = kMachiningDexelsPerUnit;
  v.scale = static_cast<float>(sc);
  v.off_x = static_cast<float>(1.5 - x0 * sc);
  v.off_y = static_cast<float>(1.5 + y1 * sc);
  v.off_z = 0;
  // The window in doubles, saturated: the stock's own bound refuses what is
  // too large, with its message.
  auto side = [sc](double lo, double hi) {
    double n = (hi - lo) * sc + 3;
    return std::isfinite(n) && n < 2e9 ? static_cast<int>(n) : 2000000000;
  };
  int dims[2] = {side(x0, x1), side(y0, y1)};
  int made = usi_stock_create(nullptr, slot, &v, dims, 1, 1);
  if (made) {
    // A refused or unallocated stock has said why already: one message.
    if (made != 2) std::printf(msg_own("usi.batch_no_stock"), slot);
    g_machining_failed = true;
    return;
  }
  BRUT3D* s = usi_stock_get(slot);
  double before = usi_stock_volume(s);
  usi_log_open(slot);
  int progs[MACH_PROG_MAX];
  int n = trajet_liste_progs(progs, nullptr, 0);
  for (int i = 0; i < n; i++) {
    double from = usi_stock_volume(s);
    trajet_usiner(slot, progs[i], 1, 0);
    char name[TRAJET_NOM_SIZE] = "";
    trajet_nom_prog(progs[i], name);
    std::printf(msg_own("usi.batch_removed"), name, from - usi_stock_volume(s));
  }
  USILOG* log = usi_log_get(slot);
  std::printf(msg_own("usi.batch_stock"), slot, before, usi_stock_volume(s), log->count,
              fs_native_path(log->name).c_str());
  run_report.findings += log->count;
  if (g_compare) compare_stock(slot, g_compare);
}

// What runs once the configuration has run, in the order of the words.
std::vector<void (*)()> g_after;
void run_after() {
  for (auto f : g_after) f();
}

// Letters a short option may hold (digits, D, L with F or U, d, i, m, w).
bool short_option_known(const char* word) {
  if (!word[1]) return false;
  for (const char* c = word + 1; *c; c++)
    if (!((*c >= '0' && *c <= '9') || std::strchr("DLFUdimw", *c))) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  opt_language_of_words(argc, argv);
  bool help = false, has_config = false;
  const char* unknown = nullptr;
  for (int i = 1; i < argc; i++) {
    const char* w = argv[i];
    if (std::strcmp(w, "--help") == 0) help = true;
    else if (std::strcmp(w, "--collisions") == 0 || std::strcmp(w, "--machining") == 0) continue;
    else if (std::strcmp(w, "--compare") == 0) {
      // Its model file follows; without one the word is not understood.
      if (i + 1 < argc) i++;
      else if (!unknown) unknown = w;
    }
    else if (w[0] == '-' && !short_option_known(w)) { if (!unknown) unknown = w; }
    else if (w[0] != '-') has_config = true;
    // The word after a D is the start-up file, not the configuration.
    if (w[0] == '-' && w[1] != '-' && std::strchr(w, 'D') && i + 1 < argc && argv[i + 1][0] != '-') i++;
  }
  if (help) {
    std::fputs(msg_own("startup.usage"), stdout);
    return RUN_EXIT_CLEAN;
  }
  if (unknown || !has_config) {
    if (unknown) std::fprintf(stderr, msg_own("startup.unknown_option"), unknown);
    else std::fputs(msg_own("startup.no_configuration"), stderr);
    std::fputs("\n\n", stderr);
    std::fputs(msg_own("startup.usage"), stderr);
    return RUN_EXIT_SETUP;
  }
  run_report.batch = 1;
  run_report.starting = 1;
  // Nothing shows the graphic area: the recorded paths are not drawn.
  ecran_sans_affichage = 1;
  // Ctrl-C interrupts the file being processed, as closing the progress
  // window does; the run then ends its macros, runs FINI and closes its files.
  ui_progress_install_signal();
  // On a terminal the long operations show their progress as a bar on
  // standard error; a pipe or a file gets exactly the same bytes as before.
  batch_progress_install(2);
  // The listings are the run's report: they stay after the program ends.
  simul_release_keep_listings(1);
  std::vector<char*> words;
  for (int i = 0; i < argc; i++) {
    if (i > 0 && std::strcmp(argv[i], "--collisions") == 0) g_after.push_back(replay_collisions);
    else if (i > 0 && std::strcmp(argv[i], "--machining") == 0) g_after.push_back(machine_stock);
    else if (i > 0 && i + 1 < argc && std::strcmp(argv[i], "--compare") == 0) g_compare = argv[++i];
    else words.push_back(argv[i]);
  }
  if (g_compare && std::find(g_after.begin(), g_after.end(), machine_stock) == g_after.end())
    g_after.push_back(machine_stock);
  if (!g_after.empty()) korvel_main_after_config(run_after);
  words.push_back(nullptr);
  int code = korvel_main((int)words.size() - 1, words.data());
  // No window is left: the toolkit's windows, colours and fonts go too.
  tk_shutdown();
  if (code == RUN_EXIT_SETUP) run_report.setup = 1;
  if (g_machining_failed) run_report.errors++;
  batch_progress_clear();
  if (run_report.interrupted) {
    std::fputs(msg_own("startup.interrupted"), stderr);
    std::fputc('\n', stderr);
  }
  return run_report_exit_code();
}
