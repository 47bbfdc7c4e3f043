#include "base/sys_exit.h"

#include "base/run_report.h"

#include <cstdio>
#include <cstdlib>

namespace {
void (*g_shutdown)() = nullptr;
}  // namespace

void sys_exit_hook(void (*shutdown)()) { g_shutdown = shutdown; }

void sys_exit(int code) {
  // A fatal end while a batch run starts is a fault of its environment.
  if (code == 1) code = run_report_fatal_code();
  if (g_shutdown) g_shutdown();
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(code);
}
