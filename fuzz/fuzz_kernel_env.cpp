/*
 * Rebuilds the grammar machine for each input, releasing the previous one first, so that a target
 * starts from a fresh machine even when the last input ended in a fatal error.
 */
#include "fuzz/fuzz_kernel_env.h"

#include <cstdio>

#include "base/main_settings.h"
#include "base/msg.h"
#include "base/simul.h"
#include "kernel/lang/action.h"
#include "kernel/lang/gram.h"
#include "kernel/machine/mach.h"
#include "kernel/lang/macro.h"
#include "tests/support/grammar_machine.h"

CN* fuzz_machine(const std::string& root, const char* cltype) {
  fuzz_machine_release();
  msg_language = 2;
  CN* cn = grammar_machine("FUZZ", root.c_str(), cltype, true);
  action_stack(0);
  macro_bind_args(cn, &cn->vars);
  return cn;
}

void fuzz_machine_release() { grammar_machine_release(); }
