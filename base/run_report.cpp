#include "base/run_report.h"

#include <cstdio>
#include <string>
#include <unistd.h>

#include "base/fs.h"
#include "base/msg_own.h"

RUN_REPORT run_report;

int run_report_exit_code() {
  if (run_report.interrupted) return RUN_EXIT_INTERRUPT;
  if (run_report.setup) return RUN_EXIT_SETUP;
  // A collision found is the machine's danger: a script gating on it must
  // see it even when errors were given too.
  if (run_report.findings > 0) return RUN_EXIT_FINDINGS;
  if (run_report.errors > 0) return RUN_EXIT_ERRORS;
  return RUN_EXIT_CLEAN;
}

int run_report_fatal_code() { return run_report.batch && run_report.starting ? RUN_EXIT_SETUP : 1; }

void run_report_file(const char* label_key, const char* path) {
  if (!run_report.batch || !path || !path[0]) return;
  std::string shown = fs_native_path(path);
  char cwd[4096];
  if (shown[0] != '/' && ::getcwd(cwd, sizeof cwd)) shown = std::string(cwd) + "/" + shown;
  std::printf("%s : %s\n", msg_own(label_key), shown.c_str());
  std::fflush(stdout);
}
