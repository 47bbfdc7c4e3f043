// The progress window of long operations and the user's interrupt, and the
// STOP button of the replays. Without a window the progress is a record and
// the interrupt is Ctrl-C (SIGINT), which the platform entry routes to
// ui_progress_on_signal.
#pragma once

// Opens the progress window (250 x 250) with the title; one at a time.
void ui_progress_open(const char* title);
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
  void (*open)(const char* title);
  int (*poll)();  // 1 when the user asked to stop
  void (*set)(int value);
  void (*close)();
};
void ui_progress_set_window(const UI_PROGRESS_WINDOW* window);

// State of the STOP button: 1 armed (running), 0 pressed; set when state >= 0.
int ui_stop_state(int state);

// Signal handler of the user's interrupt (async-signal-safe: it only sets a
// flag; a second interrupt before the first was taken ends the process with
// the signal's default action).
void ui_progress_on_signal(int sig);
// Installs ui_progress_on_signal for SIGINT.
void ui_progress_install_signal();
// The user's interrupt asked for and not yet consumed (tests).
int ui_progress_interrupt_pending();
void ui_progress_interrupt_request();
void ui_progress_reset();
