#include "startup/korvel_main.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "base/fs.h"
#include "base/main_note.h"
#include "base/main_settings.h"
#include "base/msg_own.h"
#include "base/run_report.h"
#include "base/simul.h"
#include "geometry/elem_facet.h"
#include "geometry/elem_slot.h"
#include "geometry/model_epais.h"
#include "kernel/lang/action.h"
#include "kernel/input/iso_undecoded.h"
#include "kernel/machine/mach_def.h"
#include "startup/cnf.h"
#include "startup/main_startup.h"
#include "startup/simul_select.h"
#include "startup/startdef.h"
#include "stock/usi_init.h"
#include "ui/ui_main.h"

namespace {
void (*g_after_config)() = nullptr;
}

void korvel_main_after_config(void (*after)()) { g_after_config = after; }

int korvel_main(int argc, char** argv) {
  char config_name[MAIN_PATH_SIZE] = "";
  int env_index = 0;
  int toolbar = 0;
  main_settings_startup(argc, argv, config_name, &env_index, &toolbar);
  ui_start();
  // The start-up definition file creates the environment records and gives
  // the main window's geometry.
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
  // From here on a fatal error ends processing, not the start-up.
  run_report.starting = 0;
  int code = 0;
  if (config_name[0]) {
    char path[CNF_PATH_SIZE];
    if (cnf_path(path) && std::strlen(path) + std::strlen(config_name) < sizeof path) {
      std::strcat(path, config_name);
      // The load itself reports nothing for a file that cannot be opened;
      // the exit code and standard error tell a batch run that its script
      // did not run, and which file it was.
      if (cnf_load(path) == -1) {
        std::string name;
        cnf_file_name(path, name);
        std::string shown = fs_native_path(name.c_str());
        char cwd[4096];
        if (shown[0] != '/' && ::getcwd(cwd, sizeof cwd)) shown = std::string(cwd) + "/" + shown;
        std::fprintf(stderr, msg_own("base.config_not_opened"), shown.c_str());
        std::fputc('\n', stderr);
        code = 2;
      } else if (g_after_config) {
        g_after_config();
      }
    } else {
      main_note_too_long(msg_own("base.what_config_path"), config_name);
      code = 2;
    }
  }
  if (toolbar) ui_toolbar(1);
  while (ui_loop_step()) {
  }
  simul_release();
  return code;
}
