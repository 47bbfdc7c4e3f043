#include "base/main_note.h"

#include <cstring>
#include <string>

#include "base/msg.h"
#include "base/msg_hooks.h"
#include "base/msg_own.h"

void main_note(const char* text) {
  msg_trace(text);
  msg_status(text);
}

void main_note_too_long(const char* what, const char* value) {
  std::string shown(value, strnlen(value, 40));
  char text[400];
  std::snprintf(text, sizeof text, msg_own("base.too_long"), what, (int)std::strlen(value), shown.c_str());
  main_note(text);
}
