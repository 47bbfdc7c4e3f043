#include "base/sys_exit.h"

#include <cstdio>
#include <cstdlib>

namespace {
void (*g_shutdown)() = nullptr;
}  // namespace

void sys_exit_hook(void (*shutdown)()) { g_shutdown = shutdown; }

void sys_exit(int code) {
  if (g_shutdown) g_shutdown();
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(code);
}
