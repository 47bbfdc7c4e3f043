// The listing windows: text lists over the error, information and collision
// listings and the machining alert logs, at most one of each kind; a click
// on a listing line goes to the statement that wrote it.
#pragma once

struct ITEM;

// The six kinds that closing the texts closes.
enum { UI_TEXT_ERROR = 0, UI_TEXT_INFO = 1, UI_TEXT_COLLISION = 2, UI_TEXT_KINDS = 6 };

// The window of a kind, -1 while none is open.
int ui_text_window(int kind);
// Opens the kind's window over the file at path (owned by the main window,
// 20 lines of 50 columns) unless one is open; the window either way.
int ui_text_window_open(int kind, const char* path, int x, int y, const char* title);
// Windows of kinds opened elsewhere (collision report, alert windows) are
// recorded here so they close with the others.
void ui_text_window_set(int kind, int window);
// Destroys every open listing window.
void ui_text_windows_close_all();

// Event callback of the listing windows and their lists: Close forgets the
// window; a click on a line that begins with byte 1 and a statement code
// makes that statement current, shows it and replays the state to it.
void ui_textwin_click(int window, ITEM* item, int x, int y);
// The program and link of a listing line's code; 0 when the line has none or
// names no statement of the current machine.
int ui_textwin_code(const char* line, int* program, int* link);
