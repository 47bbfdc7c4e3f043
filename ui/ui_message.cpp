#include "ui/ui_message.h"

#include "base/msg_hooks.h"

// The status line and the error box are the messages' own sinks, so that the
// base layer shows its texts without reaching up; the main window registers
// its status bar and box there.
void ui_message_set_status_bar(void (*show)(const char* text)) { msg_hook_status(show); }

void ui_message_set_error_box(void (*show)(const char* text)) { msg_hook_error_box(show); }

void ui_message(const char* text) { msg_status(text); }

void ui_error_box(const char* text) { msg_error_box(text); }
