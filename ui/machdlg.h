// Machine menu, jog panel and machine state dialogs: handler of its popup of the menu bar.
#pragma once

struct ITEM;

void machdlg_panel_cb(int window, ITEM* item, int x, int y);
