// The items of a window: the record every dialog, menu and tool bar is made
// of. Declaring and laying them out is the dialogs' business; the window
// table and the dispatch only read them and free them.
#pragma once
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
  TK_ITEM_PROGRESS = 0x20000,
  TK_ITEM_UPDOWN = 0x80000,
  TK_ITEM_TOOL = 0x100000,
};

// Destroys the controls of every item of the window, frees their labels and
// values and the array; nitems 0.
void win_items_free(int window);
// Item of the window with that id, null when none.
ITEM* tk_item_by_id(int window, int id);
