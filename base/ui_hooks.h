// What the engine asks of the front end, below every floor that has one:
// busy mode, event flushing, the status panel's lines, the tool bar's
// refresh, redraw and re-fit requests, the graphic area's cursor and the
// beep. The front end (ui/ at start-up, the view for the re-fit) registers
// its own; with nothing registered each does what the program does without
// a window. The status line and the error box are in msg_hooks.h, progress
// and interrupt in ui_progress.h.
#pragma once

struct CN;

// Busy mode (0 idle, 1 file processing, 2 machining replay, 3 collision
// replay, 6 replay to a block, others for other long operations): set when
// value >= 0; returns the mode. It is part of the long operations' record
// (base/ui_progress.cpp).
int ui_mode(int value);

// Dispatches the pending events of the main window without waiting; nothing
// when no dispatcher is installed.
void ui_flush_events();
// The front end that has a window system installs its event dispatcher here
// (null: none); ui_flush_events then hands it a turn.
void ui_set_event_dispatch(void (*dispatch)());

// Draws one line of the status panel (nothing without a status panel).
void ui_status_line(int row, const char* text);
void ui_hook_status_line(void (*draw)(int row, const char* text));
// The machine was set to another statement: the status panel is drawn again
// from the new state; nothing without a status panel.
void ui_panel_refresh();
void ui_hook_panel_refresh(void (*refresh)());

// Copies the display options into the tool bar's toggles; nothing when
// there is no tool bar.
void ui_toolbar_refresh();
void ui_hook_toolbar_refresh(void (*refresh)());

// The program list's text or current line changed (kernel/record/ui_list):
// the pane that shows the list takes them; nothing without one. Called also
// when the recorded texts are released, before the pane could draw them.
void ui_list_changed();
void ui_hook_list_changed(void (*changed)());

// Full redraw of the graphic area for that machine (position and axis
// values may be null); nothing without a graphic area.
void ecran_redessiner(CN* m, const float* position, const float* axes);
void ecran_hook_redessiner(void (*redraw)(CN* m, const float* position, const float* axes));

// The scene changed (a model made, a program run): the views are fitted to
// it again, user views moved by dx, dy pixels. The view registers its
// ecran_recadrer; nothing when there are no views.
void ui_recadrer(int dx, int dy);
void ui_hook_recadrer(void (*refit)(int dx, int dy));

// Sets the cursor of a toolkit window (the graphic area's); nothing without
// a window system.
void ui_window_cursor(int window, int cursor);
void ui_hook_window_cursor(void (*set)(int window, int cursor));

// The graphic area's cursor by kind (draw_cursor's: 1 wait, 2 arrow, ...),
// for the floors below the views; the graphic area registers draw_cursor,
// and nothing happens without one.
void ui_area_cursor(int kind);
void ui_hook_area_cursor(void (*set)(int kind));

// The warning beep; nothing without a window system.
void ui_beep();
void ui_hook_beep(void (*beep)());
