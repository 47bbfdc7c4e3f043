// The items of a window: the record every dialog, menu and tool bar is made
// of. Items are declared first (labels, values, widths, ids, flags); a layout
// then places them and makes their controls once; later layouts only move
// them. The array grows by 10: hold indexes, never an ITEM* across a
// tk_add_item on the same window.
#pragma once
#include <cstddef>
#include <cstdint>

#include "toolkit/platform/plat_types.h"

struct ITEM {
  int row;         // row of the table layouts; a frame: the items it encloses
  int owner;       // window index of the item's window
  int x, y, w, h;  // place in the window
  int text_x, text_y;
  uint32_t flags;  // TK_ITEM_* kind and state bits
  char* label;     // owned (malloc), or null
  int label_size;
  char* value;     // owned (malloc) value buffer of a field, or null
  int value_size;  // room of value in bytes (0: none)
  int width;       // field width in characters
  int field_x;
  int visible;
  int state;       // pressed, checked, or the caller's data
  int id;          // application id; 1 closes, 9 destroys, 13 searches
  int key;         // accelerator virtual key, 0 none
  int choice;      // choice list (1-based), check box state, progress
  int popup;       // window index of a linked popup holder, -1 none
  PlatWin button_ctl;
  PlatWin field_ctl;
  PlatMenu hmenu;
  int old_proc;    // 1 once the field's control is filtered by win_ctrl_proc
};

enum : uint32_t {
  TK_ITEM_BUTTON_ROW = 0x1,
  TK_ITEM_BUTTON = 0x2,
  TK_ITEM_SEPARATOR = 0x8,
  TK_ITEM_SUBMENU = 0x10,
  TK_ITEM_EDIT = 0x80,
  TK_ITEM_RADIO = 0x100,
  TK_ITEM_CHOICE = 0x200,
  TK_ITEM_FOCUS = 0x400,
  TK_ITEM_SPACER = 0x800,
  TK_ITEM_CHECK = 0x1000,
  TK_ITEM_FRAME = 0x2000,
  TK_ITEM_SAME_ROW = 0x4000,
  TK_ITEM_DISABLED = 0x8000,
  TK_ITEM_NO_WIDTH = 0x10000,
  TK_ITEM_PROGRESS = 0x20000,
  TK_ITEM_BAR = 0x40000,
  TK_ITEM_UPDOWN = 0x80000,
  TK_ITEM_TOOL = 0x100000,
};

enum { TK_ITEM_GROW = 10, TK_ITEM_SPACING = 4, TK_ITEM_VALUE_MIN = 100 };

// Declaring. Each answers the new item's index; an item array that cannot
// grow ends the program with exit code 1.
int tk_add_item(int window, const char* label, const char* value, int width, int id, uint32_t flags);
// A frame around the next count items.
int tk_add_frame(int window, const char* label, int count);
int tk_add_vspace(int window, int height);
int tk_add_separator(int window);
// A blank item appended (row: the previous row + 1, the first 0; choice and
// popup -1); null when the array cannot grow.
ITEM* tk_item_alloc(int window);
// Tests: the allocator tk_item_alloc grows the array with (null: realloc).
void tk_item_set_realloc(void* (*grow)(void* old, size_t size));

// Records only, no control touched. Index -1 is the last item.
ITEM* tk_item_at(int window, int index);
// The last item with id2 takes x, y of the last item with id1.
void tk_item_copy_pos(int window, int id1, int id2);
void tk_item_set_key(int window, int key);
int tk_item_show(int window, int index, int on);
void tk_item_row(int window, int index, int row);
void tk_item_set_data(int window, int index, int value);
void tk_item_set_choice(int window, int index, int value);
// The value buffer gets size bytes, contents kept; never less than the
// field's width and its end.
char* tk_item_value_reserve(int window, int index, int size);
int tk_choice_count(const ITEM* item);
// Choice n (1-based) into out (room: the value's size); n beyond the count
// or 0 gives the last one.
void tk_choice_text(const ITEM* item, int n, char* out);
int tk_choice_width(const char* text);
// Links the choice list to a new popup holder with one item per choice
// (label the choice, id, flags 0x400); answers the number of choices.
int tk_choice_popup(int window, ITEM* item, int id, void (*callback)(int, ITEM*, int, int));

// Controls: made once per item, moved by later calls.
void win_controls_create(int window);
// The value (cut to its buffer) or else the label (cut to its size) becomes
// the text, and the control shows it.
void win_item_set_text(ITEM* item, const char* text);
void win_item_enable(int window, int id, int disable);
void win_item_show(ITEM* item, int on);
void win_item_set_choice(ITEM* item, int value);
void win_item_set_check(ITEM* item, int value);
void win_item_update(struct WINDOW* window, ITEM* item);
void win_progress_set(int window, int position);

// Destroys the controls of every item of the window, frees their labels and
// values and the array; nitems 0.
void win_items_free(int window);
// Item of the window with that id, null when none.
ITEM* tk_item_by_id(int window, int id);
