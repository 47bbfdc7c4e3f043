// The collision window of the Machine menu: a program's collision report as
// a text list whose lines jump to the statement they name.
#pragma once

struct ITEM;

// Window of the open collision window, -1 when closed.
int machdlg_colliwin();
// Event callback of the window and of its list: Close forgets it; a click
// on a line that names a statement makes its program current and goes there.
void machdlg_colliwin_click(int window, ITEM* item, int x, int y);
