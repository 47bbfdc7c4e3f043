/*
 * Forwards each configuration call to the function in one shared table, which cnf_hook copies in.
 */
#include "base/cnf_hooks.h"

namespace {
CNF_HOOKS g_hooks = {nullptr, nullptr, nullptr};
}

void cnf_hook(const CNF_HOOKS* hooks) { g_hooks = hooks ? *hooks : CNF_HOOKS{nullptr, nullptr, nullptr}; }

int cnf_hooked_path(char* buf) {
  // Cleared first, so buf holds an empty string when no path function is set.
  buf[0] = '\0';
  return g_hooks.path ? g_hooks.path(buf) : 0;
}

int cnf_hooked_load(const char* path) { return g_hooks.load ? g_hooks.load(path) : -1; }

int cnf_hooked_save(const char* path) { return g_hooks.save ? g_hooks.save(path) : -1; }
