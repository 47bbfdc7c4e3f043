#include "toolkit/tk_main.h"

#include <cstdio>

#include "base/fs.h"
#include "base/msg_hooks.h"
#include "base/sys_exit.h"

namespace {
int g_up = 0;
FILE* g_trace = nullptr;
int g_dialog_language = 1;
}  // namespace

int tk_is_up() { return g_up; }

void tk_start() {
  g_up = 1;
  sys_exit_hook(tk_shutdown);
}

void tk_shutdown() { g_up = 0; }

void dbg_print(const char* text) {
  if (!g_trace || !text) return;
  std::fputs(text, g_trace);
  std::fputc('\n', g_trace);
  std::fflush(g_trace);
}

void dbg_open(const char* path) {
  if (g_trace) std::fclose(g_trace);
  g_trace = path ? fs_fopen(path, "a") : nullptr;
  msg_hook_trace(g_trace ? dbg_print : nullptr);
}

void dlg_langue(int code) {
  if (code >= 1 && code <= 5) g_dialog_language = code;
}

int dlg_langue_current() { return g_dialog_language; }
