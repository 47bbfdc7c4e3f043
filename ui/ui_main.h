// The main window of the user interface and its loop, title and tool bar
// (busy mode and event flushing are the engine's hooks, in base/ui_hooks.h). On the headless backend (korvel-batch) the main
// window is a form that is never shown, and the loop ends at once.
#pragma once

#include "base/ui_hooks.h"
#include "kernel/record/ui_list.h"

// Start of the user interface, once, after the options: square-root table,
// message language, toolkit, colours and text colours, default light
// (-2, -3, 1) normalised with ambient share 0.3; the front end's hooks
// (beep, the graphic area's cursor) registered.
void ui_start();
// Makes the main window at the geometry (x, y, width, height) that the
// start-up definition file gave, with the title.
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

// Main window and tool bar forgotten, mode back to idle (tests, restart).
void ui_main_reset();
