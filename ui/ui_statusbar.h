// The status bar of the main window (message field, Info and Error buttons
// with their counters, the collision count and the STOP button) and the
// status panel under the program list, where the STATUS macro prints the
// machine state.
#pragma once

struct ITEM;

// Declares the bar's five items on that window and finishes it; messages then
// go to its message field.
void ui_statusbar_build(int window);
// The bar is gone (the window table is cleared): messages go to standard
// output again.
void ui_statusbar_forget();
// Event callback of the bar: STOP stops the long operation under way; Error
// and Info open their listing window (the current element's alert log for
// Error when it holds a stock).
void ui_statusbar_cb(int window, ITEM* item, int x, int y);
// The message (empty for null) in the message field and the three counters
// refreshed.
void ui_statusbar_message(const char* text);
// Expose callback of the status panel: cleared, then the STATUS macro of the
// current machine run for the current program (not while it is recorded
// nor while a splitter is dragged).
void ui_panel_expose(int window);
// One line of the status panel at that row: '=' green, other characters
// that are not letters blue, letters in the text colour.
void ui_panel_line(int row, const char* text);
// The colour class of each character of a panel line: 0 letter, 1 '=',
// 2 any other; runs are the longest spans of one class.
int ui_panel_class(char c);
