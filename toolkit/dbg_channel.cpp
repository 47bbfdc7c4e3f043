/*
 * Keeps one sink for trace lines: dbg_open closes the old one, picks the new one and installs
 * dbg_print as the trace hook, and dbg_write flushes after each line.
 */
#include "toolkit/dbg_channel.h"

#include <cstdio>

#include "base/fs.h"
#include "base/msg_hooks.h"

namespace {
FILE* sink = nullptr;
bool own = false;  // standard error is not ours to close

void close_sink() {
  if (sink && own) std::fclose(sink);
  sink = nullptr;
  own = false;
}
}  // namespace

int dbg_open(const char* path) {
  close_sink();
  // Dropped first, so that an empty path or a failed open leaves no hook.
  msg_hook_trace(nullptr);
  if (!path || !path[0]) return 0;
  if (path[0] == '-' && !path[1]) {
    sink = stderr;
  } else {
    sink = fs_fopen(path, "a");
    own = sink != nullptr;
  }
  if (!sink) return 1;
  msg_hook_trace(dbg_print);
  dbg_write("INIT debug");
  return 0;
}

int dbg_is_open() { return sink ? 1 : 0; }

void dbg_write(const char* text) {
  if (!sink || !text) return;
  std::fputs(text, sink);
  std::fputc('\n', sink);
  std::fflush(sink);
}

void dbg_print(const char* text) { dbg_write(text); }
