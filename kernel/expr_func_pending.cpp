// The services these functions call are not part of the kernel yet. Until
// they are, each function says so through the error path and gives the
// value a missing result has (zeros, an empty text), so a macro that uses
// one is visibly wrong instead of silently wrong.
#include "kernel/expr_func_pending.h"

#include <cstdio>

#include "base/msg.h"
#include "base/msg_own.h"
#include "kernel/expr_func.h"

static void unavailable(const char* name) {
  char text[96];
  std::snprintf(text, sizeof text, msg_own("kernel.function_pending"), name);
  msg_error(text);
}

float expr_iso_value(int group, int n) {
  (void)group;
  (void)n;
  unavailable("ISOVAL");  // iso_word_value
  return 0.0f;
}

float expr_iso_count(int group) {
  (void)group;
  unavailable("ISODEF");  // iso_count_group
  return 0.0f;
}

float expr_iso_position(int group, int n) {
  (void)group;
  (void)n;
  unavailable("ISOPOS");  // iso_find_word
  return 0.0f;
}

float expr_iso_group(int n) {
  (void)n;
  unavailable("ISOCODE");  // iso_word_group
  return 0.0f;
}

float expr_iso_getvar(int n, float value) {
  (void)n;
  (void)value;
  // Real form: post_code_get(current CN, n); when there is one, iso_var_read
  // runs the GETVAR macro with the value inside action_guard_begin/end (the
  // macro's reading resets the statement stack under the statement being
  // built) and its RETURN value is the result.
  unavailable("GETVAR");
  return 0.0f;
}
