// Notes of the start-up settings about values they refuse.
#pragma once

// Reports that the value of what (a variable, option word or keyword) is too
// long for its 255-character setting and was refused; the start of the value
// is shown.
void main_note_too_long(const char* what, const char* value);
// Reports a start-up note: on the status line (standard output while there
// is none) and on the trace channel.
void main_note(const char* text);
