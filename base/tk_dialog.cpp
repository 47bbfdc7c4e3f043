/*
 * Sends messages and write confirmations to two replaceable callbacks, falling back to standard
 * output or to going on.
 */
#include "base/tk_dialog.h"

#include <cstdio>

#include "base/util_path.h"

namespace {
void (*message_box)(const char* text) = nullptr;
int (*confirm_box)(const char* path) = nullptr;
}  // namespace

void tk_dialog_set_message_box(void (*show)(const char* text)) { message_box = show; }

void tk_dialog_set_confirm_box(int (*ask)(const char* path)) { confirm_box = ask; }

void tk_message(const char* text) {
  if (message_box) {
    message_box(text);
    return;
  }
  std::printf("%s\n", text);
  std::fflush(stdout);
}

int file_confirm_write(const char* path) {
  if (confirm_box && confirm_box(path)) return 1;
  // Reached only when nothing refused, so a refused write creates no directories.
  util_mkdirs(path);
  return 0;
}

int tk_confirm_write(const char* path) { return file_confirm_write(path); }
