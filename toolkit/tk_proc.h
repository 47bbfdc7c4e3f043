// The window procedure of the toolkit: every message of a toolkit window
// becomes a call of one of its callbacks. Also the drag state, the Ctrl and
// Shift state, the cursors, the scroll bar and the default callbacks.
#pragma once
#include <cstdint>

#include "toolkit/platform/plat_types.h"

struct ITEM;
struct WINDOW;

intptr_t win_proc(const PlatMsg& msg, void* user);
// The filter put on the edit and combo controls of items.
bool win_ctrl_proc(const PlatMsg& msg, void* user, intptr_t* result);

// kind 0 key down (virtual key), 1 character.
void win_key(int form, int kind, int code);
void win_key_up(int form, int code);
int win_get_ctrl();
int win_get_shift();

void win_drag_start(int window, int button);
void win_drag_end(int window);
void win_drag_clear();
// The drag is cleared when its window goes.
void tk_drag_forget(int window);
int win_drag_window();

// Kinds 1..8 (arrow, wait, arrow, I-beam, cross, size WE, size NS, size all)
// set the cursor now and store its slot in the window.
void win_set_cursor(int window, int kind);
// 0, or 4 / 5 (size cursors) near a draggable border of the window; x, y in
// the form's client coordinates.
int win_border_cursor(int form, int window, int x, int y);
// The platform cursor of a slot of win_cursors (0..7); arrow outside.
PlatCursor win_cursor_of_slot(int slot);

int win_find_control(PlatWin control, int* window, int* item);
int win_is_control(PlatWin control, int* window, int* item);
// window = id / 50, item = id % 50; 1 when both lie inside the table.
int win_find_command(int id, int* window, int* item);
int win_find_submenu(PlatMenu menu, int* window, int* item);
int win_find_tool(int id, int* window, int* item);

int tk_focus_next(WINDOW* w, int direction);
ITEM* tk_focus_item(int window);

// A scroll-bar action on the window's first line: non-zero when it must be
// redrawn.
int win_vscroll(int window, int code, int position);
void win_scrollbar_set(int window, int visible, int total, int first);

void tk_event_default_cb(int window, ITEM* item, int x, int y);
void tk_mouse_default_cb(int window, int button, int x, int y, int phase);
// Ctrl, Shift and the drag back to nothing (start of the toolkit).
void tk_proc_reset();
