#include <cstdio>
#include <cstring>
#include <string>

#include "base/util_lent_text.h"
#include "kernel/lang/action.h"
#include "kernel/expr/expr_assign.h"
#include "kernel/expr/expr_eval.h"
#include "kernel/lang/gram.h"
#include "kernel/machine/mach.h"
#include "kernel/lang/macro.h"
#include "kernel/expr/var.h"
#include "kernel/lang/vocab.h"

namespace {

void copy_text(char* out, const char* from, size_t n) {
  if (n > (size_t)ACTION_TEXT_SIZE - 1) n = ACTION_TEXT_SIZE - 1;
  std::memcpy(out, from, n);
  out[n] = '\0';
}

// The expanded text of a line, kept between lines.
LENT_SPARE g_line_text;

// A string expression that may run a macro (GETVAR): the stack under the
// statement is kept for it.
void expand_guarded(const char* text, MACROLINE* line, ACTION* a) {
  LentText lent(g_line_text);
  std::string& s = lent.text;
  action_guard_begin();
  expr_string_kept_to(text, &line->string_code, &line->string_code_tried, s);
  action_guard_end();
  copy_text(a->text, s.data(), s.size());
}

}  // namespace

void macro_expand_line_skip(CN* cn, MACROLINE* line, ACTION* a, int skipping) {
  if (!cn || !line || !a || line->word < 0 || line->word >= (int32_t)cn->majors.size()) return;
  MAJOR* major = &cn->majors[(size_t)line->word];
  a->major = major;
  if (skipping && !(major->flags & GRAM_F_CONTROL)) return;
  const char* text = line->text ? line->text : "";
  size_t length = line->text ? (size_t)line->text_length : 0;
  size_t offset = line->arg_offset >= 0 ? (size_t)line->arg_offset : 0;
  if (offset > length) offset = length;
  if (line->target) {
    copy_text(a->text, line->target, std::strlen(line->target));
    copy_text(a->args, text + offset, length - offset);
  } else if (line->arg_offset >= 0) {
    if (major->flags & GRAM_F_STREXPR) {
      // A plain text runs no macro: written in place, without the guard.
      if (!expr_string_kept_block(text + offset, &line->string_code, &line->string_code_tried, a->text,
                                  sizeof a->text))
        expand_guarded(text + offset, line, a);
    } else {
      copy_text(a->text, text + offset, length - offset);
    }
  }
  action_reset_slots(a);
  ACTIONSLOT* cur = nullptr;
  for (int32_t i = 0; i < line->arg_count; i++) {
    int32_t code = line->arg_codes[i];
    float value = line->arg_values[i];
    if (code == MACRO_ARG_NUMBER) {
      cur = action_add_value(cn, a, cur, value);
    } else if (code == MACRO_ARG_EXPR) {
      if (i + 1 >= line->arg_count) break;
      size_t start = (size_t)value;
      size_t end = (size_t)line->arg_values[++i];
      if (end > length) end = length;
      if (start > end) start = end;
      ACTION* e = action_stack(1);
      if (!e) continue;
      e->major = gram_find_major_code(cn, MAJOR_OP_ASSIGN);
      std::snprintf(e->text, sizeof e->text, "%s", var_tmp_name(1));
      copy_text(e->args, text + start, end - start);
      action_guard_begin();
      VARIABLE* v = expr_assign(e, 0);
      action_guard_end();
      cur = action_add_expr(cn, a, cur, v, 1);
      action_stack(-1);
    } else if (code == MACRO_ARG_VARIABLE) {
      int32_t index = (int32_t)value;
      cur = action_add_expr_index(cn, a, cur, var_entry(index), index, 1);
    } else {
      MINOR* m = gram_find_minor_code(cn, code);
      cur = action_slot_for_minor_code(a, code, m ? m->name : "");
    }
  }
}

int macro_line_echo_test_skip(CN* cn, MACROLINE* line, int skipping) {
  if (!skipping) return 1;
  if (!cn || !line || line->condition_word < 0 || line->condition_word >= (int32_t)cn->majors.size())
    return 0;
  int32_t code = cn->majors[(size_t)line->condition_word].code;
  if (code == MAJOR_ELSEIF || code == MAJOR_LOOP) return 1;
  if (code == MAJOR_IF && line->word >= 0 && line->word < (int32_t)cn->majors.size())
    return cn->majors[(size_t)line->word].code == MAJOR_THEN ? 1 : 0;
  return 0;
}
