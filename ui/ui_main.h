// The main window of the user interface and its loop, title, tool bar, busy
// mode and text windows. On the headless backend (korvel-batch) the main
// window is a form that is never shown, and the loop ends at once.
#pragma once

// Start of the user interface, once, after the options: square-root table,
// message language, toolkit, colours and text colours, default light
// (-2, -3, 1) normalised with ambient share 0.3.
void ui_start();
// Reads the start-up definition file (which creates the environment
// records), then makes the main window at the geometry it gave, with the
// title.
void ui_build_main(const char* title, const char* def_path);
// Waits for one event of the main window and dispatches it: 1 while the
// main window is open, 0 once it is closed (or when no window is shown).
int ui_loop_step();
// Dispatches the pending events of the main window without waiting; nothing
// when there is no main window.
void ui_flush_events();
// The front end that has a window system installs its event dispatcher here
// (null: none); ui_flush_events then hands it a turn.
void ui_set_event_dispatch(void (*dispatch)());
// Title of the main window.
void ui_set_title(const char* text);
const char* ui_title();
// 1 creates the display tool bar, 0 removes it.
void ui_toolbar(int show);
int ui_toolbar_shown();
// Copies the display options into the tool bar's toggles; nothing when
// there is no tool bar.
void ui_toolbar_refresh();
// Busy mode (0 idle, 1 file processing, 2 machining replay, 3 collision
// replay, 6 replay to a block, others for other long operations): set when
// value >= 0; returns the mode.
int ui_mode(int value);

// Draws one line of the status panel (nothing without a status panel).
void ui_status_line(int row, const char* text);
// Closes the text windows of the listings and forgets the program list's
// current file.
void ui_close_texts();

// Main window and tool bar forgotten, mode back to idle (tests, restart).
void ui_main_reset();
