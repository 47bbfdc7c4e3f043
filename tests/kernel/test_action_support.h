// A machine with a grammar read from a fixture directory, for the statement
// and macro tests, and the errors the statements raise.
#pragma once
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/main_settings.h"
#include "base/msg.h"
#include "base/simul.h"
#include "kernel/action.h"
#include "kernel/gram.h"
#include "kernel/mach.h"
#include "kernel/macro.h"
#include "ui/ui_message.h"

// Errors shown on the status line, each with the statement number current
// when it was raised.
inline std::vector<std::pair<int, std::string>> stmt_errors;
inline int stmt_number = -1;
inline void stmt_record_error(const char* text) { stmt_errors.push_back({stmt_number, text}); }

inline void stmt_release() {
  for (auto& cn : mach_cn_tab)
    for (MAJOR& m : cn->majors) macro_free(&m);
  mach_cn_free_all();
  action_store_free();
  simul_clear_all();
  ui_message_set_status_bar(nullptr);
}

// Root directory (ending with a separator) holding major, minor and grammar.
inline CN* stmt_machine(const std::string& root, const char* cltype) {
  stmt_release();
  msg_language = 2;
  stmt_errors.clear();
  stmt_number = -1;
  ui_message_set_status_bar(stmt_record_error);
  std::snprintf(main_root_dir, sizeof main_root_dir, "%s", root.c_str());
  SIMUL* s = simul_add("STMT");
  simul_set_field(s->CLTYPE, cltype);
  simul_set_current(0);
  CN* cn = mach_cn_append(s);
  mach_cn_cur = 0;
  gram_load_major(cn);
  gram_load_minor(cn);
  gram_load_relations(cn, "grammar");
  macro_bind_args(cn, &cn->vars);
  return cn;
}
