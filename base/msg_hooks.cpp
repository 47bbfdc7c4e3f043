/*
 * Routes messages through four replaceable function pointers, each holding the last function
 * registered for it. Status and box texts fall back to standard streams, while the trace and
 * language pointers are handed to the caller, who must test them for null.
 */
#include "base/msg_hooks.h"

#include <cstdio>

namespace {
void (*g_status)(const char*) = nullptr;
void (*g_box)(const char*) = nullptr;
void (*g_language)(int) = nullptr;
void (*g_trace)(const char*) = nullptr;

void to_stream(FILE* f, const char* text) {
  std::fputs(text, f);
  std::fputc('\n', f);
  // Flushing at once keeps the line visible even if the program ends abruptly afterwards.
  std::fflush(f);
}
}  // namespace

void msg_status(const char* text) {
  // Null becomes an empty text here, so neither a registered function nor fputs receives a null
  // pointer.
  if (!text) text = "";
  if (g_status)
    g_status(text);
  else
    to_stream(stdout, text);
}

void msg_error_box(const char* text) {
  if (!text) text = "";
  if (g_box)
    g_box(text);
  else
    to_stream(stderr, text);
}

void msg_hook_status(void (*show)(const char*)) { g_status = show; }
void msg_hook_error_box(void (*show)(const char*)) { g_box = show; }
void msg_hook_language(void (*tell)(int)) { g_language = tell; }
void msg_hook_trace(void (*write)(const char*)) { g_trace = write; }
void (*msg_trace_hook())(const char*) { return g_trace; }
void (*msg_language_hook())(int) { return g_language; }
