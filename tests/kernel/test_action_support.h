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
#include "kernel/lang/action.h"
#include "kernel/lang/gram.h"
#include "kernel/machine/mach.h"
#include "kernel/lang/macro.h"
#include "tests/support/grammar_machine.h"
#include "ui/ui_message.h"

// Errors shown on the status line, each with the statement number current
// when it was raised.
inline std::vector<std::pair<int, std::string>> stmt_errors;
inline int stmt_number = -1;
inline void stmt_record_error(const char* text) { stmt_errors.push_back({stmt_number, text}); }

inline void stmt_release() {
  grammar_machine_release();
  ui_message_set_status_bar(nullptr);
}

// Root directory (ending with a separator) holding major, minor and grammar.
inline CN* stmt_machine(const std::string& root, const char* cltype) {
  stmt_release();
  msg_language = 2;
  stmt_errors.clear();
  stmt_number = -1;
  ui_message_set_status_bar(stmt_record_error);
  CN* cn = grammar_machine("STMT", root.c_str(), cltype, false);
  macro_bind_args(cn, &cn->vars);
  return cn;
}
