/*
 * Makes the slots of saved ACTION 0 readable as ARG variables. macro_bind_args sizes the store
 * from the grammar and binds one table; because the variables point straight into the slot arrays,
 * a hook rebinds the tables of all machines and their programs when those arrays move.
 */
#include <cstdio>

#include "kernel/lang/action.h"
#include "kernel/lang/gram.h"
#include "kernel/machine/mach.h"
#include "kernel/lang/macro.h"
#include "kernel/expr/var.h"

namespace {

void arg_name(char* out, size_t size, int n, const char* field) {
  std::snprintf(out, size, "ARG%d.%s", n, field);
}

// Binds ARG0 and ARG1..ARGm (values v each) of the table to saved ACTION 0.
void bind(VARTABLE* table, int32_t m, int32_t v) {
  ACTION* call = action_saved(0);
  var_new_string(table, "ARG0", ACTION_TEXT_SIZE, call->text);
  char name[32];
  // Numbering starts at 1, so ARG3.val reads slots[2]. Capacities limit both the slots and the
  // values bound.
  for (int32_t n = 1; n <= m && n <= call->slot_capacity; n++) {
    ACTIONSLOT* s = &call->slots[n - 1];
    arg_name(name, sizeof name, n, "on");
    var_new_value(table, name, nullptr, &s->present, 1);
    arg_name(name, sizeof name, n, "minor");
    var_new_value(table, name, nullptr, &s->minor_code, 1);
    arg_name(name, sizeof name, n, "nval");
    var_new_value(table, name, nullptr, &s->count, 1);
    arg_name(name, sizeof name, n, "val");
    int32_t count = v < call->value_capacity ? v : call->value_capacity;
    var_new_value(table, name, s->values, nullptr, count);
  }
}

// The slot arrays of saved ACTION 0 moved: every table that holds ARG
// variables gets them aliased again, at the same indices.
void rebind_table(VARTABLE* table) {
  if (!table || var_find_in(table, "ARG0", nullptr, nullptr) < 0) return;
  int32_t m = 0, v = 0;
  char name[32];
  // The sizes are recovered from the table itself: m counts the ARGn.val names up to the first
  // gap, and v is taken from their value counts.
  for (;;) {
    arg_name(name, sizeof name, m + 1, "val");
    VARIABLE* val = var_lookup(table, name, nullptr, nullptr);
    if (!val) break;
    if (val->kind == VAR_VALUE && val->value) v = ((VARVALUE*)val->value)->count;
    m++;
  }
  bind(table, m, v);
}

void rebind_all() {
  for (auto& cn : mach_cn_tab) {
    if (!cn) continue;
    rebind_table(&cn->vars);
    for (auto& p : cn->progs)
      if (p) rebind_table(&p->vars);
  }
}

}  // namespace

void macro_bind_args(CN* cn, VARTABLE* table) {
  if (!cn || !table) return;
  int32_t m = 0, v = 0;
  gram_max_sizes(cn, &m, &v);
  // Installed before the allocation, which may move the arrays under tables bound earlier.
  action_set_slots_moved_hook(rebind_all);
  action_store_alloc(m, v);
  bind(table, m, v);
  // Set after bind so that the ARG variables are counted too.
  table->builtin_count = table->count;
}
