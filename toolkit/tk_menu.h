// Menus and tool bars as holders of items: a menu-bar holder (0x400) for a
// form's bar, one popup holder (0x200) at a time for the sub-menu about to
// open, tool-bar holders (0x40000). A menu entry's command is the holder's
// index x 50 + the item's index, so a holder keeps at most 50 entries.
#pragma once
#include "toolkit/tk_item.h"

enum { TK_MENU_IDS = 50 };

// The holder made by win_create_child (form, ..., 0x400) becomes the form's
// menu bar: sub-menu items get an empty sub-menu, the others a command.
void win_menubar_create(int window, void (*callback)(int, ITEM*, int, int));
// Fills the item's sub-menu with the holder's visible items (hidden ones
// keep their index in the command), or links a choice list to the holder.
// Entries whose index would not decode back are left out and traced; the
// answer is how many were left out.
int win_popup_build(int window, int holder, ITEM* item, void (*callback)(int, ITEM*, int, int));
void win_menu_enable(int holder, int id, int disable);
void win_menu_highlight(int holder, int id, int on);
// The tool bar of the holder's items on the form: spacers become separators,
// buttons take the images in order (text faces past the last image), a set
// state shows pressed, the labels are the tips.
void win_toolbar_create(int form, int holder, int control_id);
// Height of the tool bar win_toolbar_create makes.
enum { TK_TOOLBAR_H = 26 };
