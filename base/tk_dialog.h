// The toolkit's ready-made modal boxes.
#pragma once

// Modal message box with an OK button; returns when it is closed. With no
// window system the text and a line end are printed on standard output.
void tk_message(const char* text);
// The confirmation before a file is written: 0 go on, 1 refused. Going on
// creates the missing directories of the path. With no window system there is
// no one to ask: it goes on, as closing the box would.
int file_confirm_write(const char* path);
int tk_confirm_write(const char* path);

// The window system installs its boxes here; null removes them and the
// behaviour without a window system above applies. The confirm box asks
// about the path (Replace or Create) and answers 1 when refused.
void tk_dialog_set_message_box(void (*show)(const char* text));
void tk_dialog_set_confirm_box(int (*ask)(const char* path));
