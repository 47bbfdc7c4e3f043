// Messages of the user interface: the status line and the error box.
#pragma once

// Shows the text (empty for null) in the status bar with its counters; with
// no status bar, prints the text and a line end on standard output.
void ui_message(const char* text);
// Modal error box; returns when it has been closed. With no window the text
// goes to standard error and the call returns at once.
void ui_error_box(const char* text);

// The main window installs its status bar and error box here; null removes
// them and the texts go to the standard streams again.
void ui_message_set_status_bar(void (*show)(const char* text));
void ui_message_set_error_box(void (*show)(const char* text));
