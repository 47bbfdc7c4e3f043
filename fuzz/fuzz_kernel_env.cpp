#include "fuzz/fuzz_kernel_env.h"

#include <cstdio>

#include "base/main_settings.h"
#include "base/msg.h"
#include "base/simul.h"
#include "kernel/action.h"
#include "kernel/gram.h"
#include "kernel/mach.h"
#include "kernel/macro.h"

CN* fuzz_machine(const std::string& root, const char* cltype) {
  fuzz_machine_release();
  msg_language = 2;
  std::snprintf(main_root_dir, sizeof main_root_dir, "%s", root.c_str());
  SIMUL* s = simul_add("FUZZ");
  simul_set_field(s->CLTYPE, cltype);
  simul_set_current(0);
  CN* cn = mach_cn_append(s);
  mach_cn_cur = 0;
  gram_load_major(cn);
  gram_load_minor(cn);
  gram_load_relations(cn, "grammar");
  int32_t slots = 0, values = 0;
  gram_max_sizes(cn, &slots, &values);
  action_store_alloc(slots, values);
  action_stack(0);
  macro_bind_args(cn, &cn->vars);
  return cn;
}

void fuzz_machine_release() {
  for (auto& cn : mach_cn_tab)
    for (MAJOR& m : cn->majors) macro_free(&m);
  mach_cn_free_all();
  action_store_free();
  simul_clear_all();
}
