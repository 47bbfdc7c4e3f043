// Dialog layouts: pixel rules over the measured font metrics that place a
// window's items and size the window (column, table, grid, bottom bar), the
// popup position new windows open at, and the default repaint that also
// scrolls the rows of a long table.
#pragma once
#include "toolkit/tk_item.h"

enum { TK_LAYOUT_SPACING = 2, TK_TABLE_MAX_H = 400 };

// One item per row, frames, joined rows (0x4000), a bottom button row with
// equal gaps; the window takes width min(max(widest, min_w), max_w) + 4, the
// dialog keys and the default callbacks, then its controls.
void tk_layout_column(int window, int min_w, int max_w);
// Positions by row numbers: mode 0 rows, 2 rows scrolling (a header row of
// row number -1, then the data rows, at most 400 high), 1 or -1 each row
// number a column (1: a choice list widens its column). _items leaves the
// window where it is; tk_layout_table then moves it to its new size.
void tk_layout_table_items(int window, int mode, void (*callback)(int, ITEM*, int, int));
void tk_layout_table(int window, int mode, void (*callback)(int, ITEM*, int, int));
void tk_table_hide_row(int window, int mode, int row);
int tk_row_has_items(int window, int row);
// Data rows (row-number changes to a value >= 0), the items of the last row
// and the tallest item, over the items that are not bottom-row buttons.
void win_table_metrics(int window, int* rows, int* cols, int* row_h);
// Rows of per_row items; opened at the popup position with its title.
void tk_grid_open(int owner, int window, const char* title, int per_row);
// Items along the bottom edge: item 0 from the left, the others from the
// right edge leftwards (0x40000 shares the previous item's x).
void tk_bar_layout(int window);
void tk_bar_finish(int window, void (*callback)(int, ITEM*, int, int));
// Default repaint: scrolls table rows (0x20), then, for a window that is not
// a dialog (0x80), clears it when native (2) and draws its text list.
void win_redraw(int window);

// Screen position for a new window of width w at the popup position; with a
// reference window it is kept inside that window's width.
void tk_popup_pos(int* x, int* y, int* w, int* h);
