/*
 * Relays two stock-engine requests to registered callbacks; each slot holds one callback, and null
 * makes its request do nothing.
 */
#include "base/usi_hooks.h"

namespace {
void (*g_close)() = nullptr;
void (*g_show)(size_t) = nullptr;
}  // namespace

void usi_measure_close() {
  if (g_close) g_close();
}
void usi_hook_measure_close(void (*close)()) { g_close = close; }

void usi_alloc_show(size_t bytes) {
  if (g_show) g_show(bytes);
}
void usi_hook_alloc_show(void (*show)(size_t bytes)) { g_show = show; }
