// The popups of the menu bar, built anew from the current state at every
// click, and the handlers of the File, Config, View and Position menus.
// A popup entry's row is its position from the last separator before it:
// the handlers read it as the record, program, stored view or slot the
// entry stands for.
#pragma once

struct ITEM;

// Command ids of the entries built here (labels: messages of group 7).
enum {
  UI_CMD_SUPRESS = 101, UI_CMD_APT = 102, UI_CMD_CLFILE = 103, UI_CMD_NCTAPE = 104,
  UI_CMD_QUIT = 105, UI_CMD_PROG = 106, UI_CMD_EDIT = 107, UI_CMD_SAVE = 108,
  UI_CMD_SAVE_NEW = 110, UI_CMD_UPDATE = 111, UI_CMD_SEARCH = 112,
  UI_CMD_VIEW = 201, UI_CMD_VIEW_STORE = 202, UI_CMD_VIEW_SAVE = 203, UI_CMD_ROTATION = 204,
  UI_CMD_TRANSLATION = 205, UI_CMD_MODE_MACHINE = 206, UI_CMD_MODE_MODEL = 207,
  UI_CMD_MODE_MACHINING = 208, UI_CMD_ROT_FIRST = 209, UI_CMD_ROT_LAST = 214, UI_CMD_CENTRE = 215,
  UI_CMD_PAN_FIRST = 216, UI_CMD_PAN_LAST = 219, UI_CMD_ZOOM2 = 220, UI_CMD_ZOOM_HALF = 221,
  UI_CMD_ZOOM3 = 222, UI_CMD_ZOOM_THIRD = 223,
  UI_CMD_NEXT = 401, UI_CMD_BACK = 406,
  UI_CMD_CNF_LOAD = 801, UI_CMD_CNF_SAVE = 802, UI_CMD_PARAMETER = 803,
  UI_CMD_END = 9,
};

// Check entries carry this flag; their tick is the item's state.
enum : unsigned { UI_MENU_CHECK = 2 };

// The popup holder of a top-level entry, filled for the current state
// (-1 for Zoom or an unknown id). The Machine popup first shows the machine
// in its own state. Busy refusals are the menu bar's, not these.
int ui_menu_build(int top_id);

// Handlers of the File and Config popups, of the View popup with its Save
// sub-menu and the Rotation and Translation dialogs, of the Position popup.
void ui_file_menu(int window, ITEM* item, int x, int y);
void ui_view_menu(int window, ITEM* item, int x, int y);
void ui_position_menu(int window, ITEM* item, int x, int y);

// The Rotation and Translation dialogs, -1 while closed.
int ui_view_rotation_dialog();
int ui_view_translation_dialog();
