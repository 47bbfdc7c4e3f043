#include <cstdio>
#include <cstring>
#include <string>

#include "base/main_settings.h"
#include "base/msg.h"
#include "base/util_lent_text.h"
#include "kernel/lang/action.h"
#include "kernel/expr/expr_assign.h"
#include "kernel/expr/expr_eval.h"
#include "kernel/lang/gram.h"
#include "kernel/machine/mach.h"
#include "kernel/lang/macro.h"
#include "kernel/expr/var.h"
#include "kernel/lang/vocab.h"
#include "kernel/record/trajet.h"
#include "kernel/run/trait_control.h"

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

// The text of a line that has one, but no string expression: an
// assignment's target and right side, or a plain text argument.
[[gnu::noinline]] void expand_text(const MACROLINE* line, ACTION* a) {
  const char* text = line->text ? line->text : "";
  size_t length = line->text ? (size_t)line->text_length : 0;
  size_t offset = line->arg_offset >= 0 ? (size_t)line->arg_offset : 0;
  if (offset > length) offset = length;
  if (line->target) {
    copy_text(a->text, line->target, std::strlen(line->target));
    copy_text(a->args, text + offset, length - offset);
  } else {
    copy_text(a->text, text + offset, length - offset);
  }
}

// The arguments of a line, after its slots are laid out.
[[gnu::noinline]] void expand_args(CN* cn, const MACROLINE* line, ACTION* a) {
  const char* text = line->text ? line->text : "";
  size_t length = line->text ? (size_t)line->text_length : 0;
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

// macro_expand_line_skip, in line for the reading of a line: a word alone
// and a string expression (a motion word and its WRITEF) go through no
// further call of this unit.
inline __attribute__((always_inline)) void expand_line(CN* cn, MACROLINE* line, ACTION* a, int skipping) {
  if (!cn || !line || !a || line->word < 0 || line->word >= (int32_t)cn->majors.size()) return;
  MAJOR* major = &cn->majors[(size_t)line->word];
  a->major = major;
  if (skipping && !(major->flags & GRAM_F_CONTROL)) return;
  if (line->target) {
    expand_text(line, a);
  } else if (line->arg_offset >= 0) {
    if (major->flags & GRAM_F_STREXPR) {
      const char* text = line->text ? line->text : "";
      size_t length = line->text ? (size_t)line->text_length : 0;
      size_t offset = (size_t)line->arg_offset;
      if (offset > length) offset = length;
      // A plain text runs no macro: written in place, without the guard.
      if (!expr_string_kept_block(text + offset, &line->string_code, &line->string_code_tried, a->text,
                                  sizeof a->text))
        expand_guarded(text + offset, line, a);
    } else {
      expand_text(line, a);
    }
  }
  action_reset_slots(a);
  if (line->arg_count > 0) expand_args(cn, line, a);
}

}  // namespace

void macro_expand_line_skip(CN* cn, MACROLINE* line, ACTION* a, int skipping) {
  expand_line(cn, line, a, skipping);
}

// The reading of a line and its expansion in one unit, so that the line's
// expansion is in line: every macro line read takes both.
int macro_read_line(CN* cn, MACRO* m, int32_t level, int32_t* position, ACTION* a) {
  if (!m || *position < 0 || *position >= m->line_count) return 1;
  MACROLINE* line = &m->lines[*position];
  a->macro_line = line;
  // The skip state is read once for the echo and the expansion: neither the
  // echo nor the link changes it.
  int skipping = trait_saut();
  if (!skipping || macro_line_echo_test_skip(cn, line, skipping)) {
    if (opt_echo) msg_trace(msg_fmt_str(2, 32, line->text ? line->text : ""));
    putlien(level, line->source_offset);
  }
  if (line->condition_word < 0) {
    expand_line(cn, line, a, skipping);
  } else if (line->condition_word < (int32_t)cn->majors.size()) {
    a->major = &cn->majors[(size_t)line->condition_word];
    // Cut to the field as a formatted copy would, without the formatting.
    const char* c = line->condition ? line->condition : "";
    size_t n = strnlen(c, sizeof a->text - 1);
    std::memcpy(a->text, c, n);
    a->text[n] = '\0';
  }
  (*position)++;
  return 0;
}
