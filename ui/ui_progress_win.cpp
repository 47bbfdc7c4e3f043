/*
 * Gives the long operations a table of four functions that open, poll, fill and close one progress
 * box, and a callback that rearranges the status bar while a loop runs. The table's functions
 * share the box number in g_box, so at most one box is tracked and opening another destroys the
 * previous one.
 */
#include "ui/ui_progress_win.h"

#include "base/ui_progress.h"
#include "toolkit/tk_box.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_win.h"
#include "ui/ui_main.h"

namespace {
int g_box = -1;

enum { kStop = 4, kCollision = 6, kError = 2 };

int box_open(const char* title) {
  if (g_box >= 0) win_destroy(g_box);
  g_box = tk_progress_open(250, 250, title);
  return g_box;
}

bool box_is_open() {
  WINDOW* w = tk_win(g_box);
  return w && w->used && (w->flags & TK_WIN_OPEN);
}

// Stop closes the box; the next poll tells the run.
int box_poll() {
  // Returns 1 when the run should stop, which includes having no box at all. The open test is
  // repeated before each event step because handling an event can close the box.
  if (g_box < 0) return 1;
  while (box_is_open() && win_event_step(g_box, 1)) {
  }
  return box_is_open() ? 0 : 1;
}

void box_set(int value) {
  if (box_is_open()) win_progress_set(g_box, value);
}

void box_close() {
  if (g_box >= 0) win_destroy(g_box);
  g_box = -1;
}

const UI_PROGRESS_WINDOW kBox = {box_open, box_poll, box_set, box_close};

void show_item(int id, int on) {
  ITEM* it = tk_item_by_id(ui_win_status, id);
  if (it) win_item_show(it, on);
}

// STOP shown while a loop runs; a collision replay shows its count where the
// error count stands.
void stop_shown(int run, int collision) {
  WINDOW* bar = tk_win(ui_win_status);
  if (!bar || !bar->used) return;
  show_item(kStop, run);
  show_item(kCollision, collision);
  show_item(kError, !collision);
  win_redraw(ui_win_status);
}
}  // namespace

void ui_progress_window_install(int on) {
  ui_progress_set_window(on ? &kBox : nullptr);
  ui_hook_stop_state(on ? stop_shown : nullptr);
  // Only the number is dropped here; the window itself is not destroyed.
  if (!on) g_box = -1;
}

int ui_progress_window() { return g_box; }

const UI_PROGRESS_WINDOW* ui_progress_box() { return &kBox; }
