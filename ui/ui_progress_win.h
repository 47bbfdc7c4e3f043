// The window side of the long operations' state: the progress box with its
// Stop button for file processing, and the status bar's STOP button and
// Error/Collision swap for the replay and machining loops.
#pragma once

// Registers the progress box and the STOP button with the long operations'
// record (the main window does, once built); 0 forgets them.
void ui_progress_window_install(int on);
// The progress box, -1 when none.
int ui_progress_window();
// The progress box's operations as installed (tests wrap them).
struct UI_PROGRESS_WINDOW;
const UI_PROGRESS_WINDOW* ui_progress_box();
