/*
 * Sends a start-up note to the trace channel and then the status line, after shortening a refused
 * over-long value to its first 40 characters and stating its full length.
 */
#include "base/main_note.h"

#include <cstring>
#include <string>

#include "base/msg.h"
#include "base/msg_hooks.h"

void main_note(const char* text) {
  msg_trace(text);
  msg_status(text);
}

void main_note_too_long(const char* what, const char* value) {
  // strnlen stops at the terminator, so a value shorter than 40 characters is shown whole.
  std::string shown(value, strnlen(value, 40));
  std::string text = std::string("ERROR ") + what + " : value of " +
                     std::to_string(std::strlen(value)) +
                     " characters refused (at most 255): " + shown + "...";
  main_note(text.c_str());
}
