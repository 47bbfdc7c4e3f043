#include "startup/korvel_main.h"

#include <cstring>

#include "base/main_note.h"
#include "base/main_settings.h"
#include "base/simul.h"
#include "geometry/elem_slot.h"
#include "geometry/model_epais.h"
#include "kernel/action.h"
#include "kernel/iso_undecoded.h"
#include "startup/cnf.h"
#include "startup/main_startup.h"
#include "startup/simul_select.h"
#include "stock/usi_init.h"
#include "ui/ui_main.h"

int korvel_main(int argc, char** argv) {
  char config_name[MAIN_PATH_SIZE] = "";
  int env_index = 0;
  int toolbar = 0;
  main_settings_startup(argc, argv, config_name, &env_index, &toolbar);
  ui_start();
  ui_build_main(main_title, main_def_file);
  for (int i = 0; i < ELEM_SLOT_COUNT; i++) elem_init(elem_slot(i));
  iso_undecoded_reset();
  model_epais_init();
  action_store_init();
  usi_init();
  simul_select(simul_start_index(env_index));
  int code = 0;
  if (config_name[0]) {
    char path[CNF_PATH_SIZE];
    if (cnf_path(path) && std::strlen(path) + std::strlen(config_name) < sizeof path) {
      std::strcat(path, config_name);
      // Nothing is reported for a file that cannot be opened; the exit code
      // tells a batch run that its script did not run.
      if (cnf_load(path) == -1) code = 2;
    } else {
      main_note_too_long("configuration path", config_name);
      code = 2;
    }
  }
  if (toolbar) ui_toolbar(1);
  while (ui_loop_step()) {
  }
  simul_release();
  return code;
}
