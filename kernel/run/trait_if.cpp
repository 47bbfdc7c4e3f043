// IF, ELSEIF, ELSE and ENDIF blocks, and the one-line IF.
#include <cmath>
#include <cstring>

#include "base/msg.h"
#include "kernel/lang/action.h"
#include "kernel/expr/expr_compile.h"
#include "kernel/expr/expr_eval.h"
#include "kernel/lang/gram.h"
#include "kernel/machine/mach.h"
#include "kernel/lang/macro.h"
#include "kernel/run/trait_control.h"
#include "kernel/lang/vocab.h"
#include "base/ui_hooks.h"

namespace {

// The condition of the line read: its compiled form is kept on the line
// while the statement's text is the line's own (a text cut to the field is
// judged as it reads); with the cache off, every text is read.
bool condition_true(const ACTION* a) {
  MACROLINE* line = a->macro_line;
  if (line && line->condition && expr_cache_enabled()) {
    if (!line->condition_code_tried) {
      line->condition_code_tried = 1;
      line->condition_code = expr_compile(EXPR_CODE_CONDITION, line->condition);
    }
    const EXPRCODE* code = line->condition_code;
    if (code && expr_code_fits(code) && std::strcmp(a->text, line->condition) == 0)
      return std::fabs(expr_code_condition(code)) > EXPR_TOL;
  }
  return std::fabs(expr_condition(a->text)) > EXPR_TOL;
}

// Flags of depth d exist up to TRAIT_IF_MAX; deeper blocks are only counted.
bool has_flags(int d) { return d >= 0 && d <= TRAIT_IF_MAX; }

bool skipped(int d) {
  if (d <= 0) return false;
  return trait_if_saut[d > TRAIT_IF_MAX ? TRAIT_IF_MAX : d] != 0;
}

}  // namespace

void trait_if(ACTION* a, int32_t* status_line) {
  CN* cn = mach_cn_current();
  MACROLINE* line = a ? a->macro_line : nullptr;
  if (!cn || !line || line->word < 0 || line->word >= (int32_t)cn->majors.size()) {
    msg_error(msg_text(3, 8));
    return;
  }
  int d = trait_if_prof;
  if (cn->majors[(size_t)line->word].code == MAJOR_THEN) {
    if (d >= TRAIT_IF_MAX) {
      msg_error(msg_text(3, 9));
    } else if (d > 0 && skipped(d)) {
      trait_if_saut[d + 1] = 1;
      trait_if_pris[d + 1] = 0;
    } else {
      bool t = condition_true(a);
      trait_if_saut[d + 1] = t ? 0 : 1;
      trait_if_pris[d + 1] = t ? 1 : 0;
    }
    trait_if_prof = d + 1;
    return;
  }
  if (d > 0 && skipped(d)) return;
  if (!condition_true(a)) return;
  ACTION* e = action_stack(1);
  if (!e) return;
  macro_expand_line(cn, line, e);
  if (status_line && action_major_code(e) == MAJOR_PRINT) {
    ui_status_line(*status_line, e->text);
    (*status_line)++;
    return;
  }
  trait_action(e);
}

void trait_elseif(ACTION* a) {
  int d = trait_if_prof;
  if (d == 0) {
    msg_error(msg_text(3, 10));
    return;
  }
  if (!has_flags(d)) return;
  if (d > 1 && skipped(d - 1)) return;
  if (trait_if_pris[d]) {
    trait_if_saut[d] = 1;
    return;
  }
  bool t = condition_true(a);
  trait_if_saut[d] = t ? 0 : 1;
  trait_if_pris[d] = t ? 1 : 0;
}

void trait_else(ACTION*) {
  int d = trait_if_prof;
  if (d == 0) {
    msg_error(msg_text(3, 10));
    return;
  }
  if (!has_flags(d)) return;
  if (d > 1 && skipped(d - 1)) return;
  trait_if_saut[d] = trait_if_pris[d] ? 1 : 0;
  trait_if_pris[d] = 1;
}

void trait_endif(ACTION*) {
  if (trait_if_prof <= 0) {
    msg_error(msg_text(3, 11));
    return;
  }
  trait_if_prof--;
}
