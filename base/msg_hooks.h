// What the messages need of the layers above them: the status line, the
// error box, the language of the common dialogs and the trace channel. Each
// upper layer registers its own at start-up; with nothing registered the
// status and box texts go to the standard streams and the rest goes nowhere.
#pragma once

// Shows the text (empty for null) on the status line; with no status line
// registered, prints it and a line end on standard output.
void msg_status(const char* text);
// Shows the text in the modal error box; with none registered, prints it and
// a line end on standard error.
void msg_error_box(const char* text);

// Registration; null removes the hook.
void msg_hook_status(void (*show)(const char* text));
void msg_hook_error_box(void (*show)(const char* text));
// Told the language (1 French, 2 English) whenever msg_lang_init sets it.
void msg_hook_language(void (*tell)(int language));
// Receives every msg_trace line while registered (the debug channel).
void msg_hook_trace(void (*write)(const char* text));
// The registered trace writer, or null.
void (*msg_trace_hook())(const char* text);
// The registered language listener, or null.
void (*msg_language_hook())(int language);
