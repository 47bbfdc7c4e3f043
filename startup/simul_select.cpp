#include "startup/simul_select.h"

#include <cstdio>

#include "base/env_hooks.h"
#include "base/main_settings.h"
#include "base/msg.h"
#include "base/simul.h"
#include "view/ecran_view.h"
#include "geometry/elem_slot.h"
#include "kernel/lang/action.h"
#include "kernel/input/iso_undecoded.h"
#include "kernel/machine/mach.h"
#include "startup/simul_dirs.h"
#include "startup/startdef.h"
#include "stock/usi_init.h"
#include "kernel/record/ui_list.h"
#include "ui/ui_main.h"

namespace {
int g_keep_listings = 0;

// Freeing a channel deletes its listing files; forgetting their names first
// leaves the files where they are.
void forget_listing_names() {
  for (auto& m : mach_cn_tab)
    for (auto& p : m->progs) p->info_name[0] = p->error_name[0] = p->colli_name[0] = '\0';
}

// The window's dialogs select a record again and write the start-up file.
[[maybe_unused]] const bool g_hooked =
    (env_hook_simul_select(simul_select), env_hook_startdef_write(startdef_write), true);
}  // namespace

void simul_release_keep_listings(int keep) { g_keep_listings = keep ? 1 : 0; }

int simul_select(int index) {
  // Checked before anything is released: the records are indexed below.
  if (index < 0 || index >= simul_count()) return 0;
  simul_release();
  simul_set_current(index);
  SIMUL* record = simul_get(index);
  char title[2 * MAIN_PATH_SIZE + 2];
  std::snprintf(title, sizeof title, "%s %s", main_title, record->name);
  ui_set_title(title);
  mach_cn_new(record);
  ecran_recadrer(0, 0);
  ui_show_block(0, 0, 0);
  ui_set_position(0, 0);
  simul_set_file_dirs(record);
  ecran_redessiner(mach_cn_current(), nullptr, nullptr);
  return 1;
}

void simul_release() {
  for (int i = 0; i < ELEM_SLOT_COUNT; i++) elem_free(elem_slot(i));
  usi_exit();
  // The text windows show listings of the machines about to go.
  ui_close_texts();
  if (g_keep_listings) {
    msg_listing_close();
    forget_listing_names();
  }
  mach_cn_free_all();
  action_store_free();
  iso_undecoded_free();
}
