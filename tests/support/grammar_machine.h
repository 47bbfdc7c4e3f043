// A machine that has only a grammar: the major, minor and relation files of
// an environment root, for the statement tests, the fuzz targets and the
// benchmarks that read statements without a machine definition.
#pragma once
#include <cstdint>
#include <cstdio>

#include "base/main_settings.h"
#include "base/simul.h"
#include "kernel/lang/action.h"
#include "kernel/lang/gram.h"
#include "kernel/machine/mach.h"
#include "kernel/lang/macro.h"

// Frees the macros, the machines, the statement store and the environments.
inline void grammar_machine_release() {
  for (auto& cn : mach_cn_tab)
    for (MAJOR& m : cn->majors) macro_free(&m);
  mach_cn_free_all();
  action_store_free();
  simul_clear_all();
}

// root ends with a separator; cltype null keeps the environment's default.
// With store, the statement store is sized for the grammar.
inline CN* grammar_machine(const char* name, const char* root, const char* cltype, bool store) {
  std::snprintf(main_root_dir, sizeof main_root_dir, "%s", root);
  SIMUL* s = simul_add(name);
  if (cltype) simul_set_field(s->CLTYPE, cltype);
  simul_set_current(0);
  CN* cn = mach_cn_append(s);
  mach_cn_cur = 0;
  gram_load_major(cn);
  gram_load_minor(cn);
  gram_load_relations(cn, "grammar");
  if (store) {
    int32_t slots = 0, values = 0;
    gram_max_sizes(cn, &slots, &values);
    action_store_alloc(slots, values);
  }
  return cn;
}
