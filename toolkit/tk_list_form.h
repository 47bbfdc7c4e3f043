// The few dialog pieces the Search dialog and the file selector are made
// of: declaring an item, the column layout, the items' controls, the popup
// position and the repaint. The least form of what the dialog layouts
// offer, kept here until the toolkit's own dialog layer serves both.
#pragma once

struct ITEM;

// Appends an item (label, value text, field width in characters, id, flags)
// and answers its index; -1 when the item array cannot grow.
int tkl_add_item(int window, const char* label, const char* value, int width, int id, unsigned flags);
// One item per row, items of flag 0x4000 joined to their row, the bottom-row
// buttons spread along the bottom; the window gets its size, the default
// callbacks and its controls.
void tkl_layout_column(int window, int min_width, int max_width);
// Creates the controls of the window's items, or moves those that exist.
void tkl_controls_create(int window);
// The screen position for a new window of that size at the popup position.
void tkl_popup_pos(int* x, int* y, int w, int h);
// A field shows its value again (after the program changed it).
void tkl_item_show_value(ITEM* item);
// The general repaint of a form with lists: the form is left to its
// controls, its lists draw themselves.
void tkl_redraw(int window);
