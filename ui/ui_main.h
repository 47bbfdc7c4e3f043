// The main window of the user interface and its loop, title and tool bar
// (busy mode and event flushing are the engine's hooks, in base/ui_hooks.h).
// The windowed program builds the whole window (menu bar, graphic area,
// status bar, program list and status panel) and its loop runs until the
// window is closed. Otherwise (korvel-batch) the main window is a form that
// is never shown, and the loop ends at once.
#pragma once

#include "base/ui_hooks.h"
#include "kernel/record/ui_list.h"

// Start of the user interface, once, after the options: square-root table,
// message language, toolkit, colours and text colours, default light
// (-2, -3, 1) normalised with ambient share 0.3; the front end's hooks
// (beep, the graphic area's cursor) registered.
void ui_start();
// 1: ui_build_main builds and shows the panes, and the loop waits for
// events (the windowed program sets it before start-up); 0 (the default):
// a form that is never shown.
void ui_main_windowed(int on);
// Makes the main window at the geometry (x, y, width, height) that the
// start-up definition file gave (limited to the screen), with the title.
void ui_build_main(const char* title, const int geometry[4]);
// Waits for one event of the main window and dispatches it: 1 while the
// main window is open, 0 once it is closed (or when no window is shown).
int ui_loop_step();
// Title of the main window.
void ui_set_title(const char* text);
const char* ui_title();
// 1 creates the display tool bar, 0 removes it.
void ui_toolbar(int show);
int ui_toolbar_shown();

// The panes, window indexes (-1 while they do not exist).
extern int ui_win_main;
extern int ui_win_menubar;
extern int ui_win_graphic;
extern int ui_win_status;
extern int ui_win_list;
extern int ui_win_panel;
extern int ui_win_toolbar;

// Callbacks of the main window: the client area took that size; a press,
// drag or release (phase 1, 2, 3) on a draggable border, in the client's
// coordinates; the repaint.
void ui_resize_cb(int window, int width, int height);
void ui_splitter_mouse(int window, int button, int x, int y, int phase);
void ui_main_expose(int window);
// 0 no splitter drag, 1 the vertical one, 2 the horizontal one.
int ui_splitter_state();

// Main window and tool bar forgotten, mode back to idle (tests, restart).
void ui_main_reset();

// Run once, at the first turn of the loop, with every pane built and the
// configuration loaded (the windowed program's picture); null: none.
void ui_main_before_loop(void (*first)());
