#include "base/sys_exit.h"

#include <cstdio>
#include <cstdlib>

#include "toolkit/tk_main.h"

void sys_exit(int code) {
  if (tk_is_up()) tk_shutdown();
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(code);
}
