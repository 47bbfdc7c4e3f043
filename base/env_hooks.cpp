/*
 * Keeps the registered functions in file-local pointers and forwards each call to them.
 */
#include "base/env_hooks.h"

namespace {
int (*g_select)(int) = nullptr;
int (*g_write)() = nullptr;
constexpr int kClosers = 8;
void (*g_closers[kClosers])() = {};
}  // namespace

int env_simul_select(int index) { return g_select ? g_select(index) : 0; }
void env_hook_simul_select(int (*select)(int)) { g_select = select; }

int env_startdef_write() { return g_write ? g_write() : -1; }
void env_hook_startdef_write(int (*write)()) { g_write = write; }

void env_hook_close_texts(void (*close)()) {
  // Slots fill from the front, so the first empty one ends the search for a duplicate; a ninth
  // closer is dropped.
  for (auto& c : g_closers) {
    if (c == close) return;
    if (!c) {
      c = close;
      return;
    }
  }
}

void env_close_texts() {
  for (auto* c : g_closers)
    if (c) c();
}
