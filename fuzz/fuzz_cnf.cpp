// The configuration file, loaded in a started copy of the demo environment
// (its FICHIER= lines run part programs through the demo's macros).
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "base/main_settings.h"
#include "base/simul.h"
#include "base/startdef_settings.h"
#include "fuzz/fuzz_support.h"
#include "geometry/elem_slot.h"
#include "kernel/lang/action.h"
#include "kernel/machine/mach.h"
#include "startup/cnf.h"
#include "startup/simul_select.h"
#include "startup/startdef.h"
#include "stock/usi_init.h"
#include "kernel/record/ui_list.h"
#include "ui/ui_main.h"

#ifndef KORVEL_SOURCE_DIR
// With this fallback the data path is relative, so demo() has to make its copy before body changes
// the working directory.
#define KORVEL_SOURCE_DIR "."
#endif

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
};

// The copy is made on the first call and shared by later runs of the process, so what one run
// changes in it stays for the next. A directory left by an earlier process is removed first.
const std::string& demo() {
  static const std::string dir = [] {
    std::string d = fuzz_dir() + "/demo";
    std::filesystem::remove_all(d);
    std::filesystem::copy(KORVEL_SOURCE_DIR "/data/demo", d,
                          std::filesystem::copy_options::recursive);
    return d;
  }();
  return dir;
}

std::filesystem::path g_cwd;

void body(void* ctx) {
  Input in = *static_cast<Input*>(ctx);
  const std::string& env = demo();
  // Saved before chdir so that reset can go back.
  g_cwd = std::filesystem::current_path();
  // Part programs are named from the working directory, as the program runs
  // from its environment.
  if (::chdir(env.c_str()) != 0) return;
  main_settings_init();
  std::snprintf(main_root_dir, sizeof main_root_dir, "%s\\", env.c_str());
  for (int k = 0; k < 3; k++) mach_listing_base_set(k, (fuzz_dir() + "/listing").c_str());
  int geometry[4];
  startdef_read((env + "/korvel.def").c_str(), geometry);
  for (int i = 0; i < ELEM_SLOT_COUNT; i++) elem_init(elem_slot(i));
  action_store_init();
  usi_init();
  // The input is loaded only into a selected simulation; otherwise the run ends here and reset
  // still undoes the setup.
  if (simul_select(0) != 1) return;
  std::string path = fuzz_write("input.cnf", in.data, in.size);
  cnf_load(path.c_str());
}

void reset() {
  simul_release();
  simul_clear_all();
  startdef_reset();
  ui_main_reset();
  ui_list_reset();
  for (int k = 0; k < 3; k++) mach_listing_base_set(k, nullptr);
  main_settings_init();
  // Empty when body did not get as far as saving the directory; there is then nothing to return
  // to. Clearing it afterwards keeps a later reset from using an old path.
  if (!g_cwd.empty()) std::filesystem::current_path(g_cwd);
  g_cwd.clear();
}

}  // namespace

int fuzz_target_cnf(const uint8_t* data, size_t size) {
  Input in{data, size};
  fuzz_run(body, &in, reset);
  return 0;
}
