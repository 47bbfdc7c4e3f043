/*
 * Answers the macro language's questions about the NC block by passing them to the iso word
 * queries, and runs the GETVAR macro of a code found on the current machine.
 */
#include "kernel/expr/expr_func_iso.h"

#include "kernel/input/iso.h"
#include "kernel/machine/mach.h"
#include "kernel/post/post_code.h"

float expr_iso_value(int group, int n) { return iso_word_value(group, n); }
float expr_iso_count(int group) { return (float)iso_count_group(group); }
float expr_iso_position(int group, int n) { return (float)iso_find_word(group, n); }
float expr_iso_group(int n) { return (float)iso_word_group(n); }

float expr_iso_getvar(int n, float value) {
  CN* cn = mach_cn_current();
  CODE* c = cn ? post_code_get(cn, n) : nullptr;
  float v = 0.0f;
  // A failed read sets v back to zero, so a value half written by the call is not returned.
  if (c && !iso_var_read(c, value, iso_mots_count(), &v)) v = 0.0f;
  return v;
}
