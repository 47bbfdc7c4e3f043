// Expansion with the skip state of the control flow.
#include "kernel/lang/macro.h"
#include "kernel/run/trait_control.h"

void macro_expand_line(CN* cn, MACROLINE* line, ACTION* a) {
  macro_expand_line_skip(cn, line, a, trait_saut());
}

int macro_line_echo_test(CN* cn, MACROLINE* line) {
  return macro_line_echo_test_skip(cn, line, trait_saut());
}
