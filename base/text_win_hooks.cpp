/*
 * Passes a close request on to the registered function, if any.
 */
#include "base/text_win_hooks.h"

namespace {
void (*g_close)() = nullptr;
}

void ui_text_windows_close() {
  if (g_close) g_close();
}

void ui_hook_text_windows_close(void (*close)()) { g_close = close; }
