// Building a machine from its environment record: grammar, definition
// files, tools, variable tables and macros.
#include "base/simul.h"
#include "kernel/lang/action.h"
#include "kernel/lang/gram.h"
#include "kernel/machine/mach.h"
#include "kernel/machine/mach_def.h"
#include "kernel/lang/macro.h"
#include "kernel/post/post_state.h"
#include "kernel/record/trajet.h"

// Every table of a machine is built in the same order, so that compiled
// references ($n) name the same variable in the machine's table and in
// each channel's.
static void prog_vars(CN* m, PROG* p) {
  macro_bind_args(m, &p->vars);
  post_etat_vars(&p->vars, m, &p->run, p->LIMIT1.max, p->LIMIT1.min);
  trajet_variables_fichier(&p->vars);
  var_declare(&m->vars, &p->vars);
}

CN* mach_cn_new(SIMUL* e) {
  CN* m = mach_cn_append(e);
  m->prog_vars = prog_vars;
  gram_load_major(m);
  gram_load_minor(m);
  gram_load_relations(m, e ? e->GRAMMAR : "");
  mach_read_def(m);
  // The controller file adds relations to the words it binds (a code line's
  // word gets a VALUE relation), so the statement slots are sized only now,
  // before any statement is read or any variable aliases them.
  int32_t slots = 0, values = 0;
  gram_max_sizes(m, &slots, &values);
  action_store_alloc(slots, values);
  outil_lib_lire(&m->tools);
  macro_bind_args(m, &m->vars);
  post_etat_vars(&m->vars, m, &m->etat, m->LIMIT0.max, m->LIMIT0.min);
  trajet_variables_fichier(&m->vars);
  macro_load_all(m);
  mach_cn_finish(m);
  return m;
}
