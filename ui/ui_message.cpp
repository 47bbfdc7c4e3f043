#include "ui/ui_message.h"

#include <cstdio>

namespace {
void (*g_status_bar)(const char*) = nullptr;
void (*g_error_box)(const char*) = nullptr;
}  // namespace

void ui_message_set_status_bar(void (*show)(const char* text)) { g_status_bar = show; }

void ui_message_set_error_box(void (*show)(const char* text)) { g_error_box = show; }

void ui_message(const char* text) {
  if (!text) text = "";
  if (g_status_bar) {
    g_status_bar(text);
    return;
  }
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void ui_error_box(const char* text) {
  if (!text) text = "";
  if (g_error_box) {
    g_error_box(text);
    return;
  }
  std::fputs(text, stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}
