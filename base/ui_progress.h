// The long operations' state: the interaction mode, the progress window of
// file processing, the STOP button of the replay and machining loops, and
// the user's interrupt. Without a window the progress is this record and
// the interrupt is Ctrl-C (SIGINT), which the platform entry routes to
// ui_progress_on_signal. Front ends (the main window's progress box and
// status bar, korvel-batch's terminal bar) show it through the hooks below.
#pragma once

// One record for the state of long operations; every front end reads it.
struct UI_PROGRESS {
  int mode = 0;        // ui_mode: 0 idle, 1 processing, 2 machining, 3 collision
                       // replay, 4 reference stock, 5 comparison, 6 replay to a block
  int open = 0;        // a processing progress is open (window or not)
  int window = -1;     // the front end's progress window, -1 none
  int value = 0;       // the progress position, 0 to 100
  int stop = 0;        // STOP button shown: the replay loops run while it is 1
  int step_mode = 0;   // the loop whose position was last passed on, 0 none
  int step_value = 0;  // that position, 0 to 100
  int reported = 0;    // the open progress told its caller to stop
};
const UI_PROGRESS* ui_progress_state();
// Title of the open progress ("" when none).
const char* ui_progress_title();

// Opens the progress window (250 x 250) with the title; one at a time.
// Returns the front end's window index, -1 when there is no window.
int ui_progress_open(const char* title);
// Dispatches the progress window's events: 1 when the user asked to stop
// (window closed, or Ctrl-C), else 0. Without a window: 0 unless the user
// interrupted.
int ui_progress_poll();
// Sets the position (0 to 100) and returns the value.
int ui_progress_set(int value);
// Destroys the progress window; an interrupt it reported is consumed.
void ui_progress_close();
// 1 while a progress window is open; its position (0 when none).
int ui_progress_is_open();
int ui_progress_value();

// The front end with a window system registers its progress window here
// (null: none): opened, polled, set and closed with the record above, a
// stop asked in it counts as the user's interrupt of the open progress.
struct UI_PROGRESS_WINDOW {
  int (*open)(const char* title);  // the window index, -1 when none was made
  int (*poll)();                   // 1 when the user asked to stop
  void (*set)(int value);
  void (*close)();
};
void ui_progress_set_window(const UI_PROGRESS_WINDOW* window);

// State of the STOP button: 1 armed (running), 0 pressed; set when state >= 0.
// Setting it tells the front end: collision is 1 when a collision replay
// (mode 3) runs, so the collision count stands instead of the error count.
int ui_stop_state(int state);
void ui_hook_stop_state(void (*show)(int run, int collision));

// Position of a replay, machining or comparison loop that has done `done`
// of its `total` steps; the front end is told when the percentage moved up
// by 2 or more, went back (a pass started over) or reached 100, and when
// the loop is another; value -1 tells that the loop ended, which a change
// of the mode does. Returns the percentage.
int ui_progress_step(long done, long total);
void ui_hook_progress_step(void (*show)(int mode, int value));

// Signal handler of the user's interrupt (async-signal-safe: it only sets a
// flag; a second interrupt before the first was taken ends the process with
// the signal's default action).
void ui_progress_on_signal(int sig);
// Called by the handler before a second interrupt ends the process: what the
// engine still holds of its output files goes out (only calls safe in a
// signal handler).
void ui_progress_hook_hard_stop(void (*flush)());
// Installs ui_progress_on_signal for SIGINT.
void ui_progress_install_signal();
// The user's interrupt asked for and not yet consumed (tests).
int ui_progress_interrupt_pending();
void ui_progress_interrupt_request();
// Back to the start: idle, nothing open, no interrupt (the hooks stay).
void ui_progress_reset();
