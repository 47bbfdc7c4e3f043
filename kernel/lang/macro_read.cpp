#include <cstdio>
#include <cstring>

#include "base/main_settings.h"
#include "base/msg.h"
#include "kernel/lang/action.h"
#include "kernel/machine/mach.h"
#include "kernel/lang/macro.h"
#include "kernel/record/trajet.h"
#include "kernel/run/trait_control.h"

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
    macro_expand_line_skip(cn, line, a, skipping);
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
