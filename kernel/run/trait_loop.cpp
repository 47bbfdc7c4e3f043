// Counted loops: LOOP(variable, start, step, end) ... ENDLOOP.
#include <cmath>
#include <cstdint>
#include <string>

#include "base/msg.h"
#include "base/util_num.h"
#include "base/util_text.h"
#include "kernel/lang/action.h"
#include "kernel/expr/expr_eval.h"
#include "kernel/run/trait.h"
#include "kernel/run/trait_control.h"
#include "kernel/expr/var.h"

namespace {

// A refused LOOP still runs its body once; the entry only lets its own
// ENDLOOP close it instead of stepping an enclosing loop.
void push_once(NIVEAU* n) {
  if (trait_loop_prof >= TRAIT_LOOP_MAX) return;
  TRAIT_LOOP& e = trait_loop_pile[++trait_loop_prof];
  e = TRAIT_LOOP{};
  e.position = n ? (int32_t)n->position : 0;
  e.once = 1;
}

// The loop variable: a VALUE already there keeps its storage (it may alias
// a state field); anything else becomes a VALUE of one element.
VARIABLE* loop_variable(VARTABLE* t, const char* name, int* index) {
  int first = 1;
  int i = var_find_in(t, name, &first, nullptr);
  VARIABLE* v = nullptr;
  if (i >= 0 && t->entries[i].kind == VAR_VALUE) v = &t->entries[i];
  else v = var_new_value(t, name, nullptr, nullptr, 1);
  *index = v ? (int)(v - t->entries) : -1;
  return v;
}

}  // namespace

void trait_loop(ACTION* a, NIVEAU* n) {
  if (trait_loop_prof >= TRAIT_LOOP_MAX) {
    msg_error(msg_text(3, 32));
    // No entry can be pushed: the whole loop is passed over.
    trait_loop_saut = 1;
    return;
  }
  std::string cond = a ? a->text : "";
  cond += ')';
  const char* text = cond.c_str();
  int pos = 0;
  while (text[pos] == ' ') pos++;
  std::string name;
  while (text[pos] && text[pos] != ' ' && text[pos] != ',' && text[pos] != ')') name += text[pos++];
  if (name.empty() || util_not_letter(name[0])) {
    msg_error(msg_text(3, 30));
    push_once(n);
    return;
  }
  float v[3] = {0, 0, 0};
  int got = 0;
  while (got < 3 && expr_arg(text, &pos, &v[got])) got++;
  if (got < 3) {
    msg_error(msg_text(3, 31));
    push_once(n);
    return;
  }
  int32_t start = util_trunc_int(v[0]), step = util_trunc_int(v[1]), end = util_trunc_int(v[2]);
  if (step == 0) {
    msg_error(msg_text(3, 38));
    // No entry: the body runs once and its ENDLOOP is reported as unused.
    // Inside another loop the entry keeps that ENDLOOP from stepping it.
    if (trait_loop_prof > 0) push_once(n);
    return;
  }
  if ((step > 0 && start > end) || (step < 0 && start < end)) {
    trait_loop_saut = 1;
    return;
  }
  VARTABLE* t = var_table_current();
  int index = -1;
  VARIABLE* var = t ? loop_variable(t, name.c_str(), &index) : nullptr;
  if (var) var_set_value(var, 1, v[0], 1);
  TRAIT_LOOP& e = trait_loop_pile[++trait_loop_prof];
  e = TRAIT_LOOP{};
  e.variable = index;
  e.start = start;
  e.current = start;
  e.step = step;
  e.end = end;
  e.position = n ? (int32_t)n->position : 0;
}

void trait_endloop(ACTION*, NIVEAU* n) {
  if (trait_loop_prof <= 0) {
    msg_error(msg_text(3, 33));
    return;
  }
  TRAIT_LOOP& e = trait_loop_pile[trait_loop_prof];
  if (e.once) {
    trait_loop_prof--;
    return;
  }
  // Saturating step: a loop near the int range ends instead of wrapping.
  int64_t next = (int64_t)e.current + e.step;
  if (next > INT32_MAX) next = INT32_MAX;
  if (next < INT32_MIN) next = INT32_MIN;
  bool passed = e.step > 0 ? next > e.end : next < e.end;
  bool stuck = next == e.current;
  e.current = (int32_t)next;
  VARIABLE* var = var_entry(e.variable);
  if (var) var_set_value(var, 1, (float)e.current, 1);
  // Only a macro level can be moved back to a line.
  if (passed || stuck || !n || n->kind != TRAIT_KIND_MACRO) {
    trait_loop_prof--;
    return;
  }
  n->position = e.position;
}
